// The development branch: the first colony founded from the home site, expeditions turned into
// colonies, attention rotated between colonies, and per colony the camera, carriers, stalled
// sites, hopeless colonies, the next building, and gatherers, expeditions, help or guard when
// nothing is to be built.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"
#include "geo/sphere.h"

namespace vesk {

namespace {

// Runs one think of colony development and returns at most one command; extra expansion orders go
// to queued_commands. Without a colony it founds one. Otherwise it settles expeditions, rotates
// attention and tries expansion before turning to the current colony, where the first step that
// yields a command ends the think. The steps share colonies, colony_index, expeditions, mission
// and several next-tick timers. Several of them add or erase colonies and move colony_index, so no
// reference into colonies may be held across them.
constexpr double SEARCH_ALTITUDE_M = 14000.0;
constexpr double COLONY_ALTITUDE_M = 1300.0;
constexpr double ARRIVAL_M = 45.0;
constexpr double FOUNDER_NEAR_M = 55.0;
constexpr float UNIT_RESERVE_METAL = 40.0f;
constexpr uint64_t STALL_TICKS = 1800;

// The 16-bit mask gives kinds 8 to 10 bits of their own, unlike the 8-bit skip mask, so the two
// masks cannot be compared.
constexpr uint16_t bit(BuildingKind k) { return static_cast<uint16_t>(1u << static_cast<unsigned>(k)); }

bool own(const AiWorldView& view, uint8_t faction) { return faction == view.faction; }

// Up to four colonies share a cap of 24; a fifth raises it to 30.
size_t expedition_cap(size_t colonies) { return std::max<size_t>(24, 6 * colonies); }

// The first option that gives a command.
std::optional<Command> first_of(std::initializer_list<std::function<std::optional<Command>()>> options) {
    // Options run one at a time and stop at the first command. Later ones must stay uncalled,
    // since an option can change state, as look_at does with its cooldown.
    for (const auto& option : options) {
        if (auto c = option()) return c;
    }
    return std::nullopt;
}

// Own units within the colony's radius that are free, moving or at work.
uint64_t colony_workers(const AiWorldView& view, const DVec3& site) {
    uint64_t workers = 0;
    for (const AiVisibleUnit& u : view.units) {
        const UnitActivity r = u.role;
        if (own(view, u.faction) && ground_distance_m(u.normal, site) <= AI_COLONY_RADIUS_M &&
            (r == UnitActivity::Free || r == UnitActivity::Moving || r == UnitActivity::Gathering ||
             r == UnitActivity::Carrier || r == UnitActivity::Building)) {
            workers++;
        }
    }
    return workers;
}

}  // namespace

// Returns copies, with the radius edge included. A building within reach of two colony sites is
// listed for both.
std::vector<AiVisibleBuilding> colony_buildings_near(const AiWorldView& view, const DVec3& site) {
    std::vector<AiVisibleBuilding> out;
    for (const AiVisibleBuilding& b : view.buildings) {
        if (own(view, b.faction) && ground_distance_m(b.normal, site) <= AI_COLONY_RADIUS_M) out.push_back(b);
    }
    return out;
}

// Each faction other than the view's own counts as an enemy here.
bool enemy_building_near(const AiWorldView& view, const DVec3& x) {
    return std::any_of(view.buildings.begin(), view.buildings.end(), [&](const AiVisibleBuilding& b) {
        return !own(view, b.faction) && ground_distance_m(b.normal, x) < AI_COLONY_RADIUS_M;
    });
}

// Searches the remembered seen_units rather than view.units, and accepts just Free or Moving
// units, so one that is gathering or building is not pulled away.
std::optional<uint32_t> AiCommander::nearest_idle_seen_unit(const AiWorldView& view, const DVec3& x) const {
    std::optional<uint32_t> best;
    double best_d = 0.0;
    for (const auto& [id, e] : seen_units) {  // key order: the lower id keeps a tie
        if (!own(view, e.unit.faction) || (e.unit.role != UnitActivity::Free && e.unit.role != UnitActivity::Moving)) {
            continue;
        }
        const double d = ground_distance_m(e.unit.normal, x);
        if (!best || d < best_d) {
            best = id;
            best_d = d;
        }
    }
    return best;
}

void AiCommander::attend_current_colony() { mission = AiMission{AiMission::Kind::Colony, colony_index}; }

std::optional<Command> AiCommander::develop(const AiWorldView& view) {
    const uint64_t tick = view.tick;
    const AiCameraView& cam = view.camera;
    // The 0.01 slack lets a float total such as 179.995 metal still pay for a kit of 180.
    const bool kit = view.resources.metal + 0.01f >= 180.0f && view.resources.regolith + 0.01f >= 40.0f;

    if (colonies.empty()) return found_first_colony(view);
    // Settling comes before rotation because it can append colonies and point colony_index at the
    // newest. Rotation then clamps the index that the lines below rely on.
    settle_expeditions(view);
    rotate_attention(view, kit);
    const size_t n = colonies.size();
    // This is a copy, since later steps may erase the colony while still using its site. Changes
    // must be written through colonies[colony_index], and c does not show them.
    const AiColony c = colonies[colony_index];

    // A running expansion takes the whole think; the colony steps below wait until the mission
    // changes.
    if (mission.kind == AiMission::Kind::Expansion) return expand(view, c);
    attend_current_colony();
    if (auto parties = send_expansion_parties(view, kit)) return parties;

    // --- the current colony ---
    if (!(ai::in_view(cam, c.site, 40.0) && cam.target_altitude_m <= 1301.0)) {
        return look_at(view, c.site, COLONY_ALTITUDE_M);
    }
    // The steps below read the colony from the view, so they wait for the camera to settle.
    if (!ai::settled(cam, tick)) return std::nullopt;

    if (tick >= next_carrier_tick) {
        // The timer moves on only after a command, so a check that finds nothing is repeated at
        // the next think.
        if (auto carriers = carrier_check(view, c)) {
            next_carrier_tick = tick + 150;
            return carriers;
        }
    }
    // A site watched for more than 1800 ticks is removed. The watch is cleared first so that the
    // order goes out once, and the stall counts as a refusal of the current colony.
    if (construction_watch && sat_sub(tick, construction_watch->since_tick) > STALL_TICKS) {
        const uint64_t idx = construction_watch->building;
        construction_watch.reset();
        colonies[colony_index].refusals = sat_add(colonies[colony_index].refusals, 1u);
        return cmd::RemoveBuilding{view.faction, idx};
    }

    const std::vector<AiVisibleBuilding> l = colony_buildings_near(view, c.site);
    // The last colony is kept however often it refuses, because disband_colony needs a remaining
    // one to send the units to.
    if (l.empty() && c.refusals >= 7 && n > 1) return disband_colony(view, c.site);

    // Rebuilt from zero on each visit so that lost buildings drop out. Only operational ones
    // count, and send_expansion_parties reads the mask to find incomplete colonies.
    colonies[colony_index].built_kinds = 0;
    for (const AiVisibleBuilding& b : l) {
        if (b.state.is_operational()) colonies[colony_index].built_kinds |= bit(b.kind);
    }
    colonies[colony_index].inspected_tick = tick;
    const size_t sites = static_cast<size_t>(
        std::count_if(l.begin(), l.end(), [](const AiVisibleBuilding& b) { return b.state.is_construction(); }));
    const uint64_t workers = colony_workers(view, c.site);
    const size_t free_count = free_units_near(view, expeditions, c.site).size();

    const uint8_t k = affordable_build_kind(view, c, l, workers);
    if (k != NO_BUILD_KIND) return build_at_colony(view, c, k, l, workers, sites);
    return without_building(view, c, kit, sites, free_count);
}

// No colony yet: find a deposit around the home site and found the first colony there, the
// camera searching outward while none is in view.
std::optional<Command> AiCommander::found_first_colony(const AiWorldView& view) {
    const uint64_t tick = view.tick;
    const AiCameraView& cam = view.camera;
    mission = AiMission{AiMission::Kind::Start, 0};
    // Before the first search step the camera rises over the home site; after that it rises over
    // its present target, so the search position is kept.
    if (cam.target_altitude_m < 13999.0) {
        return look_at(view, camera_search_step == 0 ? home_site : cam.target, SEARCH_ALTITUDE_M);
    }
    // With a view radius of 900 m the home site must lie within 800 m of the focus. The lower
    // bound of 0 covers radii under 100 m.
    if (camera_search_step == 0 && ground_distance_m(home_site, cam.focus) > std::max(cam.radius_m - 100.0, 0.0)) {
        return look_at(view, home_site, SEARCH_ALTITUDE_M);
    }
    if (!ai::settled(cam, tick)) return std::nullopt;
    // The ranges widen step by step because choose_deposit puts Regolith before distance: one wide
    // search would let distant Regolith beat a nearby deposit of another kind. The last try is
    // centred on the camera focus instead of the home site.
    std::optional<AiVisibleDeposit> found = choose_deposit(view.deposits, home_site, 180.0, 1200.0);
    if (!found) found = choose_deposit(view.deposits, home_site, 180.0, 6000.0);
    if (!found) found = choose_deposit(view.deposits, cam.focus, 0.0, 6500.0);
    if (found) {
        const DVec3 base = landing_point_near(found->normal);
        anchor_point = base;
        // The colony is recorded before a founder is looked for. If no own unit is in view it
        // still stands, and build_at_colony later calls one to the site.
        colonies.push_back(AiColony{base, found->normal, tick});
        colony_index = 0;
        attend_current_colony();
        const AiVisibleUnit* founder = nullptr;
        double best = 0.0;
        for (const AiVisibleUnit& u : view.units) {
            if (!own(view, u.faction)) continue;
            const double d = ground_distance_m(u.normal, home_site);
            if (founder == nullptr || d < best) {
                founder = &u;
                best = d;
            }
        }
        if (founder == nullptr) return std::nullopt;
        last_ordered_unit = founder->id;
        return cmd::MatchOrder{view.faction, {founder->id}, base};
    }
    if (tick < next_camera_tick) return std::nullopt;
    const uint32_t s = camera_search_step;
    const double theta = static_cast<double>(s) * GOLDEN_ANGLE;
    // The distance cycles through 2000 to 7000 m every six steps while the angle keeps turning:
    // steps 0 and 6 both search at 2000 m, but in different directions.
    const double r = static_cast<double>(s % 6) * 1000.0 + 2000.0;
    const DVec3 p = normalize(ai::tangent_offset(home_site, r * std::cos(theta), r * std::sin(theta)));
    if (ai::heading_to(cam, p, SEARCH_ALTITUDE_M)) return std::nullopt;
    next_camera_tick = tick + 15;
    // The step advances only together with an issued command, so no search point is passed over
    // during the cooldown.
    camera_search_step = s + 1;
    return cmd::AiCameraLook{view.faction, p, SEARCH_ALTITUDE_M};
}

// Expeditions whose member has arrived become colonies; those out longer than their allowance
// are given up.
void AiCommander::settle_expeditions(const AiWorldView& view) {
    const uint64_t tick = view.tick;
    // The index moves on only when nothing was erased, since erasing shifts the next expedition
    // into place i. The reference e must not be used after an erase.
    for (size_t i = 0; i < expeditions.size();) {
        const AiExpedition& e = expeditions[i];
        const auto arrived = [&](const AiVisibleUnit& u) {
            return own(view, u.faction) && std::find(e.members.begin(), e.members.end(), u.id) != e.members.end() &&
                   ground_distance_m(u.normal, e.site) < ARRIVAL_M;
        };
        const AiVisibleUnit* member = nullptr;
        // own_far is searched as well, so a member that arrives outside view.units still founds
        // its colony.
        for (const auto* list : {&view.units, &view.own_far}) {
            const auto it = std::find_if(list->begin(), list->end(), arrived);
            if (it != list->end()) {
                member = &*it;
                break;
            }
        }
        if (member != nullptr) {
            last_ordered_unit = member->id;
            // Site and deposit are copied before the expedition is erased. If several arrive in
            // one think, attention ends on the last one founded.
            colonies.push_back(AiColony{e.site, e.deposit, tick});
            colony_index = colonies.size() - 1;
            if (!first_colony_tick) first_colony_tick = tick;
            expeditions.erase(expeditions.begin() + static_cast<std::ptrdiff_t>(i));
            if (verbose) ai::logger().info("ИИ: основана колония №{} на тике {}", colonies.size(), tick);
            continue;
        }
        double nearest = std::numeric_limits<double>::infinity();
        for (const AiColony& c : colonies) nearest = std::min(nearest, ground_distance_m(e.site, c.site));
        // The allowance grows by 30 ticks per metre to the nearest colony, with at least 1000 m
        // counted: 800 m gives 57000 ticks and 2500 m gives 102000.
        const uint64_t allowance = 30 * sat_cast<uint64_t>(std::floor(std::max(nearest, 1000.0))) + 27000;
        if (sat_sub(tick, e.started_tick) > allowance) {
            // Only the record is dropped; the members get no order here.
            expeditions.erase(expeditions.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            i++;
        }
    }
}

// The status line, the periodic reset of refusal counters, and attention passed on to the next
// colony every 1350 ticks.
void AiCommander::rotate_attention(const AiWorldView& view, bool kit) {
    const uint64_t tick = view.tick;
    const size_t n = colonies.size();
    // Needs at least one colony, since n - 1 would wrap around at zero; develop returns earlier in
    // that case.
    colony_index = std::min(colony_index, n - 1);
    const DVec3 site = colonies[colony_index].site;

    if (verbose && tick >= next_status_log_tick) {
        next_status_log_tick = tick + 900;
        ai::logger().info(
            "ИИ-{}: цикл развития — колония {}/{} (attention {}), kit={}, team={}, металл {:.0f}, экспедиций {}, "
            "камера {:.0f}м",
            view.faction, colony_index, n, debug_text(mission), kit, free_units_near(view, expeditions, site).size(),
            view.resources.metal, expeditions.size(), view.camera.target_altitude_m);
    }
    // Clearing the skipped kinds as well gives each of them another try every 18000 ticks.
    if (tick >= next_counter_reset_tick) {
        next_counter_reset_tick = tick + 18000;
        for (AiColony& each : colonies) {
            each.refusals = 0;
            each.skipped_kinds = 0;
        }
    }
    if (tick >= next_colony_switch_tick) {
        next_colony_switch_tick = tick + 1350;
        // Clearing the flag lets without_building shorten the next stay again.
        expansion_urgent = false;
        if (n > 1) {
            colony_index = (colony_index + 1) % n;
            attend_current_colony();
        }
    }
    colony_index = std::min(colony_index, n - 1);
}

// The expansion trigger: with a kit, few incomplete colonies and room for expeditions, up to
// three parties in one think from the colony with free hands.
std::optional<Command> AiCommander::send_expansion_parties(const AiWorldView& view, bool kit) {
    const uint64_t tick = view.tick;
    const size_t n = colonies.size();
    const uint16_t basics = bit(BuildingKind::MainBase) | bit(BuildingKind::Reactor) | bit(BuildingKind::Fabricator) |
                            bit(BuildingKind::Warehouse);
    // Colonies younger than 5401 ticks are not held against expansion. Older ones count as
    // incomplete while a basic kind is missing from built_kinds, which is as recent as their last
    // inspection.
    const size_t incomplete = static_cast<size_t>(std::count_if(colonies.begin(), colonies.end(), [&](const AiColony& x) {
        return sat_sub(tick, x.founded_tick) >= 5401 && (x.built_kinds & basics) != basics;
    }));
    // One incomplete colony is tolerated up to 29 colonies, and two from 30 on.
    if (!(incomplete < std::max<size_t>(2, n / 10) && kit && expeditions.size() < expedition_cap(n))) {
        return std::nullopt;
    }
    const auto [b, free] = best_expansion_colony(colonies, view, expeditions);
    if (free < 2) return std::nullopt;
    const size_t old_index = colony_index;
    colony_index = b;
    // Copied so that all calls work from the same colony even if expand changes the list.
    const AiColony from = colonies[b];
    std::vector<Command> collected;
    // A result other than a MatchOrder is kept but ends the round, so at most one such command is
    // sent and it comes last.
    for (int call = 0; call < 3; call++) {
        std::optional<Command> got = expand(view, from);
        if (!got) break;
        const bool order = std::holds_alternative<cmd::MatchOrder>(*got);
        collected.push_back(std::move(*got));
        if (!order) break;
    }
    if (!collected.empty()) {
        // The last command is returned now and the earlier ones replace the contents of
        // queued_commands. Attention stays with the sending colony.
        Command last = std::move(collected.back());
        collected.pop_back();
        queued_commands = std::move(collected);
        return last;
    }
    // Nothing was sent, so attention and mission go back to the colony that held them before.
    colony_index = std::min(old_index, n - 1);
    attend_current_colony();
    return std::nullopt;
}

// A colony that keeps refusing buildings on an empty site is dropped; its units go to the
// nearest remaining colony.
std::optional<Command> AiCommander::disband_colony(const AiWorldView& view, const DVec3& removed) {
    // The list must keep at least one colony after this, as front() is read below. The parameter
    // removed must not refer into colonies; develop passes the site of its own copy.
    colonies.erase(colonies.begin() + static_cast<std::ptrdiff_t>(colony_index));
    colony_index = 0;
    attend_current_colony();
    DVec3 target = colonies.front().site;
    double best = ground_distance_m(target, removed);
    for (const AiColony& x : colonies) {
        const double d = ground_distance_m(x.site, removed);
        if (d < best) {
            best = d;
            target = x.site;
        }
    }
    std::vector<uint32_t> recalled;
    // Units are recalled whatever their role, so gathering and building ones leave too.
    for (const AiVisibleUnit& u : view.units) {
        if (own(view, u.faction) && ground_distance_m(u.normal, removed) <= AI_COLONY_RADIUS_M) recalled.push_back(u.id);
    }
    if (verbose) ai::logger().info("ИИ: колония на непригодном месте распущена, {} тессарин отозвано", recalled.size());
    if (recalled.empty()) return std::nullopt;
    return cmd::MatchOrder{view.faction, recalled, target};
}

// The kind to build next at the colony, or NO_BUILD_KIND; a kind that is not essential waits
// while it would eat into the metal kept for new units.
uint8_t AiCommander::affordable_build_kind(const AiWorldView& view, const AiColony& c,
                                          const std::vector<AiVisibleBuilding>& l, uint64_t workers) const {
    const bool established = std::any_of(l.begin(), l.end(), [](const AiVisibleBuilding& b) {
        return b.kind == BuildingKind::MainBase && b.state.is_operational();
    });
    uint8_t k = NO_BUILD_KIND;
    // Until a MainBase is operational the economy rules are not asked, and the fixed order alone
    // decides.
    if (established) k = economy_build_kind(view, l, workers, c.skipped_kinds, c.site);
    // The economy rules also give NO_BUILD_KIND while a site is open. The fixed order may then
    // still name a kind, and build_at_colony limits the number of sites.
    if (k == NO_BUILD_KIND) k = next_build_kind(l, workers, c.skipped_kinds);
    if (k == NO_BUILD_KIND) return k;

    const auto kind = static_cast<BuildingKind>(k);
    // The first Fabricator and the first TessFactory may use the metal reserve; further ones have
    // to wait for it.
    const bool first_of_its_kind =
        (kind == BuildingKind::Fabricator || kind == BuildingKind::TessFactory) &&
        std::none_of(l.begin(), l.end(), [&](const AiVisibleBuilding& b) { return b.kind == kind; });
    const bool essential = kind == BuildingKind::MainBase || kind == BuildingKind::Reactor ||
                           kind == BuildingKind::Extractor || first_of_its_kind;
    const float cost = spec(kind).cost[0];
    // With 100 metal a building costing 70 would leave 30, under the reserve of 40, so it waits;
    // with 110 metal it goes ahead.
    if (!essential && view.resources.metal - cost < UNIT_RESERVE_METAL) {
        if (verbose) {
            ai::logger().info("ИИ-{}: откладываю {} (металл {:.0f}, цена {:.0f}, резерв на тессарин {:.0f})",
                              view.faction, debug_name(kind), view.resources.metal, cost, UNIT_RESERVE_METAL);
        }
        return NO_BUILD_KIND;
    }
    return k;
}

// Building kind k at the colony: a kind refused too often is skipped, an enemy on the site
// moves the colony, a lost founder is recalled, and no more sites open than there are hands.
std::optional<Command> AiCommander::build_at_colony(const AiWorldView& view, const AiColony& c, uint8_t k,
                                                    const std::vector<AiVisibleBuilding>& l, uint64_t workers,
                                                    size_t sites) {
    const uint64_t tick = view.tick;
    const size_t n = colonies.size();
    const auto kind = static_cast<BuildingKind>(k);
    // Refusals are counted per colony, not per kind, so the kind due at the 25th is the one
    // skipped. Resetting the counter gives the next kind a fresh count.
    if (c.refusals >= 25) {
        colonies[colony_index].skipped_kinds |= static_cast<uint8_t>(1u << (k % 8));
        colonies[colony_index].refusals = 0;
        if (verbose) ai::logger().info("ИИ: вид {} непосилен на этой местности — пропускаю", debug_name(kind));
        return std::nullopt;
    }
    if (kind == BuildingKind::MainBase && enemy_building_near(view, c.site)) {
        if (verbose) ai::logger().info("ИИ: площадка занята противником — ищу другую залежь");
        // With other colonies left, this one is dropped and attention moves to the first. If it
        // was the only one, the list is emptied and the next development think searches for a
        // founding site again.
        if (n > 1) {
            colonies.erase(colonies.begin() + static_cast<std::ptrdiff_t>(colony_index));
            colony_index = 0;
            attend_current_colony();
        } else {
            colonies.clear();
            mission = AiMission{AiMission::Kind::Start, 0};
        }
        return std::nullopt;
    }
    if (kind == BuildingKind::MainBase) {
        // Any own unit within 55 m serves as founder, whatever its role.
        const bool founder_here = std::any_of(view.units.begin(), view.units.end(), [&](const AiVisibleUnit& u) {
            return own(view, u.faction) && ground_distance_m(u.normal, c.site) <= FOUNDER_NEAR_M;
        });
        if (!founder_here) {
            if (tick < next_founder_recall_tick) return std::nullopt;
            // Set before the search, so a failed search also waits 600 ticks, and a unit on its
            // way is not ordered again at each think.
            next_founder_recall_tick = tick + 600;
            const std::optional<uint32_t> u = nearest_idle_seen_unit(view, c.site);
            if (!u) return std::nullopt;
            if (verbose) ai::logger().info("ИИ: основатель потерян — перезываю тессарину #{} к колонии", *u);
            last_ordered_unit = *u;
            return cmd::MatchOrder{view.faction, {*u}, c.site};
        }
    }
    // No workers still allow one site, two workers allow two, and five allow three. At the limit
    // the hands go to gathering or to unfinished work instead.
    const size_t limit = workers == 0 ? 1 : std::min<uint64_t>(workers, 3);
    if (sites >= limit) return gather_or_help(view, c);
    return place_building(view, c, k, l);
}

// Nothing to build now: help sites or gather, watch expeditions, guard, pass attention on, or
// send an expedition.
std::optional<Command> AiCommander::without_building(const AiWorldView& view, const AiColony& c, bool kit,
                                                     size_t sites, size_t free_count) {
    const uint64_t tick = view.tick;
    const size_t n = colonies.size();
    const auto watch_gather_guard = [&]() {
        return first_of({[&] { return look_at_nearest_expedition(view); }, [&] { return send_gatherers(view, c); },
                         [&] { return guard_colony(view, c); }});
    };
    const auto rotate = [&] {
        colony_index = (colony_index + 1) % n;
        attend_current_colony();
    };

    // With an open site and at most one free unit, that unit is not spent on an expedition.
    if (sites > 0 && free_count <= 1) return gather_or_help(view, c);
    if (!kit) return watch_gather_guard();
    // A kit without free hands is of no use here, so attention passes to the next colony, if there
    // is one.
    if (free_count == 0) {
        if (n <= 1) return watch_gather_guard();
        rotate();
        return std::nullopt;
    }
    // Shortens the stay to at most 300 more ticks: at tick 1000 a switch due at 2000 moves to
    // 1300, while one due at 1200 is left alone.
    if (!expansion_urgent) {
        expansion_urgent = true;
        if (tick + 300 < next_colony_switch_tick) next_colony_switch_tick = tick + 300;
    }
    if (expeditions.size() >= expedition_cap(n)) {
        if (auto look = look_at_nearest_expedition(view)) return look;
        // Attention moves on for the next think, while the options below still act for the colony
        // passed in as c.
        rotate();
        return first_of({[&] { return send_gatherers(view, c); }, [&] { return help_unfinished_colony(view, c); },
                         [&] { return guard_colony(view, c); }});
    }
    // Gathering comes before expansion, so a party is sent only when no gatherers were ordered.
    if (auto g = send_gatherers(view, c)) return g;
    return expand(view, c);
}

std::optional<Command> AiCommander::gather_or_help(const AiWorldView& view, const AiColony& c) {
    if (auto g = send_gatherers(view, c)) return g;
    return help_unfinished_colony(view, c);
}

}  // namespace vesk
