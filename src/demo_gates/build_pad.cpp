/*
 * Raises a landing pad through bus commands and HUD buttons and checks each result by querying the
 * game, one phase per frame. Phases 0 to 3 confirm the starting colony, top up the price and
 * photograph the catalogue; 4 to 8 raise the camera and try places around the fuel plant until one
 * is valid; 9 to 12 wait for the finished pad, check it and photograph it. The gate record carries
 * positions, the candidate counter, wait_until (the earliest tick for a paced phase) and
 * give_up_at (the tick at which waiting becomes failure) between frames. Each phase that waits
 * relies on a deadline set by itself or by an earlier one.
 */
#include "demo_gates/build_pad.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "core/numeric.h"
#include "demo_gates/colony_checks.h"
#include "demo_gates/gate_files.h"
#include "geo/sphere.h"
#include "menu/catalogue_rows.h"
#include "simulation/sort_orders.h"

namespace vesk::demo_gates {
namespace {

constexpr double BUILD_PAD_R = PLANET_RADIUS_M;
// Normalised device coordinates run from -1 to 1, so these keep candidates within the central 82%
// of the width and 72% of the height, away from the screen edges.
constexpr double NDC_LIMIT_X = 0.82;
constexpr double NDC_LIMIT_Y = 0.72;
// One tolerance serves both for putting cards into the same row and for comparing their sizes.
constexpr double GRID_SLACK_PX = 2.0;
// The candidate rings stay below this: the 240th candidate lies 90 m from the plant.
constexpr double PLANT_REACH_M = 100.0;

// Indexed by phase, so a new phase needs its message at the same position; the array's size is
// also the bound that stops build_pad_step after phase 12.
constexpr std::array<std::string_view, 13> STATE_MISSING = {
    "Query::State не видит тестовую колонию",
    "Query::State потерял полную колонию",
    "Query::State не ответил перед кадром каталога",
    "Query::State пропал после кадра каталога",
    "Query::State пропал перед поиском площадки",
    "Query::State пропал при подъёме камеры размещения",
    "Query::State не ответил перед выбором пада",
    "Query::State пропал при поиске площадки",
    "Query::State пропал при проверке призрака",
    "Query::State потерял строящийся пад",
    "Query::State пропал перед финальным ракурсом",
    "Query::State пропал перед кадром готового пада",
    "Query::State пропал после финального кадра",
};

// The files a run leaves behind; a name changed where the pictures or the result are written must
// change here too.
constexpr std::array<std::string_view, 5> OLD_FILES = {
    "01_build_catalog.png", "01_build_catalog.png.json", "02_landing_pad_built.png",
    "02_landing_pad_built.png.json", "buildpad_result.txt",
};

DVec3 build_pad_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }
Vec3 build_pad_arr(const DVec3& v) { return {v.x, v.y, v.z}; }

uint64_t later(uint64_t tick, uint64_t n) { return sat_add(tick, n); }

// A number with its sign always shown, as the progress lines print balances.
std::string signed_text(double v) { return fmt::format("{}{}", v >= 0.0 ? "+" : "", shortest(v)); }
std::string signed_text(float v) { return fmt::format("{}{}", v >= 0.0f ? "+" : "", shortest(v)); }

// A real number in list form: integral values keep their ".0".
std::string list_number(double v) {
    std::string s = shortest(v);
    // The finite test keeps nan and inf from turning into nan.0 and inf.0.
    if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
    return s;
}

// Joins the items as [a, b], with `one` turning each into text; an empty list gives [].
template <class T, class F>
std::string list_text(const std::vector<T>& items, F&& one) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += one(items[i]);
    }
    return out + "]";
}

std::string quoted(std::string_view s) { return fmt::format("\"{}\"", s); }

// A pixel key of a card: the number, or −1 when missing or not a number.
double card_key(const Json& card, std::string_view key) { return number_of(field(card, key)).value_or(-1.0); }

