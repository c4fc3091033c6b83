/*
 * Drives a whole save and load through the bus and checks that a hopper flight survives it.
 * run_phase is the outer machine: start the game, prepare a flight, save from the menu, load the
 * slot and compare. Its phase 2 hands over to prepare_flight, and its phase 9 to
 * check_restored_flight; both advance the same h_step counter, so the flight steps must finish in
 * order before and after the load. SaveGate holds the state between frames, including the tick,
 * living count and hopper noted at the save. Failures and success alike end the run through the
 * port.
 */
#include "demo_gates/save_test.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/colony_checks.h"
#include "demo_gates/gate_files.h"
#include "demo_gates/hopper_look.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

// These two are compared with the hopper's reported state: the boarding picture needs the first,
// and the flight checks before and after loading need the second.
constexpr uint8_t SAVE_PARKED = 0;
constexpr uint8_t SAVE_AUTO_FLIGHT = 1;
// Steps 0 to 9 run before the save. The value 10 both tells run_phase to go on to saving and is
// the first step that check_restored_flight handles after the load, continuing with 11 to 13.
// Renumbering one half therefore affects the other.
constexpr uint32_t HOPPER_DONE = 10;
constexpr size_t CREW_SIZE = 3;
constexpr double CREW_AT_PAD_M = 58.0;
// 200 km on the planet, as an angle.
constexpr double LAUNCH_ANGLE = 200000.0 / PLANET_RADIUS_M;
// How far the slot's tick may lie below the tick noted just before saving: with 5000 noted, a slot
// at 4880 is accepted and one at 4879 is not.
constexpr uint64_t SLOT_TICK_SLACK = 120;
constexpr uint64_t CONTINUATION_TICKS = 3000;

constexpr std::array<std::string_view, 3> PICTURES = {"01_boarded.png", "02_in_flight.png", "03_loaded_in_flight.png"};

void save_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::Save, message)); }

// The menu phases' own complete lines.
void save_end_with(GatePort& port, std::string line, int code) {
    GateEnd end;
    end.line = std::move(line);
    end.stream = ResultStream::StdErr;
    end.code = code;
    port.end(end);
}

DVec3 save_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }
Vec3 save_vec(const DVec3& v) { return {v.x, v.y, v.z}; }

// Clearing the timer with the change of phase makes the limits in run_phase count from the entry
// into that phase, not from the start of the test.
void phase(SaveGate& g, uint32_t next) {
    g.step = next;
    g.elapsed = 0.0f;
}

std::optional<reply::Units> visible_units(GatePort& port, uint8_t faction) {
    const Reply r = port.query(query::VisibleUnits{faction});
    if (const auto* u = std::get_if<reply::Units>(&r)) return *u;
    return std::nullopt;
}

// The path is stored only once the request is accepted. On refusal the run is already ended here,
// so callers just leave their step unchanged.
bool save_take_picture(SaveGate& g, GatePort& port, std::string_view name) {
    const std::string path = (std::filesystem::path(g.dir) / name).string();
    if (!screenshot(port, path)) {
        save_fail(port, "Query::Screenshot не принял кадр хоппера");
        return false;
    }
    g.picture = path;
    return true;
}

bool save_picture_ready(const SaveGate& g, GatePort& port) { return g.picture && picture_written(port, *g.picture); }

std::optional<double> save_camera_altitude(GatePort& port) {
    if (auto cam = camera_of(port)) return cam->altitude_m;
    return std::nullopt;
}

// A missing camera answer counts as not near. Callers then try again in a later frame instead of
// failing.
bool camera_near(GatePort& port, double target_m, double within_m) {
    const auto cam = save_camera_altitude(port);
    return cam && std::abs(*cam - target_m) < within_m;
}

