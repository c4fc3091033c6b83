/*
 * Supplies the fixed values behind the staged interface, so that the same switch and window size
 * give the same picture. A text is turned into a scene and a catalogue flag, the scene selects a
 * building panel, and the window size places the reticle and the readouts. The functions share
 * only constants and keep no state, so they can be called in any order.
 */
#include "app/shots/shot_ui_scenes.h"

#include <algorithm>

#include "app/shots/shot_switches.h"

namespace vesk::app {
namespace {

// The same meaning keeps the same colour across panels: consumption rows use ENERGY in all three,
// and demolish buttons use DEMOLISH.
constexpr Rgba ENERGY{1.0f, 0.82f, 0.45f, 1.0f};
constexpr Rgba SHOT_UI_SCENES_GOOD{0.5f, 1.0f, 0.65f, 1.0f};
constexpr Rgba PLAIN{0.85f, 0.87f, 0.95f, 1.0f};
constexpr Rgba SHOT_UI_SCENES_STAFF{0.6f, 1.0f, 0.8f, 1.0f};
constexpr Rgba SHOT_UI_SCENES_UNITS{0.72f, 0.55f, 1.0f, 1.0f};
constexpr Rgba SHOT_UI_SCENES_WATER{0.45f, 0.75f, 1.0f, 1.0f};
constexpr Rgba SHOT_UI_SCENES_HYDROGEN{0.6f, 0.9f, 1.0f, 1.0f};
constexpr Rgba SHOT_UI_SCENES_OXYGEN{0.7f, 1.0f, 0.85f, 1.0f};
constexpr Rgba DEMOLISH{1.0f, 0.5f, 0.4f, 1.0f};
constexpr Rgba ACCENT{0.45f, 0.8f, 0.98f, 1.0f};
constexpr uint8_t BUILDING_ICON = 4;

// Fills only what the panels have in common. Sections, gauges, steppers and actions keep their
// defaults until the caller sets them, so a scene without gauges simply leaves them alone.
hud::SelectionPanel panel(std::string title, std::string description) {
    hud::SelectionPanel p;
    p.title = std::move(title);
    p.description = std::move(description);
    p.accent = ACCENT;
    p.icon = BUILDING_ICON;
    return p;
}

}  // namespace

// Only the hopper test sees the lower-cased text, so "HOPPER" matches while "BARS" keeps the
// default workshop. "build" matches no scene branch either: it keeps the workshop and sets just
// the catalogue flag.
UiTest ui_test(std::string_view value) {
    UiTest t;
    if (ascii_lower(value) == "hopper") t.scene = UiScene::Hopper;
    else if (value == "bars") t.scene = UiScene::Bars;
    else if (value == "factory") t.scene = UiScene::Factory;
    t.catalogue = value == "build";
    return t;
}

// At 1280 × 720 and scale 1, k is 720 and m is max(43.2, 38) = 43.2, which gives 7.2 + 172.8 +
// 17.28 = 197.28. At scale 2 the first term stops growing at 1.2, so m is max(51.84, 76) = 76 and
// the result is 328.48. The first summand uses the raw size, so it is 0 for an empty window.
float staged_readouts_top(uint32_t width, uint32_t height, float s) {
    const float w = static_cast<float>(std::max(width, 1u)), h = static_cast<float>(std::max(height, 1u));
    const float k = std::min(w, h);
    const float m = std::max(0.06f * k * std::min(s, 1.2f), 38.0f * s);
    return 0.01f * std::min(static_cast<float>(width), static_cast<float>(height)) + 4.0f * m + 0.024f * k;
}

menu::CockpitInputs sample_cockpit(bool large) {
    menu::CockpitInputs in;
    in.altitude = 138.0f;
    in.speed = 54.0f;
    in.climb = 3.0f;
    in.heading = 78.0f;
    in.fuel = 0.13f;
    in.throttle = 0.62f;
    in.rcs = 0.4f;
    in.pitch = 0.11f;
    in.pad = menu::PadFix{125.0f, 1840.0};
    in.auto_horizon = true;
    in.touch_layout = large;
    // Both touch buttons held: thrust up and roll left; the right-hand camera.
    in.hold = std::pair<int8_t, int8_t>{1, -1};
    in.view = 1;
    return in;
}

// Each panel starts from the shared base and then replaces whole lists. Bars and Factory return
// from inside the switch; the other scenes leave it and get the workshop panel below, so even
// Hopper yields a complete panel.
hud::SelectionPanel sample_panel(UiScene scene) {
    switch (scene) {
        case UiScene::Bars: {
            hud::SelectionPanel p = panel("Электролизёр", "Разлагает привезённую воду на водород и кислород.");
            p.sections = {{"ЭНЕРГЕТИКА", {{"ПОТРЕБЛЕНИЕ", "180 ЕД/С", ENERGY}}}};
            p.gauges_heading = "ЗАПАСЫ";
            p.gauges = {{"ВОДА (ПРИВЕЗЛИ)", SHOT_UI_SCENES_WATER, 210.0f, 300.0f},
                        {"ВОДОРОД", SHOT_UI_SCENES_HYDROGEN, 96.0f, 300.0f},
                        {"КИСЛОРОД", SHOT_UI_SCENES_OXYGEN, 264.0f, 300.0f}};
            p.actions = {{"СНЕСТИ", UiButton::Demolish, DEMOLISH}};
            return p;
        }
        case UiScene::Factory: {
            hud::SelectionPanel p = panel("Фабрика тессарин", "Строит тессарин из доставленного носильщиками металла.");
            p.sections = {{"ЭНЕРГЕТИКА", {{"ПОТРЕБЛЕНИЕ", "200 ЕД/С", ENERGY}, {"ПИТАНИЕ", "ЗАПИТАНО", SHOT_UI_SCENES_GOOD}}},
                          {"ПРОИЗВОДИТ", {{"ТЕССАРИНА", "", SHOT_UI_SCENES_UNITS}}},
                          {"СНАБЖЕНИЕ", {{"ДОСТАВЛЕНО", "37 МЕТАЛЛ", PLAIN}, {"В ОЧЕРЕДИ", "2 ЖДЕТ", PLAIN}}}};
            // Both buttons have the same type, so swapping them would still compile; the Sub
            // button comes first.
            p.steppers = {{"ПРОИЗВОДСТВО ТЕССАРИН", "2", SHOT_UI_SCENES_UNITS, UiButton::OrderTessarinSub, UiButton::OrderTessarin}};
            p.actions = {{"ТОЧКА СПАВНА", UiButton::FactoryRallySet, {0.8f, 0.5f, 1.0f, 1.0f}},
                         {"УБРАТЬ ТОЧКУ", UiButton::FactoryRallyClear, {1.0f, 0.6f, 0.5f, 1.0f}},
                         {"СНЕСТИ", UiButton::Demolish, DEMOLISH}};
            return p;
        }
        case UiScene::Hopper:
        case UiScene::Workshop: break;
    }
    hud::SelectionPanel p =
        panel("Цех", "Цех. Перерабатывает реголит в металл; носильщики возят сырьё и продукцию.");
    p.sections = {{"ЭНЕРГЕТИКА", {{"ПОТРЕБЛЕНИЕ", "150 ЕД/С", ENERGY}, {"ПИТАНИЕ", "ЗАПИТАНО", SHOT_UI_SCENES_GOOD}}},
                  {"ЦЕХ", {{"СОСТОЯНИЕ", "ВКЛ", SHOT_UI_SCENES_GOOD}, {"ПРОДУКТ", "МЕТАЛЛ", PLAIN}, {"НОСИЛЬЩИКИ", "3", SHOT_UI_SCENES_STAFF}}}};
    p.actions = {{"ВЫКЛЮЧИТЬ ЦЕХ", UiButton::WorkshopToggle, {1.0f, 0.6f, 0.4f, 1.0f}},
                 {"ДОБАВИТЬ НОСИЛЬЩИКА", UiButton::WorkshopWorkerAdd, {0.5f, 0.8f, 1.0f, 1.0f}},
                 {"УБРАТЬ НОСИЛЬЩИКА", UiButton::WorkshopWorkerSub, {0.5f, 0.8f, 1.0f, 1.0f}},
                 {"СНЕСТИ", UiButton::Demolish, DEMOLISH}};
    return p;
}

hud::HudInputs sample_hud_inputs(uint32_t width, uint32_t height) {
    hud::HudInputs in;
    in.player = {"ИГРОК", 340.0f, 100.0f, 150.0f, 25.0f, 40.0f, 7};
    in.opponent = {"ПРОТИВНИК", 220.0f, 60.0f, 90.0f, 0.0f, 5.0f, 3};
    in.network_match = false;
    in.follow_state = 2;
    in.first_person_state = 0;
    in.bubbles_shown = true;
    in.bars_shown = true;
    // The floor of 1 keeps the reticle's size above zero for an empty window. At 1280 × 720 its
    // centre is (640, 360) and its size 36.
    const float w = static_cast<float>(std::max(width, 1u)), h = static_cast<float>(std::max(height, 1u));
    in.markers.reticle = {1, 0.5f * w, 0.5f * h, 0.05f * std::min(w, h), {0.0f, 0.9f, 1.0f, 1.0f}};
    return in;
}

}  // namespace vesk::app
