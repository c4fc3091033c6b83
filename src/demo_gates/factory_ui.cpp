/*
 * Plays a fixed scenario on the factory panel and compares what the panel shows with the world.
 * Each call of factory_ui_step runs the one stage in g.step: select a factory, click plus twice,
 * check, click minus, check, select a store, check its panel, finish. A stage whose condition has
 * not come about returns without advancing and is tried again, while a mismatch ends the run at
 * once. The index in g.selected is used for both view.world and view.panel, so the two lists must
 * run in the same order.
 */
#include "demo_gates/factory_ui.h"

#include <filesystem>

#include <fmt/format.h>

#include "core/numeric.h"
#include "demo_gates/gate_files.h"

namespace vesk::demo_gates {
namespace {

// Ends the run but leaves g.step alone, so callers must return right after it.
void factory_ui_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::FactoryUi, message)); }

DVec3 factory_ui_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

// A building without a panel entry reads as queue 0. In after_plus, where the world has at least
// 2, that is reported as a mismatch.
uint32_t shown_queue(const InterfaceView& v, size_t i) { return i < v.panel.size() ? v.panel[i].queue : 0; }

// Requests the picture; false (the gate failed) when the frame refused it.
bool factory_ui_picture(FactoryUiGate& g, GatePort& port, std::string_view name, std::string_view refused) {
    const std::string path = (std::filesystem::path(g.dir) / name).string();
    if (!screenshot(port, path)) {
        factory_ui_fail(port, refused);
        return false;
    }
    // The next frames hand this path to click_gate_prologue, which runs before any stage.
    g.pending_shot = path;
    return true;
}

// On false the failure has already been reported, so the caller has nothing left to do but return.
bool stocks_agree(GatePort& port, const InterfaceView& v) {
    if (auto m = check_panel_stocks(v)) {
        factory_ui_fail(port, *m);
        return false;
    }
    return true;
}

void select_factory(FactoryUiGate& g, GatePort& port, const InterfaceView& v) {
    const auto i = first_own_finished(v, BuildingKind::TessFactory);
    // With no finished factory of our own the stage stays at 0 and looks again in the next frame.
    if (!i) return;
    const WorldBuilding& f = v.world[*i];
    port.push(cmd::SelectBuilding{*i}, CommandOrigin::system());
    port.push(cmd::CameraFocus{factory_ui_dvec(f.normal)}, CommandOrigin::system());
    port.push(cmd::CameraSetAltitude{120.0}, CommandOrigin::system());
    port.run_bus();
    g.selected = *i;
    g.step = 1;
    port.print_err(fmt::format("FACTORYUI 1: фабрика #{} выделена через шину (очередь {})", *i, f.queue));
}

void after_plus(FactoryUiGate& g, GatePort& port, const InterfaceView& v) {
    if (!g.selected || *g.selected >= v.world.size()) return;
    const size_t i = *g.selected;
    const uint32_t q = v.world[i].queue;
    // Below 2 the presses are taken as still on their way, so a later frame looks again.
    if (q < 2) return;
    // Kept because after_minus measures its expected queue from this value.
    g.queue_after_plus = q;
    const uint32_t shown = shown_queue(v, i);
    if (shown != q) return factory_ui_fail(port, fmt::format("панель показывает очередь {}, а в sim {} — регулятор врёт игроку", shown, q));
    if (!stocks_agree(port, v)) return;
    port.print_err(fmt::format("FACTORYUI 2: после двух «+» очередь фабрики = {}, панель показывает {}", q, shown));
    (void)make_folder(g.dir);
    if (!factory_ui_picture(g, port, "01_plus.png", "Query::Screenshot не принял кадр после «+»")) return;
    g.step = 3;
}