// Waits for the complete colony. The deadline is set on the first call, and 3600 ticks stand for
// the 120 s in the message. Failed ends the run at once, while NotYet is tolerated until the
// deadline; since the outcome is looked at first, a colony that is complete on the deadline tick
// still passes.
void colony_ready(SaveGate& g, GatePort& port) {
    const auto state = state_of(port);
    if (!state) return save_fail(port, "Query::State не видит строящуюся колонию");
    const auto tick = unsigned_of(field(*state, "tick"));
    if (!tick) return save_fail(port, "Query::State не вернул tick стройки");
    if (!g.colony_deadline) g.colony_deadline = sat_add(*tick, uint64_t{3600});
    const auto outcome = check_full_colony(*state);
    if (const auto* f = std::get_if<Failed>(&outcome)) return save_fail(port, fmt::format("инфраструктурный гейт: {}", f->message));
    if (std::holds_alternative<NotYet>(outcome)) {
        if (*tick >= *g.colony_deadline) save_fail(port, "за 120 с не построены 9 зданий и не собраны 40 живых тессарин");
        return;
    }
    const auto& r = std::get<FullColonyReport>(outcome);
    port.print_err(fmt::format("SAVETEST H0: инфраструктура готова через BUS — {} тессарин, 9 зданий, энергия {:+}, вода {:.1f}",
                               r.alive_own, r.power_balance, r.water));
    g.h_step = 1;
}

// The colony is checked again from a fresh state reply, because this runs in a later frame than
// colony_ready. Here NotYet is a failure: a colony that was complete must not have lost anything
// since.
void send_crew(SaveGate& g, GatePort& port) {
    const auto state = state_of(port);
    if (!state) return save_fail(port, "Query::State потерял готовую колонию");
    const auto outcome = check_full_colony(*state);
    if (const auto* f = std::get_if<Failed>(&outcome)) return fail_colony_gate(port, f->message);
    if (std::holds_alternative<NotYet>(outcome)) return save_fail(port, "готовая колония снова стала незавершённой");
    const auto& r = std::get<FullColonyReport>(outcome);
    const auto units = visible_units(port, r.hopper.faction);
    if (!units) return save_fail(port, "Query::VisibleUnits вернул неверный ответ");
    if (units->units.size() < CREW_SIZE) return save_fail(port, "BUS-камера не видит три тессарины для экипажа");
    if (auto made = make_folder(g.dir); !made)
        return save_fail(port, fmt::format("не создана папка кадров сейва: {}", made.error().to_string()));
    // Pictures left from an earlier run would make save_picture_ready succeed before the new ones
    // are written.
    for (std::string_view name : PICTURES) (void)remove_file(std::filesystem::path(g.dir) / name);
    g.crew.clear();
    // The size check above guarantees these three entries; they are the first in the reply's
    // order, whatever their distance to the pad.
    for (size_t i = 0; i < CREW_SIZE; ++i) g.crew.push_back(std::get<0>(units->units[i]));
    port.push(cmd::Select{g.crew, false});
    // Move names no units, so it has to follow the Select that picks the crew.
    port.push(cmd::Move{save_dvec(r.hopper.normal)});
    port.push(cmd::CameraFocus{save_dvec(r.colony_centre)});
    port.push(cmd::CameraSetAltitude{300.0});
    // 900 ticks are the 30 s named in the message of crew_arrives. There the value is a latest
    // tick; the steps after it reuse the same field as an earliest tick to wait for.
    g.deadline = sat_add(r.tick, uint64_t{900});
    port.print_err(fmt::format("SAVETEST H1: экипаж [{}] выбран и направлен к паду, камера базы 300 м — BUS",
                               fmt::join(g.crew, ", ")));
    g.h_step = 2;
}

void crew_arrives(SaveGate& g, GatePort& port) {
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "хоппер исчез, пока экипаж шёл к паду");
    const auto units = visible_units(port, l->hopper.faction);
    if (!units) return save_fail(port, "Query::VisibleUnits не подтвердил подход экипажа");
    // Counts crew members that are both in the visible list and within 58 m of the hopper. One
    // missing from the list counts as not arrived, so the camera has to keep the pad in view.
    size_t at_pad = 0;
    for (uint32_t id : g.crew) {
        bool here = false;
        for (const auto& u : units->units)
            if (std::get<0>(u) == id && ground_distance_m(save_vec(std::get<1>(u)), l->hopper.normal) < CREW_AT_PAD_M) here = true;
        at_pad += here ? 1 : 0;
    }
    // Tested before the deadline, so arriving on the last tick still counts. The new value is a
    // pause of 15 ticks before boarding.
    if (at_pad == g.crew.size()) {
        g.deadline = sat_add(l->tick, uint64_t{15});
        port.print_err("SAVETEST H1.1: три тессарины физически прибыли к паду — BUS");
        g.h_step = 3;
        return;
    }
    if (l->tick >= g.deadline) save_fail(port, "три выбранные тессарины не дошли к паду за 30 с");
}

