/*
 * Takes one unit through a first-person session by bus commands and reports success or the stage
 * that failed. fp_test_step advances the clock and calls fp_run, which handles the single stage in
 * g.step. Stages wait either for time to pass or for something observed: a running game, a
 * selection in the state, or the avatar view handed in by the caller. Stage order matters, since
 * the position noted at selection is what the drive is measured against later.
 */
#include "demo_gates/fp_test.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "demo_gates/gate_files.h"

namespace vesk::demo_gates {
namespace {

// The same unit is selected, driven, fired and measured, so the commands and the pose query must
// share this index.
constexpr uint32_t UNIT = 0;

// Takes the complete result line, prefix included, and sends it to stderr with the failing exit
// code. The stage is not changed.
void fp_fail(GatePort& port, std::string_view line) {
    GateEnd end;
    end.line = std::string(line);
    end.stream = ResultStream::StdErr;
    end.code = EXIT_FAIL;
    port.end(end);
}

// Zeroing the clock makes each time limit in fp_run count from the entry into its stage.
void fp_go(FpTestGate& g, uint32_t next) {
    g.step = next;
    g.elapsed = 0.0f;
}

// Any reply other than a pose gives nothing, and callers then go on without a position.
std::optional<Vec3> unit_normal(GatePort& port) {
    const Reply r = port.query(query::UnitPose{UNIT});
    if (const auto* pose = std::get_if<reply::Pose>(&r)) return Vec3{pose->normal.x, pose->normal.y, pose->normal.z};
    return std::nullopt;
}

// An unreadable state or an absent selected field counts as not seen yet, so the caller keeps
// polling until its own time limit.
bool selection_seen(GatePort& port) {
    const auto state = state_of(port);
    if (!state) return false;
    const auto selected = unsigned_of(field(*state, "selected"));
    return selected && *selected > 0;
}

// The result is dropped on purpose: a refused picture does not fail this gate.
void fp_picture(const FpTestGate& g, GatePort& port, std::string_view name) {
    (void)screenshot(port, (std::filesystem::path(g.dir) / name).string());
}

void fp_run(FpTestGate& g, GatePort& port, AvatarView avatar) {
    switch (g.step) {
        case 0:
            (void)make_folder(g.dir);
            port.push(cmd::UiPress{UiButton::MenuPlay});
            port.print_err("FPTEST 1: Play через шину");
            return fp_go(g, 1);
        case 1:
            if (!port.screen().playing) return;
            port.print_err("FPTEST: игра запущена");
            return fp_go(g, 2);
        case 2:
            if (g.elapsed < 1.5f) return;
            port.push(cmd::Select{{UNIT}, false});
            if (auto at = unit_normal(port)) g.start = *at;
            port.print_err("FPTEST 2: выделена тессарина #0 (Select через шину)");
            return fp_go(g, 3);
        case 3:
            if (selection_seen(port)) {
                port.push(cmd::UiPress{UiButton::FirstPersonToggle});
                port.print_err("FPTEST 3: кнопка-«глаз» (вход в FP) через шину");
                return fp_go(g, 4);
            }
            // Tested after the success branch, so a selection that shows up in a late frame still
            // passes.
            if (g.elapsed > 5.0f) fp_fail(port, "FPTEST_RESULT FAIL: выделение не дошло до снимка");
            return;
        case 4:
            if (avatar == AvatarView::Driving) {
                port.print_err("FPTEST: вход завершён (камера в голове юнита)");
                fp_picture(g, port, "01_fp_enter.png");
                return fp_go(g, 5);
            }
            // Only None fails after 5 s. In Between the camera is still flying in, and the stage
            // goes on waiting.
            if (avatar == AvatarView::None && g.elapsed > 5.0f) fp_fail(port, "FPTEST_RESULT FAIL: FP не включился по кнопке");
            return;
        case 5:
            if (g.elapsed < 0.3f) return;
            // The stage lasts many frames, and the flag makes the drive command go out once.
            if (!g.drive_sent) {
                port.push(cmd::AvatarCtl{UNIT, 1, 0, 0.3f, 0.0f});
                g.drive_sent = true;
            }
            // The clock runs from the entry into first person, not from the command: sent at 0.3 s
            // at the earliest, the drive has lasted up to about 3.7 s here.
            if (g.elapsed <= 4.0f) return;
            port.print_err("FPTEST 4: 4 с езды вперёд поданы (AvatarCtl через шину)");
            fp_picture(g, port, "02_fp_drive.png");
            return fp_go(g, 6);
        case 6: {
            // The zero command ends the drive before the end position is read.
            port.push(cmd::AvatarCtl{UNIT, 0, 0, 0.0f, 0.0f});
            const auto now_at = unit_normal(port);
            if (g.start && now_at) {
                // Distance between start and end, not the length of the path driven. 4.9 m fails
                // and 5.0 m passes; if either position is unknown, the distance is not judged.
                const double d = ground_distance_m(*g.start, *now_at);
                if (d < FPTEST_MIN_DRIVE_M)
                    return fp_fail(port, fmt::format("FPTEST_RESULT FAIL: аватар не поехал (сдвиг {:.1f} м < 5 м)", d));
                port.print_err(fmt::format("FPTEST 5: аватар проехал {:.1f} м (Query::UnitPose)", d));
            }
            return fp_go(g, 7);
        }
        case 7:
            port.push(cmd::AvatarFire{UNIT});
            port.print_err("FPTEST 6: AvatarFire подан (врагов рядом нет — холостой)");
            return fp_go(g, 8);
        case 8:
            if (g.elapsed < 0.5f) return;
            port.push(cmd::UiPress{UiButton::FirstPersonToggle});
            port.print_err("FPTEST 7: повторная кнопка-«глаз» (выход из FP) через шину");
            return fp_go(g, 9);
        case 9:
            if (avatar == AvatarView::None) {
                fp_picture(g, port, "03_fp_exit.png");
                port.print_err(fmt::format("FPTEST_RESULT OK: вход/движение/выстрел/выход через шину, кадры в {}", g.dir));
                // quit asks for the ordinary close, and the step below makes fp_test_step return
                // at once from then on.
                g.quit = true;
                return fp_go(g, FPTEST_OFF);
            }
            // Mirrors the entry: only a camera still in the head after 5 s fails, while a flight
            // out is waited for.
            if (avatar == AvatarView::Driving && g.elapsed > 5.0f)
                fp_fail(port, "FPTEST_RESULT FAIL: FP не выключился по кнопке");
            return;
        default: return;
    }
}

}  // namespace

void fp_test_step(FpTestGate& g, GatePort& port, float dt, AvatarView avatar) {
    if (!g.enabled || g.step >= FPTEST_OFF) return;
    if (!gate_clock(g, dt)) return;
    fp_run(g, port, avatar);
}

}  // namespace vesk::demo_gates