// How many of the gate's cards each catalogue row holds in the window, read from the layout the
// HUD draws the catalogue by: the HUD fills its rows in kind order, and the gate's ids are the
// first kinds.
std::vector<size_t> expected_row_counts(const PlatformInfo& window) {
    const menu::CatalogueCards cards = menu::catalogue_layout(static_cast<float>(window.width),
                                                              static_cast<float>(window.height), window.ui_scale())
                                           .cards;
    std::vector<size_t> counts;
    for (size_t kind = 0; kind < CATALOGUE_IDS.size(); ++kind) {
        const auto row = static_cast<size_t>(cards.row_of(static_cast<int>(kind)));
        // Rows grow on demand: if eight kinds fell on rows 0,0,0,1,1,1,2,2, the counts would be 3,
        // 3, 2.
        if (counts.size() <= row) counts.resize(row + 1, 0);
        ++counts[row];
    }
    return counts;
}

// A card's corners in UiList pixels; an unreadable key arrives as -1 from card_key.
struct Rect {
    double x0, y0, x1, y1;
};

// Only reports the end to the port. It does not leave the phase, so each caller has to return
// right after it.
void build_pad_fail(GatePort& port, std::string_view message) { port.end(failure_end(FailingGate::BuildPad, message)); }

// Takes effect on the next frame, because build_pad_step reads the phase once and dispatches once.
void go(BuildPadGate& g, uint32_t phase) { g.step = phase; }

// Pushes in list order and then runs the bus once, instead of leaving the batch queued until
// something else runs it.
void push_all(GatePort& port, std::initializer_list<Command> commands) {
    for (const Command& c : commands) port.push(c, CommandOrigin::system());
    port.run_bus();
}

// The description must be there as well; a picture without its .json still counts as unfinished.
bool shot_on_disk(GatePort& port, const std::string& path) {
    return port.file_exists(path) && port.file_exists(path + ".json");
}

// Narrows to float because the pad prices are compared as floats; a missing or non-numeric key
// gives nullopt, which the catalogue phase treats as not ready.
std::optional<float> state_f32(const Json& st, std::string_view key) {
    if (auto v = number_of(field(st, key))) return static_cast<float>(*v);
    return std::nullopt;
}

// A missing key or a non-boolean value reads as false, so an absent "powered" counts as an
// unpowered pad.
bool is_true(const Json& entry, std::string_view key) {
    const Json* v = field(entry, key);
    return v && v->is_boolean() && v->get<bool>();
}

// Phase 0: the seeded colony of eight buildings, then the folder, the price and the memory.
void colony_phase(BuildPadGate& g, GatePort& port, const Json& st, uint64_t tick) {
    // Zero means the deadline is not set yet, so it is fixed on the first frame only. 3600 ticks
    // for the 120 s named in the message make 30 ticks a second.
    if (g.give_up_at == 0) g.give_up_at = later(tick, 3600);
    const auto outcome = check_buildpad_colony(st);
    // NotYet keeps the phase polling until the deadline, while Failed below ends the gate at once
    // because waiting would not help.
    if (std::holds_alternative<NotYet>(outcome)) {
        if (tick >= g.give_up_at) build_pad_fail(port, "за 120 с не построены 8 зданий-предпосылок и 40 тессарин");
        return;
    }
    if (const auto* f = std::get_if<Failed>(&outcome)) return build_pad_fail(port, "инфраструктурный гейт: " + f->message);
    const PadColonyReport& r = std::get<PadColonyReport>(outcome);
    if (auto made = make_folder(g.dir); !made)
        return build_pad_fail(port, fmt::format("не создана папка кадров: {}", made.error().to_string()));
    const auto grant = pad_price_top_up(r.metal, r.regolith);
    if (grant) push_all(port, {*grant});
    // shot_on_disk only asks whether files exist, so pictures left by an earlier run would pass
    // for the new ones before they were written.
    for (std::string_view name : OLD_FILES) (void)remove_file(std::filesystem::path(g.dir) / name);
    g.hq_normal = r.hq_normal;
    g.plant_normal = r.plant_normal;
    g.wait_until = later(tick, 45);
    // Phase 1 sets no deadline, so these 900 ticks (30 s) also cover the wait in phase 2 for the
    // camera and the granted resources.
    g.give_up_at = later(tick, 900);
    go(g, 1);
    port.print_err(fmt::format(
        "BUILDPAD 0: 8 зданий без пада подтверждены через BUS — {} тессарин, энергия {}, вода {:.1f}, запас {}М/{}Р, "
        "дозачислено {}М/{}Р",
        r.alive_own, signed_text(r.power_balance), r.water, shortest(r.metal), shortest(r.regolith),
        shortest(grant ? grant->metal : 0.0f), shortest(grant ? grant->regolith : 0.0f)));
}

