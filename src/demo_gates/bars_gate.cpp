/*
 * Drives the progress-bar scenario as a small state machine, with one step run per frame and its
 * number kept in the gate record. Every frame first passes the shared prologue with its deadline
 * and pending picture, then waits for wait_until, so camera moves and clicks get some ticks to
 * take effect before they are judged. A failed check ends the gate through the port, while a
 * condition that has not come true yet leaves the step as it is for the next frame.
 */
#include "demo_gates/bars_gate.h"

#include <filesystem>

#include <fmt/format.h>

#include "core/numeric.h"
#include "demo_gates/gate_files.h"

namespace vesk::demo_gates {
namespace {

void fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::Bars, message)); }

// On refusal the gate has already been ended here, so callers only return and must not report
// again.
bool picture(BarsGate& g, GatePort& port, std::string_view name, std::string_view refused) {
    const std::string path = (std::filesystem::path(g.dir) / name).string();
    if (!screenshot(port, path)) {
        fail(port, refused);
        return false;
    }
    g.pending_shot = path;
    return true;
}

void frame_producer(BarsGate& g, GatePort& port, const InterfaceView& v) {
    for (const WorldBuilding& b : v.world) {
        // The negated comparison skips NaN as well as negative production, so only a real progress
        // value selects a building.
        if (b.faction != 0 || !(b.production >= 0.0f)) continue;
        port.push(cmd::CameraFocus{DVec3(b.normal[0], b.normal[1], b.normal[2])}, CommandOrigin::system());
        port.push(cmd::CameraSetAltitude{55.0}, CommandOrigin::system());
        port.run_bus();
        g.wait_until = sat_add(v.tick, uint64_t{60});
        g.step = 1;
        return;
    }
}

void bars_on(BarsGate& g, GatePort& port, const InterfaceView& v) {
    // No bars yet is not a failure: the step stays at 1 and looks again next frame.
    if (v.bars == 0) return;
    g.bars_before = v.bars;
    (void)make_folder(g.dir);
    if (!picture(g, port, "01_bars_on.png", "Query::Screenshot не принял кадр с барами")) return;
    port.print_err(fmt::format("BARSTEST 1: полос над зданиями {}, кнопка включена", v.bars));
    g.step = 2;
}

void bars_off(BarsGate& g, GatePort& port, const InterfaceView& v) {
    // The switch state and the gathered count are checked apart, so a click that missed is told
    // from a layer that ignores the switch.
    if (!v.bars_off) return fail(port, "клик по кнопке не выключил прогрессбары");
    if (v.bars != 0) return fail(port, "бары выключены, но слой всё ещё собирает полосы");
    if (!picture(g, port, "02_bars_off.png", "Query::Screenshot не принял кадр без баров")) return;
    // Composed here but printed only at step 6, so a failure at the catalogue leaves no OK line.
    g.ok_line = fmt::format("BARSTEST_RESULT OK: реальный клик по кнопке — было {} полос, стало 0; BUS_ONLY=1 SCREENSHOTS_MAX=3",
                            g.bars_before);
    g.step = 4;
}

}  // namespace

void bars_step(BarsGate& g, GatePort& port, const InterfaceView& view) {
    if (!g.enabled || !port.screen().playing) return;
    if (!click_gate_prologue(g.pending_shot, g.deadline, port, view.tick, FailingGate::Bars,
                             "за 120 с не удалось довести сценарий кнопки прогрессбаров"))
        return;
    if (view.tick < g.wait_until) return;
    switch (g.step) {
        case 0: return frame_producer(g, port, view);
        case 1: return bars_on(g, port, view);
        case 2:
            if (!port.click(UiButton::BuildingBarsToggle))
                return fail(port, "кнопки прогрессбаров нет в реестре UI (колонка не собрана)");
            g.wait_until = sat_add(view.tick, uint64_t{20});
            g.step = 3;
            return;
        case 3: return bars_off(g, port, view);
        case 4:
            if (!port.click(UiButton::BuildPanelToggle)) return fail(port, "кнопки строительства нет в реестре UI");
            g.wait_until = sat_add(view.tick, uint64_t{30});
            g.step = 5;
            return;
        case 5:
            if (picture(g, port, "03_catalog.png", "Query::Screenshot не принял кадр каталога")) g.step = 6;
            return;
        case 6: return port.end(click_gate_ok(g.ok_line));
        default: return;
    }
}

}  // namespace vesk::demo_gates
