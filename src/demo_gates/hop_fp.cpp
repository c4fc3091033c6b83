/*
 * Runs the cockpit check as a state machine: each step function tests what the hopper reports,
 * pushes commands, and names the step that the next frame will run. The plain flight takes steps
 * 0, 1, 2, 3, 5, 7, 8, 11, 12, 13; F4 puts the slider step 4 before the climb and the autotrim
 * step 6 after it; RockGround branches off at 3 to 9 and 10 and ends there. The record carries
 * everything between frames: absolute ticks to wait for, the picture being written, and the
 * flight's maxima, which later checks and the result lines use. A failed check ends the run
 * through the port, and success ends it through finish.
 */
#include "demo_gates/hop_fp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/colony_checks.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/hopper_look.h"

namespace vesk::demo_gates {
namespace {

using V = HopFpVariant;

constexpr uint8_t HOP_FP_PARKED = 0;
// Reported while the cockpit has control, on the ground as well as in the air, so height must be
// tested separately.
constexpr uint8_t MANUAL_FLIGHT = 3;

// Ticks at 30 per second.
constexpr uint64_t ENTER_TICKS = 900;
// The timeout messages spell these limits out in seconds, 300 ticks as 10 s and 6000 as 200 s, so
// a changed value needs its message changed too.
constexpr uint64_t SLIDER_TICKS = 300;
constexpr uint64_t F4_CLIMB_TICKS = 1500;
constexpr uint64_t CLIMB_TICKS = 2700;
constexpr uint64_t AUTOTRIM_TICKS = 600;
constexpr uint64_t AUTOLAND_TICKS = 6000;
// The camera's flight into the cockpit runs on frame time, the settle above on ticks: on a slow
// machine the ticks pass before the camera has arrived, so the grounded picture also waits
// for this much frame time.
constexpr float COCKPIT_FLY_IN_S = 1.2f;

// Outputs of all three variants, removed at the start whichever one runs. The size is written out:
// a name taken away without lowering 13 would leave an empty entry, which start would join to the
// folder path itself.
constexpr std::array<std::string_view, 13> OLD_OUTPUTS = {
    "01_cockpit_grounded.png", "01_cockpit_grounded.png.json", "01_rocks_course_036.png",
    "01_rocks_course_036.png.json", "02_rocks_course_186.png", "02_rocks_course_186.png.json",
    "02_cockpit_flight.png", "02_cockpit_flight.png.json", "03_cockpit_exit.png",
    "03_cockpit_exit.png.json", "hopfp_result.txt", "hopfp_f4_result.txt", "rockground_result.txt",
};

// The controls the F4 cockpit must show, checked in this order.
constexpr std::array<std::string_view, 3> F4_CONTROLS = {"HopperThrottle", "HopperAutoTrim", "FpExit"};

// Ending the run through the port does not leave the calling function, so a caller must return
// straight after this.
void hop_fp_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::HopFp, message)); }

void finish(HopFpGate& g, GatePort& port, const std::string& line) {
    GateEnd end;
    end.line = line;
    end.stream = ResultStream::StdErr;
    end.folder = g.dir;
    end.file = std::string(hop_fp_result_file(g.variant));
    end.code = EXIT_OK;
    port.end(end);
}

// Restarts the frame-time clock for the new step. The deadline and the wait tick are not cleared,
// so a step that reads one relies on the step before it having set it.
void hop_fp_go(HopFpGate& g, uint32_t next) {
    g.step = next;
    g.elapsed = 0.0f;
}

// Both halves are needed: the manual state also holds in flight, and a low height also holds for a
// parked hopper.
bool in_cockpit_on_ground(const HopperProbe& h, double below_m) {
    return h.alt_m < below_m && h.state == MANUAL_FLIGHT;
}

// Sends all five control values at once, so a caller must repeat those it wants kept, as slider
// does with the 0.82 throttle when it adds pitch. The leading 0 is the side.
void push_ctl(GatePort& port, float turn, float pitch, float roll, float throttle, float rcs) {
    port.push(cmd::HopperCtl{0, turn, pitch, roll, throttle, rcs});
}

// Keeps running maxima, so a later, lower reading does not undo them. The distance is taken from
// the pad seen at the start; the automatic landing leaves it out, so only flight by hand and the
// autotrim count towards it.
void note_flight(HopFpGate& g, const HopperProbe& h, bool with_distance) {
    g.max_alt = std::max(g.max_alt, h.alt_m);
    if (with_distance && g.pad_normal)
        g.max_pad_distance = std::max(g.max_pad_distance, ground_distance_m(*g.pad_normal, h.normal));
}