void open_catalogue_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    if (!g.hq_normal) return build_pad_fail(port, "не сохранена позиция штаба");
    // The panel button is a toggle, so this press opens the catalogue only from the closed state;
    // phase 10 presses it again to close it.
    push_all(port, {cmd::ClearSelection{}, cmd::SelectBuilding{std::nullopt}, cmd::UiPress{UiButton::StatusBubblesToggle},
                    cmd::CameraFocus{build_pad_dvec(*g.hq_normal)}, cmd::CameraSetAltitude{300.0},
                    cmd::UiPress{UiButton::BuildPanelToggle}});
    g.wait_until = later(tick, 45);
    // Counts the press just made, so the repeats in catalogue_phase are numbered from 2.
    g.panel_retries = 1;
    go(g, 2);
    port.print_err("BUILDPAD 1: каталог открыт, камера базы 300 м и реплики скрыты — BUS");
}

void catalogue_phase(BuildPadGate& g, GatePort& port, const Json& st, uint64_t tick) {
    const auto cam = camera_of(port);
    if (!cam) return build_pad_fail(port, "Query::CameraPose вернул неверный ответ");
    // Altitude is polled until it lies between 292 and 308 m, so that the picture is not taken
    // while the camera is still travelling.
    if (std::fabs(cam->altitude_m - 300.0) > 8.0) {
        if (tick >= g.give_up_at) build_pad_fail(port, "камера не установилась на 300 м перед кадром каталога");
        return;
    }
    const auto metal = state_f32(st, "metal");
    const auto regolith = state_f32(st, "regolith");
    // The grant pushed in phase 0 is confirmed here from the simulation's own balance. The 0.01
    // allows for float rounding, which could leave a topped-up amount just below the price.
    if (!metal || !regolith || *metal + 0.01f < PAD_PRICE_METAL || *regolith + 0.01f < PAD_PRICE_REGOLITH) {
        if (tick >= g.give_up_at) build_pad_fail(port, "BUS-дозачисление цены пада не дошло до SIM");
        return;
    }
    const auto list = ui_list_of(port);
    if (!list || !list->is_array()) return build_pad_fail(port, "Query::UiList не вернул массив кнопок");
    std::vector<Json> cards;
    std::vector<std::string> visible;
    for (const Json& e : *list) {
        const Json* id = field(e, "id");
        if (!id || !id->is_string()) continue;
        const std::string& name = id->get_ref<const std::string&>();
        // Keeps every named control, not only the cards, so that the failure message can show what
        // the HUD offered instead.
        visible.push_back(name);
        if (std::find(CATALOGUE_IDS.begin(), CATALOGUE_IDS.end(), name) != CATALOGUE_IDS.end()) cards.push_back(e);
    }
    // Presses again only when no card at all is listed, since toggling a partly listed catalogue
    // would close it. The counter goes from 1 to 3, which allows two repeats; after that the empty
    // list fails the completeness check below.
    if (cards.empty() && g.panel_retries <= 2) {
        push_all(port, {cmd::UiPress{UiButton::BuildPanelToggle}});
        g.panel_retries += 1;
        // Gives the press six ticks to show in UiList; looking again sooner could toggle the panel
        // back.
        g.wait_until = later(tick, 6);
        port.print_err(fmt::format("BUILDPAD: UiList ещё не показывает карточки, повтор UiPress(BuildPanelToggle) #{}/3",
                                   g.panel_retries));
        return;
    }
    // The size alone would let a duplicate hide a missing card, so each id must also occur exactly
    // once.
    bool each_once = cards.size() == CATALOGUE_IDS.size();
    for (std::string_view id : CATALOGUE_IDS)
        each_once = each_once && std::count_if(cards.begin(), cards.end(), [&](const Json& c) {
                                     // Only entries with a string id were put into cards, which
                                     // the const operator[] and get_ref both rely on.
                                     return c["id"].get_ref<const std::string&>() == id;
                                 }) == 1;
    if (!each_once) {
        const std::vector<std::string_view> ids(CATALOGUE_IDS.begin(), CATALOGUE_IDS.end());
        return build_pad_fail(port, fmt::format("в UiList нет полного уникального каталога: ожидали {}, видны {}",
                                      list_text(ids, quoted), list_text(visible, quoted)));
    }
    const PlatformInfo& window = port.screen().platform;
    const auto grid = check_catalogue_grid(cards, window);
    // The variant holds a refusal text or the catalogue's width in pixels, so past this check the
    // double is present.
    if (const auto* m = std::get_if<std::string>(&grid)) return build_pad_fail(port, *m);
    g.catalogue_width = std::get<double>(grid);
    // Kept together with the width for the result line that success_phase writes many phases
    // later.
    g.catalogue_rows = expected_row_counts(window);
    const std::string path = (std::filesystem::path(g.dir) / "01_build_catalog.png").string();
    if (!screenshot(port, path)) return build_pad_fail(port, "Query::Screenshot не принял событийный кадр");
    g.pending_shot = path;
    g.give_up_at = later(tick, 300);
    go(g, 3);
    port.print_err(fmt::format("BUILDPAD 2: UiList=8, сетка {}, ширина {}px, CameraPose=({:.3f},{:.3f},{}м); запрошен кадр каталога",
                               catalogue_grid_text(window), shortest(g.catalogue_width), cam->lon, cam->lat, shortest(cam->altitude_m)));
}

