// The selection panel of one building: power, production, stores, cost and progress, staff,
// the side's storage totals, the pad's hopper, fill gauges, staff counters and actions.

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "app/hud/info_panel.h"
#include "core/numeric.h"
#include "menu/icons.h"

namespace vesk::app {

namespace {

using hud::PanelLine;
using hud::PanelSection;
using menu::MINI_ENERGY;
using menu::MINI_FLUID;
using menu::MINI_METAL;
using menu::MINI_REGOLITH;
using menu::MINI_UNIT;

constexpr Rgba OWN_ACCENT{0.45f, 0.8f, 0.98f, 1.0f};
constexpr Rgba ENEMY_ACCENT{1.0f, 0.38f, 0.32f, 1.0f};
constexpr Rgba GOOD{0.5f, 1.0f, 0.65f, 1.0f};
constexpr Rgba BAD{1.0f, 0.4f, 0.35f, 1.0f};
constexpr Rgba STOPPED{1.0f, 0.55f, 0.45f, 1.0f};
constexpr Rgba WARM{1.0f, 0.82f, 0.45f, 1.0f};
constexpr Rgba REGOLITH{0.92f, 0.72f, 0.45f, 1.0f};
constexpr Rgba METAL{0.85f, 0.87f, 0.95f, 1.0f};
// Metal lying in stores, in totals and gauges; rates, costs and deliveries use METAL.
constexpr Rgba STORE_METAL{0.82f, 0.86f, 0.95f, 1.0f};
constexpr Rgba WATER{0.45f, 0.75f, 1.0f, 1.0f};
constexpr Rgba UNITS{0.72f, 0.55f, 1.0f, 1.0f};
constexpr Rgba STAFF{0.6f, 1.0f, 0.8f, 1.0f};
constexpr Rgba STEPPER{0.5f, 0.8f, 1.0f, 1.0f};
constexpr Rgba PROPELLANT{0.65f, 0.85f, 1.0f, 1.0f};
constexpr Rgba OXYGEN{0.7f, 1.0f, 0.85f, 1.0f};
constexpr Rgba HYDROGEN{0.6f, 0.9f, 1.0f, 1.0f};
constexpr Rgba CARBON{0.75f, 0.8f, 0.9f, 1.0f};
constexpr Rgba WARM_FEED{1.0f, 0.8f, 0.5f, 1.0f};
// A queued unit waits while the factory holds less metal than one unit costs.
constexpr float UNIT_METAL = 20.0f;
// Added to both conveyor capacities of a Fabricator for each warehouse that conveyor_warehouses()
// counts.
constexpr float CONVEYOR_PER_WAREHOUSE = 1000.0f;

// Goes through sat_cast because a plain cast of a negative or too large float to an unsigned
// integer is undefined.
std::string whole(float v) { return std::to_string(sat_cast<uint32_t>(v)); }

// Compares side indices and not the raw faction bytes, so two different bytes may still be one
// side. Where the byte itself matters, as for dispatch_owner, it has to be tested separately.
bool same_side(uint8_t a, uint8_t b) { return side_index(a) == side_index(b); }

// The kinds whose fields hold a side's stock: regolith in store, metal in feed_a, water in feed_b.
// side_totals() relies on this layout, and side_summary() sums the same two kinds.
bool is_store(BuildingKind k) { return k == BuildingKind::MainBase || k == BuildingKind::Warehouse; }

// Collects one panel in p, each method appending its own part, so the order of calls is the order
// of sections. The reference members are borrowed and must outlive the builder. It is filled as an
// aggregate by position, so moving a field means changing the initialiser in building_panel() too.
struct Builder {
    const Building& b;
    const BuildingSpec& sp;
    const std::vector<Building>& frame;
    const WorldSnapshot& snap;
    PanelViewer viewer;
    bool own;
    // The dispatcher acts only on buildings whose faction byte is 0; actions it would ignore
    // are left out.
    bool dispatch_owner;
    hud::SelectionPanel p{};

