// The choice of the selection panel and the deposit and unit panels.

#include "app/hud/info_panel.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "app/app_state.h"
#include "core/numeric.h"
#include "hud/layout_math.h"
#include "menu/icons.h"

namespace vesk {

namespace app {

namespace {

// Shared by the deposit and unit panels below as their accent colour.
constexpr Rgba PANEL_ACCENT{0.45f, 0.8f, 0.98f, 1.0f};
constexpr Rgba PALE{0.8f, 0.85f, 0.95f, 1.0f};
constexpr Rgba METAL_TEXT{0.85f, 0.87f, 0.95f, 1.0f};

struct DepositLook {
    const char* title;
    const char* description;
    Rgba colour;
    uint8_t icon;
};

// A kind without its own case falls to the Regolith look, so title and description are never null.
// Both point at string literals, which outlive the returned struct.
DepositLook deposit_look(DepositKind k) {
    switch (k) {
        case DepositKind::Ore:
            return {"Рудная жила", "Жила металлической руды — концентрированный источник металла.",
                    {0.72f, 0.76f, 0.85f, 1.0f}, menu::MINI_METAL};
        case DepositKind::Ice:
            return {"Ледяная залежь", "Подповерхностный водяной лёд — источник воды для колонии.",
                    {0.55f, 0.85f, 1.0f, 1.0f}, menu::MINI_FLUID};
        case DepositKind::Regolith:
        default:
            return {"Залежь реголита", "Рассыпчатый вескианский грунт — базовый ресурс колонии.",
                    {0.78f, 0.52f, 1.0f, 1.0f}, menu::MINI_REGOLITH};
    }
}

}  // namespace

hud::SelectionPanel deposit_panel(const Deposit& d) {
    const DepositLook look = deposit_look(d.kind);
    hud::SelectionPanel p;
    p.title = look.title;
    p.description = look.description;
    // A capacity of zero or less reads as 0% instead of being divided by. Otherwise the ratio is
    // held between 0 and 1 first: 50 of 200 gives 0.25 and shows 25%, while 250 of 200 is cut to 1
    // and shows 100%.
    const uint32_t filled = d.max <= 0.0f ? 0 : sat_cast<uint32_t>(hud::between(d.amount / d.max, 0.0f, 1.0f) * 100.0f);
    p.sections.push_back({"ЗАПАС",
                          {{"ОСТАТОК", std::to_string(sat_cast<uint32_t>(d.amount)), look.colour, look.icon},
                           {"ПОЛНЫЙ", std::to_string(sat_cast<uint32_t>(d.max)), PALE, std::nullopt},
                           {"ЗАПОЛНЕНО", fmt::format("{}%", filled), PALE, std::nullopt}}});
    hud::PanelSection use{"ПРИМЕНЕНИЕ", {{"ДОБЫВАЕТ", "ЭКСТРАКТОР", {0.85f, 0.62f, 0.42f, 1.0f}, std::nullopt}}};
    // This switch groups the kinds as deposit_look does. A new kind needs a case in both, or it is
    // shown as regolith.
    switch (d.kind) {
        case DepositKind::Ore: use.rows.push_back({"ДАЁТ", "МЕТАЛЛ", {0.85f, 0.87f, 0.95f, 1.0f}, menu::MINI_METAL}); break;
        case DepositKind::Ice: use.rows.push_back({"ДАЁТ", "ВОДУ", {0.75f, 0.9f, 1.0f, 1.0f}, menu::MINI_FLUID}); break;
        case DepositKind::Regolith:
        default: use.rows.push_back({"ИДЁТ В", "ЦЕХ", {0.85f, 0.87f, 0.95f, 1.0f}, menu::MINI_METAL}); break;
    }
    // Moved in only after the switch has added the second row, since the move gives up the
    // contents of `use`.
    p.sections.push_back(std::move(use));
    p.accent = PANEL_ACCENT;
    p.icon = menu::MINI_DEPOSIT;
    return p;
}

hud::SelectionPanel unit_panel(uint64_t selected_count) {
    hud::SelectionPanel p;
    p.title = "Тессарина";
    p.description = "Мобильный робот-универсал колонии: строит здания, добывает ресурсы и воюет.";
    p.sections.push_back({"ВЫДЕЛЕНО", {{"ТЕССАРИН", std::to_string(selected_count), {0.6f, 1.0f, 0.8f, 1.0f}, menu::MINI_UNIT}}});
    // The walking unit's figures are fixed in the panel.
    const Rgba stat{0.8f, 0.9f, 1.0f, 1.0f};
    p.sections.push_back({"ХАРАКТЕРИСТИКИ",
                          {{"ПРОЧНОСТЬ", "100", stat, std::nullopt},
                           {"СКОРОСТЬ", fmt::format("{} М/С", 5), stat, std::nullopt},
                           {"МАССА", fmt::format("{} КГ", 400), stat, std::nullopt}}});
    // The price is a literal as well, so a change of the unit's cost in the game rules has to be
    // repeated here by hand.
    p.sections.push_back({"ПРОИЗВОДСТВО",
                          {{"ЦЕНА", fmt::format("{} МЕТАЛЛ", 20), METAL_TEXT, menu::MINI_METAL},
                           {"ГДЕ", "ФАБРИКА", {0.72f, 0.55f, 1.0f, 1.0f}, menu::MINI_BUILDING}}});
    p.accent = PANEL_ACCENT;
    p.icon = menu::MINI_UNIT;
    return p;
}

}  // namespace app

// Picks one panel by precedence: a selected building, then a selected deposit, then the selected
// units. An empty result means there is nothing to show.
std::optional<hud::SelectionPanel> AppState::info_panel(const WorldSnapshot& snap) const {
    if (selected_building) {
        // The selection is an index into this frame's list, which may have become shorter. An
        // index past the end gives no panel at all; it does not fall through to the deposit or the
        // units.
        if (*selected_building >= frame_buildings.size()) return std::nullopt;
        // Outside a network match the viewer is side 0, whatever own_side holds.
        const app::PanelViewer viewer{match_flag ? own_side : uint8_t{0}, match_flag};
        return app::building_panel(frame_buildings[*selected_building], frame_buildings, snap, viewer);
    }
    if (selected_deposit) {
        if (*selected_deposit >= frame_deposits.size()) return std::nullopt;
        return app::deposit_panel(frame_deposits[*selected_deposit]);
    }
    if (snap.selected_count > 0) return app::unit_panel(snap.selected_count);
    return std::nullopt;
}

}  // namespace vesk