// True once the pending picture and its description are on disk; fails the gate at the
// tick deadline.
bool picture_written(BuildPadGate& g, GatePort& port, uint64_t tick, std::string_view late_message) {
    // Files are tested before the deadline, so a picture that lands on the last tick still counts.
    // Clearing pending_shot uses the request up: true comes once for each picture.
    if (g.pending_shot && shot_on_disk(port, *g.pending_shot)) {
        g.pending_shot.reset();
        return true;
    }
    if (tick >= g.give_up_at) build_pad_fail(port, late_message);
    return false;
}

void raise_camera_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    push_all(port, {cmd::CameraSetAltitude{650.0}});
    g.wait_until = later(tick, 45);
    g.give_up_at = later(tick, 300);
    go(g, 5);
}

void camera_up_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    const auto cam = camera_of(port);
    if (!cam) return build_pad_fail(port, "Query::CameraPose не подтвердил камеру размещения");
    // Only a floor is checked: 650 m was asked for and 600 m is enough, so the search may begin
    // while the camera is still climbing.
    if (cam->altitude_m < 600.0) {
        if (tick >= g.give_up_at) build_pad_fail(port, "камера не поднялась до обзорной высоты размещения");
        return;
    }
    go(g, 6);
    port.print_err(fmt::format("BUILDPAD 3: CameraPose={} м — кольцо площадок видно, поиск остаётся экранным BUS-путём",
                               shortest(cam->altitude_m)));
}

void press_pad_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    push_all(port, {cmd::UiPress{UiButton::BuildLandingPad}});
    // Phase 7 is paced, so the first BuildMove goes out at least three ticks after the button
    // press.
    g.wait_until = later(tick, 3);
    go(g, 7);
    port.print_err("BUILDPAD 4: нажата реальная кнопка UiPress(BuildLandingPad) — BUS");
}

void find_candidate_phase(BuildPadGate& g, GatePort& port, const PadScreen& screen, uint64_t tick) {
    if (!g.plant_normal) return build_pad_fail(port, "нет позиции FuelPlant для размещения пада");
    // Checked up front because candidate_on_screen would otherwise take the height as 0 and
    // project a point off the real ground.
    if (!screen.height_at) return build_pad_fail(port, "рельеф не загружен");
    // Candidates outside the view are passed over within the same frame; the loop leaves only with
    // a visible one or when the supply is used up.
    for (;;) {
        if (g.candidate >= PAD_CANDIDATES) return build_pad_fail(port, "за 240 BUS-кандидатов не найдено видимое место для пада");
        // The counter lives in the gate record and moves on before the test, so a refused place is
        // not tried twice. k counts from 0, while the progress lines show the advanced counter,
        // from 1.
        const uint64_t k = g.candidate++;
        if (const auto ndc = candidate_on_screen(pad_candidate(*g.plant_normal, k), screen)) {
            push_all(port, {cmd::BuildMove{*ndc}});
            // Lets the moved ghost settle for two ticks before phase 8 asks whether its place is
            // valid.
            g.wait_until = later(tick, 2);
            go(g, 8);
            return;
        }
    }
}