void board(SaveGate& g, GatePort& port) {
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "хоппер исчез перед погрузкой");
    if (l->tick < g.deadline) return;
    port.push(cmd::HopperBoard{l->hopper.faction, l->hopper.pad_idx.value_or(0), {}});
    g.deadline = sat_add(l->tick, uint64_t{15});
    port.print_err("SAVETEST H2: HopperBoard подан через BUS");
    g.h_step = 4;
}

void boarded_picture(SaveGate& g, GatePort& port) {
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "хоппер исчез после погрузки");
    // There is no limit of its own for passengers who never board; the 180 s limit of phase 2 ends
    // that wait.
    if (l->hopper.passengers == 0 || l->tick < g.deadline) return;
    if (l->hopper.state != SAVE_PARKED) return save_fail(port, "погрузка неожиданно изменила состояние корабля");
    if (!l->hopper.pad_idx) return save_fail(port, "Query::State не вернул индекс пада у стоящего хоппера");
    // Sent again in each frame until the camera is within 20 m of 300 m, since the step does not
    // advance before the picture is accepted.
    port.push(cmd::SelectBuilding{*l->hopper.pad_idx});
    if (!camera_near(port, 300.0, 20.0)) return;
    if (save_take_picture(g, port, PICTURES[0])) g.h_step = 5;
}

void after_boarded_picture(SaveGate& g, GatePort& port) {
    if (!save_picture_ready(g, port)) return;
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "хоппер исчез после кадра погрузки");
    // Leaves 120 ticks between the finished picture and the launch command.
    g.deadline = sat_add(l->tick, uint64_t{120});
    g.h_step = 6;
}

void launch(SaveGate& g, GatePort& port) {
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "хоппер исчез перед стартом");
    if (l->tick < g.deadline) return;
    const DVec3 p = save_dvec(l->hopper.normal);
    // Steps east along the tangent plane at the hopper's position, then normalises back onto the
    // unit sphere. The resulting angle is the arctangent of the step, so it falls slightly short:
    // a step of 0.1 gives about 0.0997 rad.
    const DVec3 target = glm::normalize(p + LAUNCH_ANGLE * tangent_basis(p).east);
    port.push(cmd::HopperLaunch{l->hopper.faction, target});
    port.push(cmd::CameraSetAltitude{10000.0});
    g.deadline = sat_add(l->tick, uint64_t{30});
    port.print_err("SAVETEST H3: HopperLaunch на 200 км и камера 10 км — BUS");
    g.h_step = 7;
}

void follow(SaveGate& g, GatePort& port) {
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "Query::State потерял хоппер в полёте");
    const HopperProbe& h = l->hopper;
    // All conditions must hold in the same frame: the pause is over, more than one second of
    // flight remains, someone is aboard and the state is automatic flight. The negated comparison
    // also keeps waiting if the ETA is NaN.
    if (l->tick < g.deadline || !(h.eta_s > 1.0f) || h.passengers == 0 || h.state != SAVE_AUTO_FLIGHT) return;
    // The hopper has moved since the launch, so the camera is aimed at its present position and
    // gets 30 ticks before the picture.
    port.push(cmd::CameraFocus{save_dvec(h.normal)});
    g.deadline = sat_add(l->tick, uint64_t{30});
    g.h_step = 8;
}

void save_flight_picture(SaveGate& g, GatePort& port) {
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "хоппер исчез перед кадром дуги");
    // Accepts altitudes strictly between 9250 and 10750 m, so the picture is not taken while the
    // camera is still climbing from 300 m.
    if (l->tick < g.deadline || !camera_near(port, 10000.0, 750.0)) return;
    if (!save_take_picture(g, port, PICTURES[1])) return;
    // A first reference for the comparison after loading; phase 5 replaces it when the state at
    // the save holds a hopper.
    g.saved_hopper = l->hopper;
    g.h_step = 9;
}