    // Drops a section that got no rows. The methods can therefore add rows conditionally without
    // checking at the end: a building that produces nothing shows no production heading.
    void add(PanelSection s) {
        if (!s.rows.empty()) p.sections.push_back(std::move(s));
    }

    // The first hopper of the building's side, or null. The pointer leads into the snapshot.
    // hopper() and actions() both ask here, so the text and the buttons concern the same craft.
    const SnapshotHopper* pad_hopper() const {
        for (const SnapshotHopper& h : snap.hoppers)
            if (same_side(h.faction, b.faction)) return &h;
        return nullptr;
    }

    // The figure is kept per side and not per building, so two factories of one side show the same
    // amount.
    float delivered_metal() const { return snap.sides[side_index(viewer.side)].factory_metal; }

    // The supply and use rows depend on the spec, but the power state is added for every building,
    // so this section is never empty.
    void energy() {
        PanelSection s{"ЭНЕРГЕТИКА", {}};
        if (sp.energy_supply > 0.0f)
            s.rows.push_back({"ПРОИЗВОДСТВО", fmt::format("+{} ЕД/С", sat_cast<uint32_t>(sp.energy_supply)), GOOD, MINI_ENERGY});
        if (sp.energy_use > 0.0f)
            s.rows.push_back({"ПОТРЕБЛЕНИЕ", fmt::format("{} ЕД/С", shortest(sp.energy_use)),
                              b.powered ? Rgba{1.0f, 0.82f, 0.45f, 1.0f} : BAD, MINI_ENERGY});
        s.rows.push_back(b.powered ? PanelLine{"ПИТАНИЕ", "ЗАПИТАНО", GOOD, std::nullopt}
                                   : PanelLine{"ПИТАНИЕ", "НЕТ ЭНЕРГИИ", BAD, std::nullopt});
        add(std::move(s));
    }

    void output() {
        PanelSection s{"ПРОИЗВОДИТ", {}};
        if (sp.output_per_s > 0.0f)
            s.rows.push_back({"РЕГОЛИТ", fmt::format("+{} ЕД/С", shortest(sp.output_per_s)), REGOLITH, MINI_REGOLITH});
        if (sp.metal_per_s > 0.0f)
            s.rows.push_back({"МЕТАЛЛ", fmt::format("+{} ЕД/С", shortest(sp.metal_per_s)), METAL, MINI_METAL});
        if (sp.period_s > 0.0f)
            s.rows.push_back({"ТЕССАРИНА", fmt::format("1 / {}С", shortest(sp.period_s)), UNITS, MINI_UNIT});
        add(std::move(s));
    }

    // Turns to the warning colour half a unit before the limit, so a store that creeps up to its
    // cap counts as full: with a cap of 200 that is from 199.5 on. A cap of zero or less means
    // there is no container to show.
    void container() {
        if (b.kind != BuildingKind::Extractor || sp.store_cap <= 0.0f) return;
        const bool full = b.store >= sp.store_cap - 0.5f;
        add({"КОНТЕЙНЕР",
             {{"РЕГОЛИТ", fmt::format("{} / {}", whole(b.store), whole(sp.store_cap)), full ? WARM : REGOLITH, MINI_REGOLITH}}});
    }

    // Progress is a fraction, so 0.5 reads as 50%. The cost rows do not depend on the construction
    // state and stay on a finished building; a zero cost leaves its row out, and with no rows at
    // all add() drops the section.
    void construction() {
        PanelSection s{"ПОСТРОЙКА", {}};
        if (b.state.is_construction())
            s.rows.push_back({"СТРОИТСЯ", fmt::format("{}%", sat_cast<uint32_t>(b.state.progress * 100.0f)),
                              {1.0f, 0.8f, 0.4f, 1.0f}, std::nullopt});
        if (sp.cost[0] > 0.0f) s.rows.push_back({"МЕТАЛЛ", shortest(sp.cost[0]), METAL, MINI_METAL});
        if (sp.cost[1] > 0.0f) s.rows.push_back({"РЕГОЛИТ", shortest(sp.cost[1]), REGOLITH, MINI_REGOLITH});
        add(std::move(s));
    }