void after_minus(FactoryUiGate& g, GatePort& port, const InterfaceView& v) {
    // From a queue of 2 the expected value is 1. The test for 0 keeps the unsigned subtraction
    // from wrapping to a huge number.
    const uint32_t expected = g.queue_after_plus > 0 ? g.queue_after_plus - 1 : 0;
    const size_t i = g.selected.value_or(v.world.size());
    const uint32_t current = i < v.world.size() ? v.world[i].queue : 0;
    // A longer queue means the press has not taken effect yet and the gate waits; a shorter one
    // means too much was removed and it fails. Starting from 2, a current 2 waits, 1 goes on and 0
    // fails.
    if (current > expected) return;
    if (current < expected)
        return factory_ui_fail(port, fmt::format("после «−» очередь {}, ожидалась {} (было {})", current, expected, g.queue_after_plus));
    const uint32_t shown = shown_queue(v, i);
    if (shown != expected)
        return factory_ui_fail(port, fmt::format("после «−» панель показывает {}, а в sim {} — регулятор врёт игроку", shown, current));
    if (!stocks_agree(port, v)) return;
    if (!factory_ui_picture(g, port, "02_minus.png", "Query::Screenshot не принял кадр после «−»")) return;
    // Composed here, where the numbers are at hand, but kept in g because later stages can still
    // fail. It is handed over only when the gate ends well.
    g.ok_line = fmt::format(
        "FACTORYUI_RESULT OK: реальные клики по регулятору панели — «+»×2 дали очередь {}, «−» снял до {}, панель "
        "показывает {}, запасы штаба/склада в панелях совпали с sim; BUS_ONLY=1 SCREENSHOTS_MAX=3",
        g.queue_after_plus, current, shown);
    g.step = 5;
}

void select_store(FactoryUiGate& g, GatePort& port, const InterfaceView& v) {
    // A finished warehouse is preferred and the main base is the fallback. With neither there is
    // no store panel to look at, and the gate ends well without the third picture.
    auto j = first_own_finished(v, BuildingKind::Warehouse);
    if (!j) j = first_own_finished(v, BuildingKind::MainBase);
    if (!j) return port.end(click_gate_ok(g.ok_line));
    port.push(cmd::SelectBuilding{*j}, CommandOrigin::system());
    port.push(cmd::CameraFocus{factory_ui_dvec(v.world[*j].normal)}, CommandOrigin::system());
    port.run_bus();
    g.selected = *j;
    // store_panel stays idle until this tick: selected at tick 1000, it looks at the panel from
    // 1045 on.
    g.wait_until = sat_add(v.tick, uint64_t{45});
    g.step = 6;
}

void store_panel(FactoryUiGate& g, GatePort& port, const InterfaceView& v) {
    if (v.tick < g.wait_until) return;
    if (!stocks_agree(port, v)) return;
    const size_t j = g.selected.value_or(v.world.size());
    // The empty fallbacks feed only the printed line; the comparison that decides is stocks_agree
    // above.
    const ShownBuilding shown = j < v.panel.size() ? v.panel[j] : ShownBuilding{};
    const WorldBuilding world = j < v.world.size() ? v.world[j] : WorldBuilding{};
    port.print_err(fmt::format("FACTORYUI 3: панель хранилища #{} — металл {}, реголит {} (sim: {}/{})", j,
                               shortest(shown.metal), shortest(shown.regolith), shortest(world.metal),
                               shortest(world.regolith)));
    if (!factory_ui_picture(g, port, "03_store.png", "Query::Screenshot не принял кадр панели склада")) return;
    g.step = 7;
}

}  // namespace

void factory_ui_step(FactoryUiGate& g, GatePort& port, const InterfaceView& view) {
    if (!g.enabled || !port.screen().playing) return;
    // On false this frame belongs to the prologue, and no stage may run.
    if (!click_gate_prologue(g.pending_shot, g.deadline, port, view.tick, FailingGate::FactoryUi,
                             "за 120 с не удалось довести сценарий панели фабрики"))
        return;
    switch (g.step) {
        case 0: return select_factory(g, port, view);
        case 1:
            // Both presses must find the button; otherwise the next frame presses twice again.
            if (port.click(UiButton::OrderTessarin) && port.click(UiButton::OrderTessarin)) g.step = 2;
            return;
        case 2: return after_plus(g, port, view);
        case 3:
            // Unlike the plus button, which is tried again in later frames, a missing minus button
            // fails at once: the same panel has already answered two plus clicks.
            if (!port.click(UiButton::OrderTessarinSub)) return factory_ui_fail(port, "кнопки «−» нет в реестре UI (регулятор не собран)");
            g.step = 4;
            return;
        case 4: return after_minus(g, port, view);
        case 5: return select_store(g, port, view);
        case 6: return store_panel(g, port, view);
        // A stage of its own, so the frame that asks for the store picture does not also end the
        // run: the prologue sees the pending picture first.
        case 7: return port.end(click_gate_ok(g.ok_line));
        default: return;
    }
}

}  // namespace vesk::demo_gates