void flight_proven(SaveGate& g, GatePort& port) {
    if (!save_picture_ready(g, port)) return;
    g.h_step = HOPPER_DONE;
    port.print_err("SAVETEST H4: погрузка и полёт подтверждены BUS-кадрами");
}

// One hopper step before the save; true when they are all done.
bool prepare_flight(SaveGate& g, GatePort& port) {
    switch (g.h_step) {
        case 0: colony_ready(g, port); break;
        case 1: send_crew(g, port); break;
        case 2: crew_arrives(g, port); break;
        case 3: board(g, port); break;
        case 4: boarded_picture(g, port); break;
        case 5: after_boarded_picture(g, port); break;
        case 6: launch(g, port); break;
        case 7: follow(g, port); break;
        case 8: save_flight_picture(g, port); break;
        case 9: flight_proven(g, port); break;
        default: break;
    }
    // Read after the step has run, so the frame that proves the flight also lets phase 2 move on.
    return g.h_step >= HOPPER_DONE;
}

// First step after the load. It compares the loaded hopper with the saved one, then sets up the
// camera and the selection for the last picture.
void restored_flight_found(SaveGate& g, GatePort& port) {
    const auto state = state_of(port);
    if (!state) return save_fail(port, "после загрузки Query::State не видит мир");
    const auto tick = unsigned_of(field(*state, "tick"));
    if (!tick) return save_fail(port, "после загрузки Query::State не вернул tick");
    const auto loaded = HopperProbe::from_state(*state);
    if (!loaded) return save_fail(port, "после загрузки Query::State не видит хоппер");
    if (!g.saved_hopper) return save_fail(port, "потеряна контрольная точка полёта");
    // A mismatch is not a failure yet: the step stays at 10 and the comparison is repeated with
    // the next state until the 30 s of phase 9 run out.
    if (!continues_flight(*g.saved_hopper, *loaded)) return;
    port.push(cmd::CameraFocus{save_dvec(loaded->normal)});
    port.push(cmd::CameraSetAltitude{10000.0});
    // The pad is looked up in the loaded state; the index used before the save is not carried
    // over.
    const auto pad = find_building_idx(*state);
    if (!pad) return save_fail(port, "после загрузки Query::State не видит пад");
    port.push(cmd::SelectBuilding{*pad});
    g.deadline = sat_add(*tick, uint64_t{120});
    port.print_err(fmt::format("SAVETEST H5: TSAVE002 восстановил полёт: пассажиров {}, топливо {:.1f}, ETA {:.1f} с",
                               loaded->passengers, loaded->fuel_kg, loaded->eta_s));
    g.h_step = 11;
}

void loaded_flight_picture(SaveGate& g, GatePort& port) {
    const auto l = look_hopper(port);
    if (!l) return save_fail(port, "хоппер исчез при наведении после загрузки");
    if (l->tick < g.deadline || !camera_near(port, 10000.0, 750.0)) return;
    if (save_take_picture(g, port, PICTURES[2])) g.h_step = 12;
}

