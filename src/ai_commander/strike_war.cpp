// The war assessment after a survey and the strike branch: gather a group at a colony, look
// where the enemy was last seen, attack what is there.

#include <algorithm>
#include <cmath>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"
#include "world/rng.h"

namespace vesk {

namespace {

constexpr double GATHER_ALTITUDE_M = 14000.0;
constexpr double STRIKE_ALTITUDE_M = 2800.0;

// Relative worth in the war estimate, on the same scale as units, where a fresh one at 100 health
// counts 1.4.
float kind_weight(BuildingKind k) {
    switch (k) {
        case BuildingKind::MainBase: return 3.5f;
        case BuildingKind::Reactor: return 1.8f;
        case BuildingKind::Extractor: return 1.0f;
        case BuildingKind::Fabricator: return 1.5f;
        case BuildingKind::TessFactory: return 3.0f;
        case BuildingKind::Warehouse: return 1.0f;
        case BuildingKind::LandingPad: return 1.0f;
        case BuildingKind::FuelPlant: return 1.5f;
        case BuildingKind::Compressor: return 1.2f;
        case BuildingKind::Electrolyzer: return 1.2f;
        case BuildingKind::Sabatier: return 1.2f;
    }
    return 1.0f;
}

}  // namespace

// Adds up remembered units and buildings for each side, discounted by age and condition. Every
// faction other than the viewer's goes into the one enemy sum.
std::pair<float, float> AiCommander::war_strength(const AiWorldView& view) const {
    float own = 0.0f;
    float enemy = 0.0f;
    for (const auto& [id, e] : seen_units) {
        const auto age = static_cast<float>(sat_sub(view.tick, e.seen_tick));
        // Falls in a straight line with age down to a floor: 2700 ticks give 0.5, and from 4590
        // ticks on it stays at 0.15.
        const float w = std::min(1.0f, std::max(0.15f, 1.0f - age / 5400.0f));
        // The 0.4 keeps a badly hurt unit from counting as nothing. At 50 health and 2700 ticks it
        // adds (0.5 + 0.4) * 0.5 = 0.45.
        const float s = (std::max(e.unit.health, 0.0f) / 100.0f + 0.4f) * w;
        (e.unit.faction == view.faction ? own : enemy) += s;
    }
    for (const auto& [index, e] : seen_buildings) {
        const AiVisibleBuilding& b = e.building;
        const auto age = static_cast<float>(sat_sub(view.tick, e.seen_tick));
        const float r = std::min(1.0f, std::max(0.4f, 1.0f - age / 54000.0f));
        // A building without a positive max_health counts as whole, which also avoids dividing by
        // zero.
        const float h = b.max_health > 0.0f ? std::min(1.0f, std::max(0.1f, b.health / b.max_health)) : 1.0f;
        // Unfinished buildings count 0.35 and unpowered ones 0.7. A Reactor just seen, powered and
        // at half health adds 1.8 * 0.5 = 0.9.
        const float q = b.state.is_operational() ? (b.powered ? 1.0f : 0.7f) : 0.35f;
        (b.faction == view.faction ? own : enemy) += kind_weight(b.kind) * r * h * q;
    }
    return {own, enemy};
}

// Declares war only after the estimate has favoured it repeatedly. The early return leaves the
// votes and the check time alone, so they resume where they stood when the conditions hold again.
std::optional<Command> AiCommander::assess_war(const AiWorldView& view) {
    const uint64_t t = view.tick;
    if (t < next_war_check_tick || view.war_mode || view.tessarin_built < 1000 || colonies.size() < 8) {
        return std::nullopt;
    }
    next_war_check_tick = t + 900;
    const auto [own, enemy] = war_strength(view);
    // Fewer surveys demand a larger advantage: 1 survey gives 2.8, 4 give 1.9 and 9 give 1.6.
    const float uncertainty = 1.0f + 1.8f / std::sqrt(static_cast<float>(surveys_done));
    // The floor of 1 keeps the threshold from dropping to zero when no enemy is remembered.
    const float threshold = std::max(enemy, 1.0f) * war_factor * uncertainty;
    // The vote moves one step per check and stops at 0 and 255 instead of wrapping. Starting from
    // 0, two favourable checks at least 900 ticks apart are needed to reach 2.
    if (own >= threshold) war_votes = war_votes == 255 ? war_votes : static_cast<uint8_t>(war_votes + 1);
    else war_votes = war_votes == 0 ? war_votes : static_cast<uint8_t>(war_votes - 1);
    if (verbose) {
        // The threshold slot shows war_factor, as the line has always printed it.
        ai::logger().info("ИИ: оценка войны {:.1f} против {:.1f}, неизвестность x{:.2f}, порог {:.2f}, подтверждений {}",
                          own, enemy, uncertainty, war_factor, war_votes);
    }
    if (war_votes < 2) return std::nullopt;
    // Makes a strike due as soon as war_mode is on.
    next_strike_tick = t;
    return cmd::DeclareWar{view.faction};
}

// Runs over several thinks. While strike_group is empty it moves the camera to a colony and picks
// members; once filled, it moves the camera to the enemy and attacks. The members carry the
// progress between calls, and each wait for the camera returns early.
std::optional<Command> AiCommander::strike(const AiWorldView& view) {
    const uint64_t t = view.tick;
    const uint8_t f = view.faction;
    if (!view.war_mode || t < next_strike_tick || colonies.empty()) return std::nullopt;

    if (strike_group.empty()) {
        mission = AiMission{AiMission::Kind::StrikeCollect, 0};
        // The colony is chosen once and kept while the camera travels; otherwise each think would
        // advance the rotation and send the camera elsewhere.
        if (!strike_target) {
            const uint64_t k = (strike_rotation + 1) % colonies.size();
            strike_rotation = k;
            strike_target = colonies[k].site;
        }
        const DVec3 g = *strike_target;
        // One metre under the requested altitude, so a tiny difference does not repeat the camera
        // order.
        if (!(ai::in_view(view.camera, g, 80.0) && view.camera.target_altitude_m >= 13999.0)) {
            return look_at(view, g, GATHER_ALTITUDE_M);
        }
        if (!ai::settled(view.camera, t)) return std::nullopt;
        strike_target.reset();

        std::vector<const AiVisibleUnit*> candidates;
        size_t free_count = 0;
        for (const AiVisibleUnit& u : view.units) {
            if (u.faction != f || u.role == UnitActivity::Building || u.role == UnitActivity::Avatar) continue;
            candidates.push_back(&u);
            if (u.role == UnitActivity::Free) free_count++;
        }
        // Free units come first, then lower ids, so cutting the list to size takes busy units only
        // when the free ones run out.
        std::sort(candidates.begin(), candidates.end(), [](const AiVisibleUnit* a, const AiVisibleUnit* b) {
            const bool fa = a->role == UnitActivity::Free;
            const bool fb = b->role == UnitActivity::Free;
            return fa != fb ? fa : a->id < b->id;
        });
        size_t size = candidates.size();
        if (!coin) {
            const uint32_t r = rng::next_u32(rng);
            if (view.tessarin_built >= 1000) {
                // Half the free units, capped at 40, but no fewer than a roll of 10 to 19. With 30
                // free and a roll of 12 the size is 15; with 100 free it is 40.
                size = std::max<size_t>(std::min<size_t>(free_count / 2, 40), 10 + r % 10);
            } else {
                size = 3 + r % 6;
            }
        }
        // The roll may exceed the candidates at hand, and the loop below indexes up to size.
        size = std::min(size, candidates.size());
        if (size < 2) {
            next_strike_tick = t + 900;
            return std::nullopt;
        }
        for (size_t i = 0; i < size; i++) strike_group.push_back(candidates[i]->id);
    }

    // A group picked just above goes straight on to its target in the same call.
    mission = AiMission{AiMission::Kind::StrikeTarget, 0};
    const std::optional<DVec3> enemy = last_seen_enemy(f);
    if (!enemy) {
        // With no enemy remembered the group is dissolved, and the next attempt gathers a new one.
        strike_group.clear();
        next_strike_tick = t + 3600;
        return std::nullopt;
    }
    if (!ai::in_view(view.camera, *enemy, 80.0)) return look_at(view, *enemy, STRIKE_ALTITUDE_M);
    if (!ai::settled(view.camera, t)) return std::nullopt;
    // The group is given up before looking for a target, so it is spent even if nothing hostile is
    // in view. The wait that follows is 3900 to 5670 ticks.
    std::vector<uint32_t> group = std::move(strike_group);
    strike_group.clear();
    const uint32_t r = rng::next_u32(rng);
    next_strike_tick = t + 3900 + 30 * static_cast<uint64_t>(r % 60);
    // Units come before buildings, and within each the first hostile entry in view order is taken.
    for (const AiVisibleUnit& u : view.units) {
        if (u.faction != f) return cmd::MatchAttack{f, group, u.id};
    }
    for (const AiVisibleBuilding& b : view.buildings) {
        if (b.faction != f) return cmd::MatchAttackBuilding{f, group, b.index};
    }
    return std::nullopt;
}

}  // namespace vesk