// The camera's height, or the run ends (none is returned then).
std::optional<double> camera_altitude(GatePort& port) {
    if (auto cam = camera_of(port)) return cam->altitude_m;
    hop_fp_fail(port, "Query::CameraPose не вернул позу камеры");
    return std::nullopt;
}

// Asks for the picture in the gate's folder and remembers it; false when the run ended.
bool hop_fp_take_picture(HopFpGate& g, GatePort& port, std::string_view name) {
    const std::string path = (std::filesystem::path(g.dir) / name).string();
    if (!screenshot(port, path)) {
        hop_fp_fail(port, "Query::Screenshot не принял кадр кабины");
        return false;
    }
    // Set only once the request was accepted. It replaces the previous picture's path, so the next
    // step waits for this file and not for one already written.
    g.picture = path;
    return true;
}

// No remembered path counts as not ready; the steps that ask simply try again on the next frame.
bool picture_ready(const HopFpGate& g, GatePort& port) { return g.picture && picture_written(port, *g.picture); }

DVec3 hop_fp_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

// Repeats each frame while the colony is not yet complete. Nothing is deleted or pushed until the
// hopper is found parked with a tank that suits the variant.
void start(HopFpGate& g, GatePort& port) {
    const auto state = state_of(port);
    if (!state) return hop_fp_fail(port, "Query::State не видит колонию кабины");
    const auto outcome = check_full_colony(*state);
    if (std::holds_alternative<NotYet>(outcome)) return;
    if (const auto* f = std::get_if<Failed>(&outcome)) return hop_fp_fail(port, fmt::format("инфраструктурный гейт: {}", f->message));
    const auto& r = std::get<FullColonyReport>(outcome);
    if (r.hopper.state != HOP_FP_PARKED) return hop_fp_fail(port, "хоппер должен стоять на паде перед входом в кабину");
    if (auto problem = hop_fp_fuel_problem(g.variant, r.hopper.fuel_kg)) return hop_fp_fail(port, *problem);
    if (auto made = make_folder(g.dir); !made)
        return hop_fp_fail(port, fmt::format("не создана папка кадров: {}", made.error().to_string()));
    // The later steps wait for pictures by path, so leftovers of an earlier run must go first. The
    // answer is dropped because on a first run there is nothing to remove.
    for (std::string_view name : OLD_OUTPUTS) (void)remove_file(std::filesystem::path(g.dir) / name);

    // The cockpit press below names no pad, so the pad is selected before it.
    port.push(cmd::SelectBuilding{r.pad_idx});
    port.push(cmd::CameraFocus{hop_fp_dvec(r.hopper.normal)});
    port.push(cmd::CameraSetAltitude{300.0});
    port.push(cmd::UiPress{UiButton::PadCockpit});
    g.deadline = sat_add(r.tick, ENTER_TICKS);
    g.pad_normal = r.pad_normal;
    port.print_err(fmt::format(
        "HOPFP 1: полная колония подтверждена — {} тессарин, энергия {:+}, вода {:.1f}, бак {:.1f}%; вход через "
        "UiPress(PadCockpit)",
        r.alive_own, r.power_balance, r.water, r.hopper.fuel_kg / HOPPER_TANK_KG * 100.0f));
    hop_fp_go(g, 1);
}

// The first control of the F4 cockpit the interface list lacks; none when all are there.
std::optional<std::string_view> missing_f4_control(const Json& list) {
    // A reply that is not an array matches nothing, so the first control is then reported as
    // missing. Entries without a string id are passed over.
    for (std::string_view id : F4_CONTROLS) {
        bool found = false;
        if (list.is_array())
            for (const Json& e : list)
                if (const Json* v = field(e, "id"); v && v->is_string() && v->get<std::string>() == id) found = true;
        if (!found) return id;
    }
    return std::nullopt;
}

