// One think of the commander: schedule, memory, construction watch, refusals, pulse, the
// early endings (hopper flight, Olympus, arrivals), the branch choice and the output.

#include <algorithm>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"
#include "world/rng.h"

namespace vesk {

namespace ai {
log::Target& logger() { return vesk::log::target("vesk::simulation::ai_commander"); }
}  // namespace ai

namespace {

constexpr double THINK_COLONY_RADIUS_M = 260.0;

size_t free_own_units(const AiWorldView& view) {
    size_t n = 0;
    for (const AiVisibleUnit& u : view.units) n += (u.faction == view.faction && u.role == UnitActivity::Free) ? 1 : 0;
    return n;
}

}  // namespace

// Refreshes the shared state first, then lets one early ending or one branch decide, and returns
// the commands in order. The steps that follow read the memory, the construction watch and the
// refusal counts, so those updates must stay ahead of them.
std::vector<Command> AiCommander::tick(const AiWorldView& view) {
    const uint32_t value = rng::next_u32(rng);
    // The next think comes 8 to 12 ticks later. The draw is made before any branch runs, so moving
    // it would change the random values the branches receive.
    next_think_tick = view.tick + 8 + value % 5;

    update_memory(view);
    watch_construction(view);
    count_build_deny(view);
    log_pulse(view);

    // Early endings: a command from one of them is the think's only decision besides the
    // re-order.
    std::optional<Command> early;
    if (hopper_flight) {
        early = flight_step(view);
        if (early) branch = "рейс";
    }
    // A flight that is still under way after its step blocks olympus_step even when it gave no
    // command, while arrivals may still be handled.
    if (!early && !hopper_flight && olympus == OlympusState::Idle) {
        early = olympus_step(view);
        if (early) branch = "олимп";
    }
    if (!early && !expeditions.empty() && view.tick >= arrival_check_tick) {
        early = arrivals_step(view);
        if (early) branch = "прибытия";
    }
    if (early) {
        std::vector<Command> out;
        // This path leaves queued_commands in place; they go out on a later think that reaches a
        // branch.
        if (auto reorder = reorder_tessarin(view)) out.push_back(std::move(*reorder));
        out.push_back(std::move(*early));
        return out;
    }

    // Judged before the branch runs, because a branch can change the mission this reads.
    const bool wish = development_wish(view);
    std::optional<Command> decided = run_branch(view, wish);

    std::vector<Command> out;
    if (auto reorder = reorder_tessarin(view)) out.push_back(std::move(*reorder));
    for (Command& c : queued_commands) out.push_back(std::move(c));
    // The moved-from commands must be dropped, or the next think would send them again.
    queued_commands.clear();
    if (decided) out.push_back(std::move(*decided));
    // Gathering is added on top of the decision, and only with at least 3 free units anywhere in
    // view. The index check covers a side without colonies.
    if (colony_index < colonies.size() && free_own_units(view) >= 3) {
        if (auto gather = send_gatherers(view, colony_index)) out.push_back(std::move(*gather));
    }
    return out;
}

// Follows the first own construction site in view and records when it last advanced. With no site
// in view the watch is cleared, so looking away also restarts the timing.
void AiCommander::watch_construction(const AiWorldView& view) {
    const AiVisibleBuilding* site = nullptr;
    for (const AiVisibleBuilding& b : view.buildings) {
        if (b.faction == view.faction && b.state.is_construction()) {
            site = &b;
            break;
        }
    }
    if (site == nullptr) {
        construction_watch.reset();
    } else if (!construction_watch || construction_watch->building != site->index) {
        // The progress must beat the stored value by more than 0.001. The stored value stays put
        // on smaller steps, so slow growth still adds up: from 0.5000, a reading of 0.5006 is
        // ignored and 0.5012 renews since_tick.
        construction_watch = ConstructionWatch{site->index, view.tick, site->state.progress};
    } else if (site->state.progress > construction_watch->progress + 0.001f) {
        construction_watch->progress = site->state.progress;
        construction_watch->since_tick = view.tick;
    }
}

// Adds the refusal to the current colony, where place_building uses it to shift its search.
void AiCommander::count_build_deny(const AiWorldView& view) {
    if (!view.build_deny) return;
    const uint64_t d = view.build_deny->tick;
    // The view can show the same refusal on several thinks; comparing ticks counts it once.
    if (last_build_deny_tick && *last_build_deny_tick >= d) return;
    last_build_deny_tick = d;
    if (colony_index < colonies.size()) colonies[colony_index].refusals = sat_add(colonies[colony_index].refusals, 1u);
    if (verbose) ai::logger().info("ИИ: меняю площадку после отказа стройки «{}» на тике {}", view.build_deny->text, d);
}

void AiCommander::log_pulse(const AiWorldView& view) {
    if (!verbose || view.tick < next_pulse_tick) return;
    next_pulse_tick = view.tick + 1800;
    ai::logger().info(
        "ИИ-{}: пульс — ветка={}, attention={}, колоний {}, экспедиций {}, survey={}, ударная_группа={}, "
        "рейс_хоппера={}, олимп={}, война={}",
        view.faction, branch, debug_text(mission), colonies.size(), expeditions.size(), survey_target.has_value(),
        strike_group.size(), hopper_flight.has_value(), debug_name(olympus), view.war_mode);
}

// True when there is building or expedition work to follow, when the current colony needs another
// building, or when it has a free unit in view. The cheap tests come first, and run_branch uses
// the answer to rank development against surveys.
bool AiCommander::development_wish(const AiWorldView& view) const {
    if (colonies.empty() || construction_watch || !expeditions.empty() || mission.kind == AiMission::Kind::Expansion) {
        return true;
    }
    // The first test has ruled out an empty list, so size minus one cannot wrap. The clamp handles
    // an index past the end.
    const AiColony& c = colonies[std::min(colony_index, colonies.size() - 1)];
    std::vector<AiVisibleBuilding> remembered;
    // Taken from memory, so the colony can be judged while the camera is elsewhere.
    for (const auto& [index, e] : seen_buildings) {
        if (e.building.faction == view.faction && ground_distance_m(e.building.normal, c.site) <= THINK_COLONY_RADIUS_M) {
            remembered.push_back(e.building);
        }
    }
    uint64_t workers = 0;
    for (const auto& [id, e] : seen_units) {
        // Depends on the order of UnitActivity: the values before Fighting count as workers.
        // Inserting a value there changes the count.
        if (e.unit.faction == view.faction && e.unit.role < UnitActivity::Fighting &&
            ground_distance_m(e.unit.normal, c.site) <= THINK_COLONY_RADIUS_M) {
            workers++;
        }
    }
    if (next_build_kind(remembered, workers, 0) != NO_BUILD_KIND) return true;
    for (const AiVisibleUnit& u : view.units) {
        if (u.faction == view.faction && u.role == UnitActivity::Free &&
            ground_distance_m(u.normal, c.site) <= THINK_COLONY_RADIUS_M) {
            return true;
        }
    }
    return false;
}

// Chooses one step to run and records its label in branch for the pulse line. The lambdas hold the
// shared priorities, and the code after them picks the entry point by game stage.
std::optional<Command> AiCommander::run_branch(const AiWorldView& view, bool wish) {
    const uint64_t t = view.tick;
    const auto take = [&](std::string_view label) { branch = label; };
    const auto develop_branch = [&] {
        take("развитие");
        return develop(view);
    };
    const auto survey_branch = [&] {
        take("survey");
        return survey_step(view);
    };
    const auto survey_start_branch = [&] {
        take("survey-старт");
        return survey_start(view);
    };
    const auto strike_due = [&] { return t >= next_strike_tick || !strike_group.empty(); };
    const auto development_check = [&]() -> std::optional<Command> {
        // Development wins when wished for, then a running survey, then war. A new survey starts
        // only in peace, when it is due and an enemy is remembered.
        if (wish) return develop_branch();
        if (survey_target) return survey_branch();
        if (view.war_mode) {
            if (strike_due()) {
                take("удар");
                return strike(view);
            }
            return develop_branch();
        }
        if (t >= next_survey_tick && last_seen_enemy(view.faction)) return survey_start_branch();
        return develop_branch();
    };
    // Here a due survey goes ahead of wish, unlike in development_check.
    const auto survey_start_check = [&]() -> std::optional<Command> {
        if (t >= next_survey_tick && last_seen_enemy(view.faction)) return survey_start_branch();
        return development_check();
    };

    if (!view.war_mode && view.tessarin_built >= 1000 && colonies.size() >= 8) {
        // Late game: a survey may not drag on; an abandoned one may restart at once.
        if (t >= survey_cooldown_tick && survey_target) {
            // Zero marks a survey whose start has not been timed yet, so the clock begins at the
            // first think that sees it here.
            if (survey_started_tick == 0) survey_started_tick = t;
            // A survey timed from tick 1000 is given up at 3701 at the earliest, and the cooldown
            // then runs for 9000 ticks.
            if (sat_sub(t, survey_started_tick) >= 2701) {
                survey_target.reset();
                survey_started_tick = 0;
                survey_cooldown_tick = t + 9000;
                return survey_start_check();
            }
            return survey_branch();
        }
        // Reached with a survey during the cooldown: it has no time limit here, but it gives way
        // to development when that is wished for.
        if (survey_target) return wish ? development_check() : survey_branch();
        survey_started_tick = 0;
        return t < survey_cooldown_tick ? development_check() : survey_start_check();
    }
    if (survey_target && !wish) return survey_branch();
    if (!survey_target) survey_started_tick = 0;
    // In war a due strike goes ahead of wish; only when none is due does development get its turn.
    if (view.war_mode && strike_due()) {
        take("удар");
        return strike(view);
    }
    return development_check();
}

}  // namespace vesk
