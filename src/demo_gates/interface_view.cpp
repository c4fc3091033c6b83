/*
 * Compares what the building panel shows with the world snapshot and supplies the shared opening
 * and successful ending of click gates. The search and the stock check only read the view. The
 * prologue alone changes state, through the pending picture and deadline its caller keeps between
 * frames.
 */
#include "demo_gates/interface_view.h"

#include <cmath>

#include <fmt/format.h>

#include "core/numeric.h"

namespace vesk::demo_gates {
namespace {

constexpr float STOCK_SLACK = 0.5f;

bool differs(float shown, float world) { return !(std::fabs(shown - world) <= STOCK_SLACK); }

}  // namespace

std::optional<size_t> first_own_finished(const InterfaceView& v, BuildingKind kind) {
    for (size_t i = 0; i < v.world.size(); ++i) {
        const WorldBuilding& b = v.world[i];
        if (b.kind == kind && b.faction == 0 && b.operational) return i;
    }
    return std::nullopt;
}

std::optional<std::string> check_panel_stocks(const InterfaceView& v) {
    for (size_t i = 0; i < v.world.size() && i < v.panel.size(); ++i) {
        const WorldBuilding& b = v.world[i];
        if (b.faction != 0 || (b.kind != BuildingKind::MainBase && b.kind != BuildingKind::Warehouse)) continue;
        const ShownBuilding& p = v.panel[i];
        if (differs(p.metal, b.metal) || differs(p.water, b.water) || differs(p.regolith, b.regolith))
            return fmt::format("панель здания #{} ({}) показывает металл {}/вода {}/реголит {}, а в sim {}/{}/{}", i,
                               debug_name(b.kind), shortest(p.metal), shortest(p.water), shortest(p.regolith),
                               shortest(b.metal), shortest(b.water), shortest(b.regolith));
    }
    return std::nullopt;
}

bool click_gate_prologue(std::optional<std::string>& pending_shot, uint64_t& deadline, GatePort& port, uint64_t tick,
                         FailingGate gate, std::string_view late_message) {
    if (pending_shot) {
        // The frame that finds the file still returns false, so the gate's step resumes one frame
        // later.
        if (port.file_exists(*pending_shot)) pending_shot.reset();
        return false;
    }
    if (deadline == 0) {
        // Zero means no deadline yet: a first active tick of 100 gives 3700, and tick 3701 is the
        // first to fail.
        deadline = sat_add(tick, uint64_t{3600});
    } else if (tick > deadline) {
        port.end(failure_end(gate, late_message));
        return false;
    }
    return true;
}

GateEnd click_gate_ok(std::string line) {
    GateEnd end;
    end.line = std::move(line);
    end.stream = ResultStream::StdOut;
    end.code = EXIT_OK;
    return end;
}

}  // namespace vesk::demo_gates