// Waits for manual control below 5 m until the deadline set by start, then prepares the first
// picture for the variant.
void enter(HopFpGate& g, GatePort& port, const HopperLook& l) {
    const HopperProbe& h = l.hopper;
    if (!in_cockpit_on_ground(h, 5.0)) {
        if (l.tick >= g.deadline) hop_fp_fail(port, "кабина не вошла в ручной state=3 за 30 с");
        return;
    }
    // -0.6283185 rad is -36°, the course in the first picture's name; the throttle stays at zero
    // to keep the hopper on the ground.
    if (g.variant == V::RockGround) push_ctl(port, -0.6283185f, 0.0f, 0.0f, 0.0f, 0.0f);
    if (g.variant == V::F4) {
        const auto list = ui_list_of(port);
        if (!list) return hop_fp_fail(port, "Query::UiList не вернул органы кабины Ф4");
        if (auto id = missing_f4_control(*list))
            return hop_fp_fail(port, fmt::format("Query::UiList не видит обязательный ID {}", *id));
        // The fuel is read again because time has passed since start checked it, and the picture
        // must show the warning. The negated comparison also refuses a NaN.
        if (!(h.fuel_kg < LOW_FUEL_KG)) return hop_fp_fail(port, "бак успел выйти из зоны предупреждения до кадра Ф4");
    }
    g.wait_tick = sat_add(l.tick, uint64_t{60});
    hop_fp_go(g, 2);
}

// The hopper is tested again after the wait, since enter saw it on the pad at least 60 ticks
// earlier. The camera must agree as well before the picture is asked for.
void grounded_picture(HopFpGate& g, GatePort& port, const HopperLook& l) {
    if (l.tick < g.wait_tick || g.elapsed < COCKPIT_FLY_IN_S) return;
    if (!in_cockpit_on_ground(l.hopper, 5.0)) return hop_fp_fail(port, "первый кадр обязан показывать кабину на паде");
    const auto cam = camera_altitude(port);
    if (!cam) return;
    if (!cockpit_camera_on_ground(*cam))
        return hop_fp_fail(port, fmt::format("Query::CameraPose лжёт о кабине на паде: {:.1f} м", *cam));
    // A refused picture has already ended the run, so the step moves on only when the request was
    // taken.
    if (hop_fp_take_picture(g, port, g.variant == V::RockGround ? "01_rocks_course_036.png" : "01_cockpit_grounded.png"))
        hop_fp_go(g, 3);
}

// The commands that move the hopper wait until the first picture is written, so that they cannot
// change what it shows.
void after_grounded_picture(HopFpGate& g, GatePort& port, const HopperLook& l) {
    if (!picture_ready(g, port)) return;
    switch (g.variant) {
        case V::RockGround:
            if (!in_cockpit_on_ground(l.hopper, 1.0))
                return hop_fp_fail(port, "между боковыми кадрами хоппер должен стоять на земле");
            // -2.6179938 rad is -150°, and 36° + 150° gives the 186° of the log line and of the
            // second picture's name. The 120 ticks that follow leave 4 s for the turn.
            push_ctl(port, -2.6179938f, 0.0f, 0.0f, 0.0f, 0.0f);
            g.wait_tick = sat_add(l.tick, uint64_t{120});
            port.print_err("ROCKGROUND 2: поворот 36° -> 186° через HopperCtl, тяга 0%");
            return hop_fp_go(g, 9);
        case V::F4:
            // The throttle goes through the interface control here and not through HopperCtl; the
            // next step passes only when the simulation reports the value, which proves the
            // slider's whole route.
            port.push(cmd::UiValue{UiButton::HopperThrottle, 0.82f});
            g.deadline = sat_add(l.tick, SLIDER_TICKS);
            port.print_err("HOPFP Ф4-2: тяга 82% через UiValue(HopperThrottle)");
            return hop_fp_go(g, 4);
        case V::Plain:
            push_ctl(port, 0.0f, 0.65f, 0.0f, 1.0f, 0.0f);
            g.deadline = sat_add(l.tick, CLIMB_TICKS);
            port.print_err("HOPFP 2: ручная тяга 100% и тангаж +0.65 через HopperCtl");
            return hop_fp_go(g, 5);
    }
}

void slider(HopFpGate& g, GatePort& port, const HopperLook& l) {
    // Accepts roughly 0.80 to 0.84. Equality would not do: 0.82f widened to double is not the
    // double 0.82.
    if (std::abs(static_cast<double>(l.hopper.throttle) - 0.82) <= 0.02) {
        // climb asks F4 for a pitch of at least 0.55 before it tries the autotrim, so the pitch
        // ordered here has to stay above that.
        push_ctl(port, -0.18f, 0.72f, 0.0f, 0.82f, 0.0f);
        g.deadline = sat_add(l.tick, F4_CLIMB_TICKS);
        port.print_err("HOPFP Ф4-3: Query::State подтвердил слайдер; набор с тангажом +0.72");
        return hop_fp_go(g, 5);
    }
    if (l.tick >= g.deadline) hop_fp_fail(port, "UiValue(HopperThrottle) не дошёл до SIM за 10 с");
}