void validate_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    const Reply r = port.query(query::PlacementValid{});
    const auto* placement = std::get_if<reply::Placement>(&r);
    if (!placement) return build_pad_fail(port, "Query::PlacementValid вернул неверный ответ");
    if (placement->valid) {
        push_all(port, {cmd::BuildConfirm{}});
        // 2400 ticks are the 80 s that the construction failure message names.
        g.give_up_at = later(tick, 2400);
        go(g, 9);
        port.print_err(
            fmt::format("BUILDPAD 5: Query::PlacementValid=true → BuildConfirm через BUS (кандидат #{})", g.candidate));
        return;
    }
    // Reports a refusal only at every 24th candidate, the last one of a ring, to keep the log
    // short.
    if (g.candidate % 24 == 0)
        port.print_err(fmt::format("BUILDPAD: кандидат #{} отклонён: {}", g.candidate, placement->message));
    // wait_until has already passed, so the next candidate is tried on the following frame.
    go(g, 7);
}

void pad_ready_phase(BuildPadGate& g, GatePort& port, const Json& st, uint64_t tick) {
    const Json* own = field(st, "own_buildings");
    const Json* pad = (own && own->is_array()) ? find_landing_pad_entry(own->get_ref<const Json::array_t&>()) : nullptr;
    // The pad may appear some ticks after the confirmation, so its absence is a failure only at
    // the deadline.
    if (!pad) {
        if (tick >= g.give_up_at) build_pad_fail(port, "BuildConfirm не создал LandingPad");
        return;
    }
    const auto idx = unsigned_of(field(*pad, "idx"));
    if (!idx) return build_pad_fail(port, "новый пад без BUS-индекса");
    const Json* normal_json = field(*pad, "normal");
    const auto normal = normal_json ? json_unit_vector(*normal_json) : std::nullopt;
    if (!normal) return build_pad_fail(port, "новый пад без нормали");
    // Saved before the pad is operational and refreshed on each poll; the hopper check below and
    // the closing phases use these values.
    g.pad_idx = idx;
    g.pad_normal = normal;
    if (!is_true(*pad, "operational")) {
        if (tick >= g.give_up_at) build_pad_fail(port, "пад не достроился за 80 с");
        return;
    }
    const bool powered = is_true(*pad, "powered");
    const bool enabled = is_true(*pad, "enabled");
    const double balance = number_of(field(st, "power_balance")).value_or(-1.0);
    // Once the pad is operational these are not waited for. The negated comparison refuses a zero
    // balance, NaN, and the -1 that stands for an unreadable one.
    if (!powered || !enabled || !(balance > 0.0))
        return build_pad_fail(port, fmt::format("готовый пад красный: powered={}, enabled={}, balance={}", powered, enabled,
                                      shortest(balance)));
    if (!g.plant_normal) return build_pad_fail(port, "потеряна позиция FuelPlant");
    const double reach = ground_distance_m(*normal, *g.plant_normal);
    if (reach > PLANT_REACH_M) return build_pad_fail(port, fmt::format("готовый пад вне радиуса FuelPlant: {:.1f} м", reach));
    const auto hopper = HopperProbe::from_state(st);
    // The hopper can arrive after the pad is finished, so it gets the rest of the same deadline.
    if (!hopper) {
        if (tick >= g.give_up_at) build_pad_fail(port, "на готовый пад не прибыл хоппер");
        return;
    }
    // A hopper that is present but tied to another pad, to none, or in a state other than 0 ends
    // the gate without further waiting.
    if (hopper->pad_idx != g.pad_idx || hopper->state != 0)
        return build_pad_fail(port, fmt::format("хоппер не привязан к готовому паду: pad={}, state={}",
                                      hopper->pad_idx ? fmt::format("Some({})", *hopper->pad_idx) : "None",
                                      hopper->state));
    // Asks the world a second time, by position within 24 m, so that the result does not rest on
    // the State list alone.
    const Reply near = port.query(query::BuildingNear{build_pad_dvec(*normal), 24.0});
    const auto* b = std::get_if<reply::Building>(&near);
    // Built before the checks because three different failures below share it.
    const std::string unconfirmed = fmt::format("Query::BuildingNear не подтвердил готовый LandingPad: {}", debug_text(near));
    if (!b) return build_pad_fail(port, unconfirmed);
    // An absent or unfinished answer may only lag behind State, so it is retried; a building of
    // another kind is refused at once.
    if (!b->present || !b->operational) {
        if (tick >= g.give_up_at) build_pad_fail(port, unconfirmed);
        return;
    }
    if (b->kind != "Посадочный пад") return build_pad_fail(port, unconfirmed);
    g.wait_until = later(tick, 3);
    // Phase 10 sets no deadline of its own, so this one also bounds the camera wait in phase 11.
    g.give_up_at = later(tick, 900);
    go(g, 10);
    port.print_err(fmt::format("BUILDPAD 6: пад #{} готов и запитан, FuelPlant {:.1f} м, хоппер на месте, энергобаланс {} — BUS",
                               *idx, reach, signed_text(balance)));
}