    // Rows that only some kinds have; the other kinds add nothing. Ownership is not tested here,
    // unlike in the totals, gauges and buttons below.
    void by_kind() {
        switch (b.kind) {
            case BuildingKind::Extractor:
                add({"ОБСЛУЖИВАНИЕ",
                     {b.carriers == 0 ? PanelLine{"ТЕССАРИН", "0 СТОП", STOPPED, MINI_UNIT}
                                      : PanelLine{"ТЕССАРИН", std::to_string(b.carriers), STAFF, MINI_UNIT}}});
                break;
            case BuildingKind::Fabricator:
                add({"ЦЕХ",
                     {b.enabled ? PanelLine{"СОСТОЯНИЕ", "ВКЛ", GOOD, std::nullopt}
                                : PanelLine{"СОСТОЯНИЕ", "ВЫКЛ", STOPPED, std::nullopt},
                      {"ПРОДУКТ", "МЕТАЛЛ", METAL, MINI_METAL},
                      {"НОСИЛЬЩИКИ", std::to_string(b.carriers), STAFF, MINI_UNIT}}});
                break;
            case BuildingKind::TessFactory: {
                const float metal = delivered_metal();
                // The comparison is strict: with 2 in the queue and 19 metal the row says that 2
                // wait, with exactly 20 it shows the plain number.
                const bool waits = b.queue > 0 && metal < UNIT_METAL;
                add({"СНАБЖЕНИЕ",
                     {{"ДОСТАВЛЕНО", fmt::format("{} МЕТАЛЛ", whole(metal)), METAL, MINI_METAL},
                      waits ? PanelLine{"В ОЧЕРЕДИ", fmt::format("{} ЖДЕТ", b.queue), WARM, MINI_UNIT}
                            : PanelLine{"В ОЧЕРЕДИ", std::to_string(b.queue), UNITS, MINI_UNIT}}});
                break;
            }
            default: break;
        }
    }

    // Sums the operational stores of the viewer's side over the whole snapshot, the selected one
    // included if it is operational itself.
    void side_totals() {
        if (!own || !is_store(b.kind)) return;
        uint32_t count = 0;
        float regolith = 0.0f, metal = 0.0f, water = 0.0f;
        for (const SnapshotBuilding& s : snap.buildings) {
            if (!is_store(s.kind) || !s.state.is_operational() || !same_side(s.faction, viewer.side)) continue;
            ++count;
            // Each amount is counted from 0, so a negative value in one store cannot reduce what
            // the others hold.
            regolith += std::max(s.store, 0.0f);
            metal += std::max(s.feed_a, 0.0f);
            water += std::max(s.feed_b, 0.0f);
        }
        // A single store's contents are already in its gauges, so the totals start at two.
        if (count <= 1) return;
        add({fmt::format("ВСЕГО У СТОРОНЫ ({} ХРАНИЛИЩ)", count),
             {{"РЕГОЛИТ", whole(regolith), REGOLITH, MINI_REGOLITH},
              {"МЕТАЛЛ", whole(metal), STORE_METAL, MINI_METAL},
              {"ВОДА", whole(water), WATER, MINI_FLUID}}});
    }