// Each variant has its own way out: F4 needs height and a clear lean, the plain flight needs
// height and spent fuel. The way out is tested before the deadline, so arriving on the last tick
// still passes.
void climb(HopFpGate& g, GatePort& port, const HopperLook& l) {
    const HopperProbe& h = l.hopper;
    note_flight(g, h, true);
    const bool manual = h.state == MANUAL_FLIGHT;
    if (g.variant == V::F4) {
        // The lean gives the autotrim something to correct: autotrim accepts a pitch within 0.035
        // as level, so starting near that would prove nothing.
        if (h.alt_m >= 90.0 && manual && h.pitch >= 0.55f) {
            port.push(cmd::UiValue{UiButton::HopperThrottle, 0.36f});
            port.push(cmd::UiPress{UiButton::HopperAutoTrim});
            g.deadline = sat_add(l.tick, AUTOTRIM_TICKS);
            port.print_err(fmt::format(
                "HOPFP Ф4-4: автогоризонт включён через UiPress при pitch={:.2f}, тяга снижена слайдером до 36%", h.pitch));
            return hop_fp_go(g, 6);
        }
        if (l.tick >= g.deadline) hop_fp_fail(port, "ручной полёт Ф4 не набрал 90 м за 50 с");
        return;
    }
    // The plain variant starts with at least 7590 kg, so a reading under 7500 shows that more than
    // 90 kg have been burnt.
    if (h.alt_m >= 350.0 && manual && h.fuel_kg < 7500.0f) {
        // Throttle falls to 42% for the picture. The next step asks for only 250 m, so the hopper
        // may sink up to 100 m during the 60 ticks of waiting.
        push_ctl(port, 0.2f, 0.52f, 0.0f, 0.42f, 0.0f);
        g.wait_tick = sat_add(l.tick, uint64_t{60});
        return hop_fp_go(g, 7);
    }
    if (l.tick >= g.deadline) hop_fp_fail(port, "ручной полёт не набрал 350 м за 90 с");
}

// Passes when the hopper is level again and still in manual state, so a landing or another flight
// mode cannot pass for a working autotrim.
void autotrim(HopFpGate& g, GatePort& port, const HopperLook& l) {
    const HopperProbe& h = l.hopper;
    note_flight(g, h, true);
    if (h.state == MANUAL_FLIGHT && std::abs(h.pitch) <= 0.035f) {
        // This is the highest gain since the gate began to run, not the present one, so thrust
        // that was audible only during the climb still counts.
        if (!(g.max_engine_gain > 0.04f)) return hop_fp_fail(port, "тяга не включила смешиваемый канал двигателя");
        g.wait_tick = sat_add(l.tick, uint64_t{45});
        port.print_err(
            fmt::format("HOPFP Ф4-5: автотрим вернул pitch={:.3f}; двигатель gain={:.2f}", h.pitch, g.max_engine_gain));
        return hop_fp_go(g, 7);
    }
    if (l.tick >= g.deadline) hop_fp_fail(port, fmt::format("автотрим не вернул горизонт за 20 с: pitch={:.3f}", h.pitch));
}

// Goes on measuring the flight during the wait, then checks state, height, fuel and camera in the
// same frame that asks for the picture.
void flight_picture(HopFpGate& g, GatePort& port, const HopperLook& l) {
    const HopperProbe& h = l.hopper;
    note_flight(g, h, true);
    if (l.tick < g.wait_tick) return;
    const bool f4 = g.variant == V::F4;
    // The floors lie below the heights that ended the climb, 20 m against 90 for F4 and 250
    // against 350 otherwise, because both flights have throttled down since.
    if (!(h.state == MANUAL_FLIGHT && h.alt_m >= (f4 ? 20.0 : 250.0)))
        return hop_fp_fail(port, "полёт закончился до доказательного кадра кабины");
    if (f4 && !(h.fuel_kg < LOW_FUEL_KG)) return hop_fp_fail(port, "полетный кадр Ф4 потерял предупреждение малого топлива");
    // Compares the greatest distance reached, so a hopper that has drifted back towards the pad
    // still passes.
    if (f4 && g.max_pad_distance < 15.0)
        return hop_fp_fail(port, "хоппер не отошёл от пада — навигационная дистанция не проверена");
    const auto cam = camera_altitude(port);
    if (!cam) return;
    if (!cockpit_camera_in_flight(*cam, h.alt_m))
        return hop_fp_fail(port, fmt::format("Query::CameraPose не совпал с летящей кабиной: камера {:.1f} м, корабль {:.1f} м",
                                      *cam, h.alt_m));
    if (hop_fp_take_picture(g, port, "02_cockpit_flight.png")) hop_fp_go(g, 8);
}