void final_view_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    if (!g.pad_idx) return build_pad_fail(port, "нет индекса готового пада");
    if (!g.pad_normal) return build_pad_fail(port, "нет позиции готового пада");
    // Closes the catalogue opened in phase 1, so that it does not cover the selected pad in the
    // final picture.
    push_all(port, {cmd::UiPress{UiButton::BuildPanelToggle}, cmd::SelectBuilding{g.pad_idx},
                    cmd::CameraFocus{build_pad_dvec(*g.pad_normal)}, cmd::CameraSetAltitude{120.0}});
    g.wait_until = later(tick, 45);
    go(g, 11);
    port.print_err("BUILDPAD 7: каталог закрыт, новый пад выбран, камера 120 м — BUS");
}

void pad_picture_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    const auto cam = camera_of(port);
    if (!cam) return build_pad_fail(port, "Query::CameraPose не подтвердил финальный ракурс");
    // The tolerance is 6 m here, so anything from 114 to 126 m is accepted.
    if (std::fabs(cam->altitude_m - 120.0) > 6.0) {
        if (tick >= g.give_up_at) build_pad_fail(port, "камера не установилась на 120 м у нового пада");
        return;
    }
    const std::string path = (std::filesystem::path(g.dir) / "02_landing_pad_built.png").string();
    if (!screenshot(port, path)) return build_pad_fail(port, "Query::Screenshot не принял событийный кадр");
    g.pending_shot = path;
    g.give_up_at = later(tick, 300);
    go(g, 12);
    port.print_err(fmt::format("BUILDPAD 8: CameraPose=({:.3f},{:.3f},{}м), запрошен кадр готового пада", cam->lon,
                               cam->lat, shortest(cam->altitude_m)));
}

void success_phase(BuildPadGate& g, GatePort& port, uint64_t tick) {
    // False means either still waiting or already failed; both leave nothing more to do this
    // frame.
    if (!picture_written(g, port, tick, "кадр готового пада и его метаданные не записались")) return;
    const std::vector<size_t>& rows = g.catalogue_rows;
    GateEnd end;
    // The fixed fields can be literals because earlier phases end the gate unless they hold: phase
    // 9, for instance, checks OPERATIONAL, POWERED and the plant radius. COLS is the fullest row,
    // so rows of 3, 3 and 2 give ROWS=3 COLS=3.
    end.line = fmt::format(
        "BUILDPAD_RESULT OK: UI_IDS=8 ROWS={} COLS={} WIDTH_PX={} INITIAL_PAD=0 LANDING_PAD_BUILT=1 OPERATIONAL=1 "
        "POWERED=1 FUELPLANT_RADIUS_OK=1 CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1",
        rows.size(), rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end()), shortest(g.catalogue_width));
    end.stream = ResultStream::StdErr;
    end.folder = g.dir;
    end.file = "buildpad_result.txt";
    end.code = EXIT_OK;
    port.end(end);
}

}  // namespace