    // Describes the hopper of the pad's side wherever it is, on the pad, in flight or landed
    // elsewhere; the pad is not matched to a particular craft. Without a hopper the section still
    // appears and says that the ship is not here.
    void hopper() {
        if (!own || b.kind != BuildingKind::LandingPad || !b.state.is_operational()) return;
        const SnapshotHopper* h = pad_hopper();
        if (!h) {
            add({"ХОППЕР", {{"КОРАБЛЬ", "НЕ ЗДЕСЬ", {0.8f, 0.8f, 0.85f, 1.0f}, std::nullopt}}});
            return;
        }
        // Any state other than Parked and AutoFlight reads as a landing in the wild. The remaining
        // seconds are given in flight only.
        std::string where = h->state == HopperState::Parked       ? std::string("НА ПАДЕ")
                            : h->state == HopperState::AutoFlight ? fmt::format("В ПОЛЕТЕ ({:.0f} С)", h->eta_s)
                                                                  : std::string("ДИКАЯ ПОСАДКА");
        // One flag picks both the text and the colour of the tank row, so the two cannot disagree.
        const bool refuelling = h->refuel_kg_s > 0.0f;
        add({"ХОППЕР",
             {{std::move(where), fmt::format("БОРТ {}/10", h->passengers), {0.6f, 0.95f, 1.0f, 1.0f}, std::nullopt},
              {fmt::format("БАК {:.0f}/7600 КГ", h->fuel_kg),
               refuelling ? fmt::format("ЗАПРАВКА +{:.0f} КГ/С", h->refuel_kg_s) : std::string("ЗАПРАВКА 0 КГ/С"),
               refuelling ? Rgba{0.45f, 1.0f, 0.72f, 1.0f} : Rgba{0.65f, 0.72f, 0.78f, 1.0f}, std::nullopt}}});
    }

    // Warehouses of the player's side that widen a Fabricator's conveyor.
    float conveyor_warehouses() const {
        // Walks the building list given by the caller and not the snapshot. A warehouse that is
        // unfinished or without power widens nothing. The count is a float because it is
        // multiplied into a capacity.
        float n = 0.0f;
        for (const Building& w : frame)
            if (w.kind == BuildingKind::Warehouse && same_side(w.faction, viewer.side) && w.state.is_operational() && w.powered)
                n += 1.0f;
        return n;
    }