// Presses the exit only after the flight picture is written, since leaving the cockpit would
// change the view.
void leave(HopFpGate& g, GatePort& port, const HopperLook& l) {
    if (!picture_ready(g, port)) return;
    port.push(cmd::UiPress{UiButton::FpExit});
    g.deadline = sat_add(l.tick, AUTOLAND_TICKS);
    port.print_err("HOPFP 3: выход через UiPress(FpExit), общий путь Esc — автопосадка");
    hop_fp_go(g, 11);
}

// Uses the 1 m limit, tighter than the 5 m of the first picture, to show that the turn did not
// lift the hopper.
void second_side_view(HopFpGate& g, GatePort& port, const HopperLook& l) {
    if (l.tick < g.wait_tick) return;
    if (!in_cockpit_on_ground(l.hopper, 1.0)) return hop_fp_fail(port, "второй кадр обязан быть с земли и без тяги");
    const auto cam = camera_altitude(port);
    if (!cam) return;
    if (!cockpit_camera_on_ground(*cam))
        return hop_fp_fail(port, fmt::format("Query::CameraPose не подтвердил второй боковой вид: {:.1f} м", *cam));
    if (hop_fp_take_picture(g, port, "02_rocks_course_186.png")) hop_fp_go(g, 10);
}

// Presses the exit and ends the run in the same frame. No landing is awaited, as this variant
// gives no thrust.
void rocks_result(HopFpGate& g, GatePort& port, const HopperLook& l) {
    if (!picture_ready(g, port)) return;
    port.push(cmd::UiPress{UiButton::FpExit});
    finish(g, port,
           fmt::format("ROCKGROUND_RESULT OK: FULL_COLONY=1 COCKPIT_SIDE_VIEW=1 LANDED_ALT={:.1f} ZERO_THRUST_COMMAND=1 "
                       "CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1",
                       l.hopper.alt_m));
}

// Landed means both under 1 m and out of manual state: a hopper at 0.5 m still in state 3 keeps
// waiting. Another 45 ticks then pass before the last picture.
void autoland(HopFpGate& g, GatePort& port, const HopperLook& l) {
    const HopperProbe& h = l.hopper;
    note_flight(g, h, false);
    if (h.alt_m < 1.0 && h.state != MANUAL_FLIGHT) {
        g.wait_tick = sat_add(l.tick, uint64_t{45});
        return hop_fp_go(g, 12);
    }
    if (l.tick >= g.deadline) hop_fp_fail(port, "автопосадка после FpExit не завершилась за 200 с");
}

// Tests the landing once more after the wait, then that the camera has left the cockpit for its
// height above the base.
void exit_picture(HopFpGate& g, GatePort& port, const HopperLook& l) {
    if (l.tick < g.wait_tick) return;
    if (l.hopper.alt_m >= 1.0 || l.hopper.state == MANUAL_FLIGHT)
        return hop_fp_fail(port, "после выхода ручной режим или высота не сброшены");
    const auto cam = camera_altitude(port);
    if (!cam) return;
    if (!top_down_camera_back(*cam))
        return hop_fp_fail(port, fmt::format("Query::CameraPose не подтвердил возврат top-down камеры: {:.1f} м", *cam));
    if (hop_fp_take_picture(g, port, "03_cockpit_exit.png")) hop_fp_go(g, 13);
}

// The fields with =1 are fixed text that stands for checks passed on the way here; a check removed
// from an earlier step needs its field removed too.
void flight_result(HopFpGate& g, GatePort& port, const HopperLook& l) {
    if (!picture_ready(g, port)) return;
    const unsigned state = l.hopper.state;
    if (g.variant == V::F4)
        return finish(g, port,
                      fmt::format("HOPFP_F4_RESULT OK: FULL_COLONY=1 THROTTLE_UI_ID=HopperThrottle SLIDER_TO_SIM=1 "
                                  "AUTOTRIM_UI_ID=HopperAutoTrim AUTOTRIM_TO_HORIZON=1 PAD_COMPASS=1 PAD_DISTANCE_MAX={} "
                                  "LOW_FUEL_LT15=1 ENGINE_GAIN_MAX={:.2f} EXIT_UI_ID=FpExit LANDED_STATE={} SCREENSHOTS=3 "
                                  "BUS_ONLY=1",
                                  shortest(g.max_pad_distance), g.max_engine_gain, state));
    finish(g, port,
           fmt::format("HOPFP_RESULT OK: FULL_COLONY=1 MONITOR_VIEW=1 MANUAL_FLIGHT=1 MAX_ALT={} EXIT_UI_ID=FpExit "
                       "ESC_BUS_ROUTE=1 CAMERA_QUERY=1 LANDED_STATE={} SCREENSHOTS=3 BUS_ONLY=1",
                       shortest(g.max_alt), state));
}