// Grants only the shortfall and never takes a surplus away: 30 metal short with regolith to spare
// gives 30 and 0. With both prices covered there is no command at all.
std::optional<cmd::GrantResources> pad_price_top_up(float metal, float regolith) {
    const float dm = std::max(PAD_PRICE_METAL - metal, 0.0f);
    const float dr = std::max(PAD_PRICE_REGOLITH - regolith, 0.0f);
    if (!(dm > 0.0f) && !(dr > 0.0f)) return std::nullopt;
    return cmd::GrantResources{0, dm, dr, 0.0f};
}

// Writes the expected rows from first to last, for example 3+3+2 for counts of 3, 3 and 2.
std::string catalogue_grid_text(const PlatformInfo& window) {
    const std::vector<size_t> counts = expected_row_counts(window);
    std::string out;
    for (size_t n : counts) {
        if (!out.empty()) out += '+';
        out += std::to_string(n);
    }
    return out;
}

// Compares the cards with the HUD's own layout, then checks equal sizes, overlaps and total width,
// and returns the first fault as text or else the width in pixels.
std::variant<double, std::string> check_catalogue_grid(std::span<const Json> cards, const PlatformInfo& window) {
    std::vector<const Json*> sorted;
    for (const Json& c : cards) sorted.push_back(&c);
    // Sorting by y0 and then x0 makes the card number in a message follow reading order, whatever
    // order UiList used.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) { return cmp_by_y0_x0(*a, *b); });
    std::vector<Rect> rects;
    for (const Json* c : sorted)
        rects.push_back({card_key(*c, "x0"), card_key(*c, "y0"), card_key(*c, "x1"), card_key(*c, "y1")});

    std::vector<double> ys;
    for (const Rect& r : rects) ys.push_back(r.y0);
    std::sort(ys.begin(), ys.end());
    std::vector<double> rows;
    // Each y is compared with the one that opened the current row: 100, 101 and 130 give rows at
    // 100 and 130, as 101 lies within 2 px of 100.
    for (double y : ys)
        if (rows.empty() || !(std::fabs(y - rows.back()) < GRID_SLACK_PX)) rows.push_back(y);
    std::vector<size_t> counts;
    for (double row : rows)
        counts.push_back(static_cast<size_t>(
            std::count_if(rects.begin(), rects.end(), [&](const Rect& r) { return std::fabs(r.y0 - row) < GRID_SLACK_PX; })));
    // Comparing whole vectors checks the number of rows and the size of each one in order.
    if (counts != expected_row_counts(window))
        return fmt::format("каталог не образует сетку {}: y={}, counts={}", catalogue_grid_text(window), list_text(rows, list_number),
                           list_text(counts, [](size_t n) { return std::to_string(n); }));

    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& a = rects[i];
        const Rect& first = rects[0];
        if (std::fabs((a.x1 - a.x0) - (first.x1 - first.x0)) > GRID_SLACK_PX ||
            std::fabs((a.y1 - a.y0) - (first.y1 - first.y0)) > GRID_SLACK_PX)
            return fmt::format("карточка {} выбилась из единой сетки", i);
        // Looking only at earlier cards tests each pair once.
        for (size_t j = 0; j < i; ++j) {
            const Rect& b = rects[j];
            // Strict comparisons let cards share an edge: one ending at x = 100 and the next
            // starting at 100 do not overlap.
            if (b.x1 > a.x0 && b.y1 > a.y0 && a.x1 > b.x0 && a.y1 > b.y0)
                return std::string("карточки строительства накладываются друг на друга");
        }
    }
    double left = rects.empty() ? 0.0 : rects[0].x0;
    double right = rects.empty() ? 0.0 : rects[0].x1;
    for (const Rect& r : rects) {
        left = std::min(left, r.x0);
        right = std::max(right, r.x1);
    }
    const double width = right - left;
    // Exactly half is already too wide: in a 1920 px window the width must stay below 960. The max
    // keeps the limit above zero when the window reports no width.
    if (width >= 0.5 * static_cast<double>(std::max(window.width, 1u)))
        return std::string("каталог снова занял половину экрана по ширине");
    return width;
}