    // Sets the heading by kind and adds the gauges for an own building only; an enemy's panel
    // keeps the heading without amounts. The capacities are written here and not read from the
    // spec, so a changed limit has to be changed in this place as well.
    void gauges() {
        using K = BuildingKind;
        std::vector<hud::PanelGauge>& g = p.gauges;
        // The order of the capacities is regolith, metal, water, matching store, feed_a and
        // feed_b.
        const auto stores = [&](float cap_regolith, float cap_metal, float cap_water) {
            g.push_back({"РЕГОЛИТ", REGOLITH, b.store, cap_regolith});
            g.push_back({"МЕТАЛЛ", STORE_METAL, b.feed_a, cap_metal});
            g.push_back({"ВОДА", WATER, b.feed_b, cap_water});
        };
        // The same fields hold different goods in different kinds: feed_a is metal in a warehouse,
        // raw material in a Fabricator, water in an Electrolyzer and carbon dioxide in a Sabatier.
        // Check the kind before reusing a field. There is no default, so a kind without a case
        // gets neither heading nor gauge.
        switch (b.kind) {
            case K::MainBase:
                p.gauges_heading = own ? "ХРАНИЛИЩЕ ШТАБА" : "ЗАПАСЫ";
                if (own) stores(230.0f, 250.0f, 230.0f);
                break;
            // A heading with no gauge, for an own reactor too.
            case K::Reactor: p.gauges_heading = "ЗАПАСЫ"; break;
            case K::Extractor:
                p.gauges_heading = "БУНКЕР";
                if (own) g.push_back({"КОНТЕЙНЕР", REGOLITH, b.store, 200.0f});
                break;
            case K::Fabricator: {
                p.gauges_heading = "КОНВЕЙЕР ЦЕХА";
                if (!own) break;
                // Two powered warehouses give 230 + 2 * 1000 = 2230 for the raw material and 250 +
                // 2 * 1000 = 2250 for the finished metal.
                const float n = conveyor_warehouses();
                g.push_back({"СЫРЬЕ В РАБОТЕ", REGOLITH, b.feed_a, 230.0f + CONVEYOR_PER_WAREHOUSE * n});
                g.push_back({"К ВЫВОЗУ", STORE_METAL, b.feed_b, 250.0f + CONVEYOR_PER_WAREHOUSE * n});
                break;
            }
            case K::TessFactory:
                p.gauges_heading = "ЗАПАСЫ";
                // Reads the side's delivered metal, the same figure as the supply row in
                // by_kind(), and not a field of this building.
                if (own) g.push_back({"МЕТАЛЛ ДОСТАВЛЕН", STORE_METAL, delivered_metal(), 400.0f});
                break;
            case K::Warehouse:
                p.gauges_heading = own ? "ХРАНИЛИЩЕ СКЛАДА" : "ЗАПАСЫ";
                if (own) stores(1000.0f, 1000.0f, 1000.0f);
                break;
            case K::LandingPad:
                p.gauges_heading = "ТОПЛИВО ПАДА";
                if (own) g.push_back({"БАКИ ПАДА", PROPELLANT, b.store, 3800.0f});
                break;
            case K::FuelPlant:
                p.gauges_heading = "БАКИ УСТАНОВКИ";
                if (!own) break;
                g.push_back({"СЫРЬЕ (ПРИВЕЗЛИ)", WARM_FEED, b.feed_a, 200.0f});
                g.push_back({"КИСЛОРОД", OXYGEN, b.feed_b, 200.0f});
                g.push_back({"МЕТАНОЛОКС", PROPELLANT, b.store, 15200.0f});
                break;
            case K::Compressor:
                p.gauges_heading = "БАКИ УСТАНОВКИ";
                if (own) g.push_back({"УГЛЕКИСЛЫЙ ГАЗ", CARBON, b.store, 400.0f});
                break;
            case K::Electrolyzer:
                p.gauges_heading = "БАКИ УСТАНОВКИ";
                if (!own) break;
                // The one case that reads store2: the plant has two products, hydrogen in store
                // and oxygen in store2, while feed_a holds the water.
                g.push_back({"ВОДА (ПРИВЕЗЛИ)", WATER, b.feed_a, 600.0f});
                g.push_back({"ВОДОРОД", HYDROGEN, b.store, 600.0f});
                g.push_back({"КИСЛОРОД", OXYGEN, b.store2, 600.0f});
                break;
            case K::Sabatier:
                p.gauges_heading = "БАКИ УСТАНОВКИ";
                if (!own) break;
                g.push_back({"УГЛЕКИСЛЫЙ ГАЗ", CARBON, b.feed_a, 300.0f});
                g.push_back({"ВОДОРОД", HYDROGEN, b.feed_b, 300.0f});
                g.push_back({"МЕТАН", WARM_FEED, b.store, 300.0f});
                break;
        }
    }

    // Each stepper shows the current number between a button that lowers it and one that raises
    // it, given in that order. Only an own, operational building has them.
    void steppers() {
        if (!own || !b.state.is_operational()) return;
        switch (b.kind) {
            case BuildingKind::Extractor:
                if (dispatch_owner)
                    p.steppers.push_back({"ТЕССАРИН НА ДОБЫЧЕ", std::to_string(b.carriers), STEPPER,
                                          UiButton::ExtractorWorkerSub, UiButton::ExtractorWorkerAdd});
                break;
            case BuildingKind::Fabricator:
                if (dispatch_owner)
                    p.steppers.push_back({"НОСИЛЬЩИКИ ЦЕХА", std::to_string(b.carriers), STEPPER,
                                          UiButton::WorkshopWorkerSub, UiButton::WorkshopWorkerAdd});
                break;
            case BuildingKind::TessFactory:
                // The order cases act on a factory of either side.
                p.steppers.push_back({"ПРОИЗВОДСТВО ТЕССАРИН", std::to_string(b.queue), UNITS,
                                      UiButton::OrderTessarinSub, UiButton::OrderTessarin});
                break;
            default: break;
        }
    }