// The message when the state answer has no hopper, by step.
std::string_view lost_hopper_message(uint32_t step) {
    // Step 0 does not come here, because start reads the state itself. Step 13 takes the default.
    switch (step) {
        case 1: return "Query::State потерял хоппер при входе";
        case 2: return "хоппер исчез перед кадром кабины";
        case 3: return "хоппер исчез после первого кадра";
        case 4: return "Query::State потерял хоппер после слайдера";
        case 5: return "Query::State потерял хоппер в наборе";
        case 6: return "Query::State потерял хоппер при автотриме";
        case 7: return "хоппер исчез перед кадром полёта";
        case 8: return "хоппер исчез после кадра полёта";
        case 9: return "хоппер исчез перед вторым боковым кадром";
        case 10: return "хоппер исчез после второго бокового кадра";
        case 11: return "Query::State потерял хоппер при выходе";
        case 12: return "хоппер исчез перед кадром выхода";
        default: return "хоппер исчез в финале";
    }
}

}  // namespace

// F4 wants strictly more than 1 kg and less than 1140 kg, so 1139 passes and 1140 does not. The
// other two variants take 7590 kg and above, 10 kg short of full.
std::optional<std::string> hop_fp_fuel_problem(HopFpVariant variant, float fuel_kg) {
    if (variant == V::F4) {
        if (fuel_kg > 1.0f && fuel_kg < LOW_FUEL_KG) return std::nullopt;
        return "гейт Ф4 должен начинаться с честного бака ниже 15%";
    }
    if (fuel_kg >= FULL_TANK_MIN_KG) return std::nullopt;
    return "обычный гейт кабины требует полный бак";
}

bool cockpit_camera_on_ground(double camera_m) { return camera_m >= 3.0 && camera_m <= 15.0; }

// The camera is expected 7 m above the hopper, give or take 15 m: with the hopper at 100 m,
// anything from 92 to 122 m passes.
bool cockpit_camera_in_flight(double camera_m, double hopper_alt_m) {
    return std::abs(camera_m - (hopper_alt_m + 7.0)) <= 15.0;
}

// The range surrounds the 300 m that start orders before the cockpit is entered.
bool top_down_camera_back(double camera_m) { return camera_m >= 50.0 && camera_m <= 650.0; }

// Runs one step function per frame. From step 1 on the hopper is looked up once here and handed
// down, and a missing hopper ends the run with the message for that step.
void hop_fp_step(HopFpGate& g, GatePort& port, float /*dt*/, float engine_gain) {
    // The frame has run the record's clock: `elapsed` is frame time since the step began.
    if (!g.enabled || !port.screen().playing) return;
    // Gathered before the step runs and in every step, so that autotrim can judge a peak that has
    // already passed.
    g.max_engine_gain = std::max(g.max_engine_gain, engine_gain);

    if (g.step == 0) {
        start(g, port);
    } else if (const auto l = look_hopper(port); !l) {
        return hop_fp_fail(port, lost_hopper_message(g.step));
    } else {
        switch (g.step) {
            case 1: enter(g, port, *l); break;
            case 2: grounded_picture(g, port, *l); break;
            case 3: after_grounded_picture(g, port, *l); break;
            case 4: slider(g, port, *l); break;
            case 5: climb(g, port, *l); break;
            case 6: autotrim(g, port, *l); break;
            case 7: flight_picture(g, port, *l); break;
            case 8: leave(g, port, *l); break;
            case 9: second_side_view(g, port, *l); break;
            case 10: rocks_result(g, port, *l); break;
            case 11: autoland(g, port, *l); break;
            case 12: exit_picture(g, port, *l); break;
            case 13: flight_result(g, port, *l); break;
            default: return;
        }
    }
}

}  // namespace vesk::demo_gates