// The outer machine. Each call handles one phase, and a phase that pushes a button leaves it to
// the next one to see the effect, so no phase relies on its own command having been carried out
// already.
void run_phase(SaveGate& g, GatePort& port, const SaveTestView& view) {
    const bool playing = port.screen().playing;
    switch (g.step) {
        case 0:
            // A slot file from an earlier run goes first, so that phase 6 waits for one written by
            // this run.
            if (view.slot_file) (void)remove_file(*view.slot_file);
            port.push(cmd::UiPress{UiButton::MenuPlay});
            port.print_err("SAVETEST 1: Play через шину");
            return phase(g, 1);
        case 1:
            if (playing) {
                port.print_err("SAVETEST: игра запущена (фаза Playing)");
                return phase(g, 2);
            }
            if (g.elapsed > 60.0f) save_end_with(port, "SAVETEST_RESULT FAIL: игра не запустилась за 60 с", EXIT_FAIL);
            return;
        case 2:
            // The limit covers the entire flight preparation, including steps without a deadline
            // of their own, and is tested before any further step runs.
            if (g.elapsed > 180.0f)
                return save_end_with(port, "SAVETEST_RESULT FAIL: полная колония и хоппер не подготовлены к сейву за 180 с",
                                EXIT_FAIL);
            if (g.elapsed <= 1.0f) return;
            if (prepare_flight(g, port)) phase(g, 3);
            return;
        case 3:
            port.push(cmd::UiPress{UiButton::MenuOpen});
            port.print_err("SAVETEST 2: игровое меню через шину (автопауза одиночной)");
            return phase(g, 4);
        case 4:
            // Leaving the playing state is the sign that the menu from phase 3 is open; the save
            // screen is requested only then.
            if (!playing) {
                port.push(cmd::UiPress{UiButton::SaveMenuOpen});
                return phase(g, 5);
            }
            if (g.elapsed > 5.0f) save_end_with(port, "SAVETEST_RESULT FAIL: игровое меню не открылось", EXIT_FAIL);
            return;
        case 5: {
            if (view.screen != SaveScreen::Save) {
                if (g.elapsed > 5.0f) save_end_with(port, "SAVETEST_RESULT FAIL: экран СОХРАНИТЬ не открылся", EXIT_FAIL);
                return;
            }
            const auto state = state_of(port);
            const auto now = state ? tick_alive_of(*state) : std::nullopt;
            if (!now) return save_end_with(port, "SAVETEST_RESULT FAIL: Query::State не дал тик/живых перед сейвом", EXIT_FAIL);
            // Noted before the slot button is pressed. Phase 6 tests the file against this tick,
            // and phase 9 compares the living count.
            g.saved_tick = now->first;
            g.saved_alive = now->second;
            // The menu has paused the world, so this hopper is the one the save writes. The
            // flight picture's hopper is frames older, and slow frames let it fly on for
            // kilometres before the pause.
            if (auto hopper = HopperProbe::from_state(*state)) g.saved_hopper = *hopper;
            port.push(cmd::UiPress{UiButton::save_load_slot(SAVETEST_SLOT)});
            // The slot constant counts from zero, while the printed number counts from one.
            port.print_err(fmt::format("SAVETEST 3: СОХРАНИТЬ в слот {} через шину (тик {}, живых {})", SAVETEST_SLOT + 1,
                                       g.saved_tick, g.saved_alive));
            return phase(g, 6);
        }
        case 6:
            if (view.slot && sat_add(view.slot->tick, SLOT_TICK_SLACK) >= g.saved_tick) {
                port.print_err(fmt::format("SAVETEST 4: файл слота записан («{}», тик {})", view.slot->name, view.slot->tick));
                // From here on the slot's own tick is the reference. If 5000 was noted and the
                // slot says 4990, the loaded world must report a tick from 4990 up to 7989.
                g.saved_tick = view.slot->tick;
                return phase(g, 7);
            }
            if (g.elapsed > 10.0f) save_end_with(port, "SAVETEST_RESULT FAIL: файл слота не записан за 10 с", EXIT_FAIL);
            return;
        case 7:
            port.push(cmd::UiPress{UiButton::LoadMenuOpen});
            port.print_err("SAVETEST 5: экран ЗАГРУЗИТЬ через шину");
            return phase(g, 8);
        case 8:
            if (view.screen == SaveScreen::Load) {
                port.push(cmd::UiPress{UiButton::save_load_slot(SAVETEST_SLOT)});
                port.print_err(fmt::format("SAVETEST 6: ЗАГРУЗИТЬ слот {} через шину (мир пересоздаётся из сейва)",
                                           SAVETEST_SLOT + 1));
                return phase(g, 9);
            }
            if (g.elapsed > 5.0f) save_end_with(port, "SAVETEST_RESULT FAIL: экран ЗАГРУЗИТЬ не открылся", EXIT_FAIL);
            return;
        case 9: {
            // While the game is not playing there is no reading, so the phase just waits and the
            // time limit below still applies.
            const auto now = playing ? query_tick_alive(port) : std::nullopt;
            if (now) {
                const auto [tick, alive] = *now;
                // This call also advances the steps after the load, so it has to run in each frame
                // with a reading, whatever the tick and living count say.
                const bool restored = check_restored_flight(g, port);
                // Subtracting the smaller from the larger keeps the unsigned difference from
                // wrapping. With 52 alive at the save, 50 to 54 are accepted.
                const uint64_t apart = alive > g.saved_alive ? alive - g.saved_alive : g.saved_alive - alive;
                if (restored && alive > 0 && g.saved_tick <= tick && tick < sat_add(g.saved_tick, CONTINUATION_TICKS) &&
                    apart <= 2)
                    return save_end_with(port,
                                    fmt::format("SAVETEST_RESULT OK: TSAVE002 продолжил мир и полёт с тика {} (сейчас {}), "
                                                "живых {} (при сейве {}), BUS_ONLY=1",
                                                g.saved_tick, tick, alive, g.saved_alive),
                                    EXIT_OK);
            }
            // Reached also when the restored flight or its picture is still unfinished, so the 30
            // s bound those steps too. Without a reading the line prints zeros.
            if (g.elapsed > 30.0f) {
                const auto [tick, alive] = now.value_or(std::pair<uint64_t, uint64_t>{0, 0});
                save_end_with(port,
                         fmt::format("SAVETEST_RESULT FAIL: мир не продолжился (тик {} вместо ≥{}, живых {} вместо {})", tick,
                                     g.saved_tick, alive, g.saved_alive),
                         EXIT_FAIL);
            }
            return;
        }
        default: return;
    }
}

}  // namespace