// Places candidates on rings of 24 around the plant: k = 0 to 23 at 45 m, k = 24 to 47 at 50 m,
// and so on. Turning by the golden angle each time spreads neighbouring tries around the ring
// instead of clustering them.
Vec3 pad_candidate(const Vec3& plant_normal, uint64_t k) {
    const double r = 45.0 + 5.0 * static_cast<double>(k / 24);
    const double theta = static_cast<double>(k) * GOLDEN_ANGLE;
    const DVec3 plant = build_pad_dvec(plant_normal);
    const TangentBasis t = tangent_basis(plant);
    // Dividing metres by the planet's radius gives the offset for a unit normal, so plant_normal
    // must have unit length; normalising brings the shifted point back onto the sphere.
    return build_pad_arr(glm::normalize(plant + t.east * (std::cos(theta) * r / BUILD_PAD_R) + t.north * (std::sin(theta) * r / BUILD_PAD_R)));
}

std::optional<glm::vec2> candidate_on_screen(const Vec3& point, const PadScreen& screen) {
    const DVec3 p = build_pad_dvec(point);
    const double height = screen.height_at ? screen.height_at(point) : 0.0;
    // The eye is subtracted in double before narrowing, because planet-sized coordinates in float
    // would lose the fine position. view_proj must therefore be relative to the eye, without its
    // translation.
    const glm::vec3 rel(p * (BUILD_PAD_R + height) - build_pad_dvec(screen.eye));
    const glm::vec4 clip = screen.view_proj * glm::vec4(rel, 1.0f);
    // A point with w at or below zero is not in front of the camera, and dividing by it would
    // mirror the point onto the screen or blow up.
    if (!(clip.w > 0.0f)) return std::nullopt;
    const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    // Written as negated comparisons so that a NaN coordinate is refused too.
    if (!(std::fabs(ndc.x) <= NDC_LIMIT_X) || !(std::fabs(ndc.y) <= NDC_LIMIT_Y)) return std::nullopt;
    return ndc;
}

// Reads the state once per frame and hands the same snapshot and tick to a single phase, so all
// the checks in that phase judge the same moment.
void build_pad_step(BuildPadGate& g, GatePort& port, const PadScreen& screen) {
    if (!g.enabled || !port.screen().playing) return;
    const uint32_t phase = g.step;
    if (phase >= STATE_MISSING.size()) return;
    const auto st = state_of(port);
    if (!st) return build_pad_fail(port, STATE_MISSING[phase]);
    const auto tick_value = unsigned_of(field(*st, "tick"));
    if (phase == 0 && !tick_value) return build_pad_fail(port, "Query::State не вернул tick");
    const uint64_t tick = tick_value.value_or(0);

    // These phases follow a command that needs some ticks to show. Phases 0, 3, 9 and 12 poll on
    // every frame instead, bounded by give_up_at.
    const bool paced = phase == 2 || phase == 5 || phase == 7 || phase == 8 || phase == 10 || phase == 11;
    if (paced && tick < g.wait_until) return;
    switch (phase) {
        case 0: return colony_phase(g, port, *st, tick);
        case 1: return open_catalogue_phase(g, port, tick);
        case 2: return catalogue_phase(g, port, *st, tick);
        case 3:
            if (picture_written(g, port, tick, "кадр каталога и его метаданные не записались")) go(g, 4);
            return;
        case 4: return raise_camera_phase(g, port, tick);
        case 5: return camera_up_phase(g, port, tick);
        case 6: return press_pad_phase(g, port, tick);
        case 7: return find_candidate_phase(g, port, screen, tick);
        case 8: return validate_phase(g, port, tick);
        case 9: return pad_ready_phase(g, port, *st, tick);
        case 10: return final_view_phase(g, port, tick);
        case 11: return pad_picture_phase(g, port, tick);
        case 12: return success_phase(g, port, tick);
        default: return;
    }
}

}  // namespace vesk::demo_gates