    // The buttons appear in the order they are pushed. All but demolition need an operational
    // building, so demolition is the one action offered while an own building is still going up.
    void actions() {
        if (!own) return;
        std::vector<hud::PanelButton>& a = p.actions;
        const bool working = b.state.is_operational();
        if (working && dispatch_owner && b.kind == BuildingKind::Fabricator)
            a.push_back(b.enabled ? hud::PanelButton{"ВЫКЛЮЧИТЬ ЦЕХ", UiButton::WorkshopToggle, {1.0f, 0.6f, 0.4f, 1.0f}}
                                  : hud::PanelButton{"ВКЛЮЧИТЬ ЦЕХ", UiButton::WorkshopToggle, GOOD});
        if (working && dispatch_owner && b.kind == BuildingKind::TessFactory) {
            a.push_back({"ТОЧКА СПАВНА", UiButton::FactoryRallySet, {0.8f, 0.5f, 1.0f, 1.0f}});
            // Clearing the rally point is offered only once one is set.
            if (b.rally) a.push_back({"УБРАТЬ ТОЧКУ", UiButton::FactoryRallyClear, {1.0f, 0.6f, 0.5f, 1.0f}});
        }
        // The flight buttons are left out in a network match, and also when the side has no
        // hopper. They do not depend on dispatch_owner, unlike the buttons above.
        if (working && b.kind == BuildingKind::LandingPad && !viewer.network_match) {
            if (const SnapshotHopper* h = pad_hopper()) {
                a.push_back({"ПОГРУЗИТЬ ВЫДЕЛЕННЫХ", UiButton::PadBoard, STEPPER});
                a.push_back({"ЛЕТЕТЬ - УКАЗАТЬ ЦЕЛЬ", UiButton::PadFly, GOOD});
                a.push_back({"ВЫСАДИТЬ", UiButton::PadUnload, {0.9f, 0.85f, 0.5f, 1.0f}});
                // The cockpit is not offered while the hopper flies by itself; the other three
                // buttons stay.
                if (h->state != HopperState::AutoFlight)
                    a.push_back({"КАБИНА ХОППЕРА", UiButton::PadCockpit, {0.75f, 0.6f, 1.0f, 1.0f}});
            }
        }
        if (dispatch_owner) a.push_back({"СНЕСТИ", UiButton::Demolish, {1.0f, 0.5f, 0.4f, 1.0f}});
    }
};

}  // namespace

// Fills the title, texts, accent and icon first, then calls the builder's methods in the order the
// sections are to appear. The result holds the finished panel and the builder ends with the call,
// so its borrowed references need to last no longer than that.
hud::SelectionPanel building_panel(const Building& b, const std::vector<Building>& frame_buildings,
                                   const WorldSnapshot& snap, const PanelViewer& viewer) {
    const bool own = same_side(b.faction, viewer.side);
    // The two flags differ for an own building whose faction byte is not 0: it still shows its
    // gauges and totals, but gets no demolition button and no worker steppers.
    Builder k{b, spec(b.kind), frame_buildings, snap, viewer, own, own && b.faction == 0};
    k.p.title = k.sp.name;
    k.p.description = k.sp.description;
    k.p.accent = own ? OWN_ACCENT : ENEMY_ACCENT;
    k.p.icon = menu::MINI_BUILDING;
    // Added before the power section so that an enemy building is marked as such at the top.
    if (!own) k.add({"ПРОТИВНИК", {{"СТОРОНА", "ВРАГ", {1.0f, 0.45f, 0.4f, 1.0f}, std::nullopt}}});
    k.energy();
    k.output();
    k.container();
    k.construction();
    k.by_kind();
    k.side_totals();
    k.hopper();
    k.gauges();
    k.steppers();
    k.actions();
    // The explicit move is needed because p is a member of k: returning k.p by itself would copy
    // the panel with its vectors and strings.
    return std::move(k.p);
}

}  // namespace vesk::app