// Returns the tick and the living units of both sides added together, 40 and 12 giving 52. One
// missing field makes the whole answer empty, so a partial sum is never compared.
std::optional<std::pair<uint64_t, uint64_t>> tick_alive_of(const Json& state) {
    if (!state.is_object()) return std::nullopt;
    const auto tick = unsigned_of(field(state, "tick"));
    const auto player = unsigned_of(field(state, "alive_player"));
    const auto enemy = unsigned_of(field(state, "alive_enemy"));
    if (!tick || !player || !enemy) return std::nullopt;
    return std::pair{*tick, *player + *enemy};
}

std::optional<std::pair<uint64_t, uint64_t>> query_tick_alive(GatePort& port) {
    const auto state = state_of(port);
    return state ? tick_alive_of(*state) : std::nullopt;
}

void fail_colony_gate(GatePort& port, std::string_view message) {
    save_fail(port, fmt::format("повторный гейт колонии: {}", message));
}

// Allows for time passing around the save. With 300 s left at the save, the loaded ETA may be from
// 240 to 302 s; the position may differ by 20 km and the fuel by 0.5 kg, but the passenger count
// must be equal. A NaN in these figures makes the answer false.
bool continues_flight(const HopperProbe& saved, const HopperProbe& loaded) {
    return loaded.eta_s <= saved.eta_s + 2.0f && loaded.state == SAVE_AUTO_FLIGHT && loaded.passengers == saved.passengers &&
           ground_distance_m(saved.normal, loaded.normal) <= 20000.0 &&
           std::abs(static_cast<double>(loaded.fuel_kg) - static_cast<double>(saved.fuel_kg)) <= 0.5 &&
           saved.eta_s <= loaded.eta_s + 60.0f;
}

// Returns true once the flight is recognised and its picture is written, and stays true at step
// 13, so the other conditions of phase 9 may be met later. A disabled gate has nothing to prove
// and answers true at once.
bool check_restored_flight(SaveGate& g, GatePort& port) {
    if (!g.enabled) return true;
    switch (g.h_step) {
        case HOPPER_DONE: restored_flight_found(g, port); return false;
        case 11: loaded_flight_picture(g, port); return false;
        case 12:
            if (!save_picture_ready(g, port)) return false;
            g.h_step = 13;
            return true;
        case 13: return true;
        default: return false;
    }
}

void save_test_step(SaveGate& g, GatePort& port, const SaveTestView& view) {
    // A disabled gate pushes no commands and asks nothing of the port.
    if (!g.enabled) return;
    run_phase(g, port, view);
}

}  // namespace vesk::demo_gates
