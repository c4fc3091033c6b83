/*
 * Turns the frame's world state into loop targets and one-shot requests on AudioSystem. Loudness
 * for lasers, buildings and units comes from cue_gain, which multiplies a camera altitude factor
 * by a ground distance factor. Lasers and buildings are compared with state kept from the previous
 * call, so a sound marks a change rather than a condition that lasts. cue_frame_start has to run
 * first, because it counts down the cooldowns that the later cues test.
 */
#include "audio/cues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "audio/audio_system.h"

namespace vesk::audio {

namespace {

// Infinity lets std::min find the nearest source without a separate found flag, and
// distance_factor maps it to gain 0.
constexpr double NO_SOURCE = std::numeric_limits<double>::infinity();
constexpr std::uint32_t CUES_CROWD_THRESHOLD = 8;

// Ground distance of a unit direction from the focus by the angle between them.
double angle_distance_m(const DVec3& p, const DVec3& focus) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN. Multiplying by R turns radians into metres.
    return std::acos(std::clamp(glm::dot(p, focus), -1.0, 1.0)) * R;
}

}  // namespace

float altitude_factor(double altitude_m) {
    if (!(altitude_m > 0.0 && altitude_m < 600.0)) return 0.0f;
    // At 140 m this gives 0.5. Just under 600 m it is still about 0.12, and from there it drops
    // straight to 0.
    return static_cast<float>(std::min(1.0, 70.0 / altitude_m));
}

float distance_factor(double d) {
    if (d <= 150.0) return 1.0f;
    if (!(d < 700.0)) return 0.0f;  // also for an infinite or NaN distance
    // At 425 m: 1 - 275 / 550 = 0.5.
    return static_cast<float>(1.0 - (d - 150.0) / 550.0);
}

float cue_gain(const Listener& listener, double distance_m) {
    return altitude_factor(listener.altitude_m) * distance_factor(distance_m);
}

// The update runs before any target is set, so targets chosen in this frame are first slewed
// toward in the next one.
void cue_frame_start(AudioSystem& audio, float dt) {
    audio.update(dt);
    audio.wind_target = audio.wind_volume;
}

void cue_hopper_engine(AudioSystem& audio, std::optional<float> piloted_throttle) {
    if (!piloted_throttle) {
        audio.engine_target = 0.0f;
        return;
    }
    const float throttle = std::clamp(*piloted_throttle, 0.0f, 1.0f);
    // At full volume the target is 0.035 at zero throttle, about 0.28 at half and 0.655 at full,
    // so a piloted hopper with no throttle still hums.
    audio.engine_target = std::clamp(audio.fx_volume, 0.0f, 1.0f) *
                          (0.035f + 0.62f * std::pow(throttle, 1.35f));
}

void cue_lasers(AudioSystem& audio, LaserCueState& state, std::span<const Beam> beams,
                const Listener& listener) {
    if (beams.size() > state.beam_count) {
        DVec3 sum{0.0};
        for (const Beam& b : beams) sum += b.attacker + b.target;
        // However many beams were added, one shot is played, placed at the middle of all beam
        // ends. If the sum has no usable direction, the focus stands in and the distance is zero.
        const DVec3 centre = try_normalize(sum).value_or(listener.focus);
        const float g = cue_gain(listener, angle_distance_m(centre, listener.focus));
        if (g > 0.0f && audio.laser_cooldown <= 0.0f) {
            play_sound(audio.output.get(), audio.sounds.laser_shot, g, audio.fx_volume);
            audio.laser_cooldown = 0.125f;
        }
    }
    // Stored even when the cooldown or a zero gain held the shot back, so a missed shot is not
    // played late.
    state.beam_count = beams.size();
}

void cue_buildings(AudioSystem& audio, BuildingCueState& state,
                   std::span<const BuildingCueInput> buildings,
                   std::array<std::uint32_t, 2> units_built, const Listener& listener) {
    if (state.entries.size() < buildings.size()) state.entries.resize(buildings.size());
    double d_gate = NO_SOURCE, d_metal = NO_SOURCE, d_regolith = NO_SOURCE;

    for (std::size_t i = 0; i < buildings.size(); ++i) {
        const BuildingCueInput& b = buildings[i];
        auto& entry = state.entries[i];
        if (!b.workshop_kind) {
            // Forgetting the slot makes a workshop that later takes this index count as new.
            entry.tracked = false;
            continue;
        }
        const DVec3 moved = b.position - entry.position;
        // An index may pass to another building, so side and position must match too. If they
        // don't, flags that are already set count as rising.
        const bool same = entry.tracked && entry.side == b.side && glm::dot(moved, moved) < 1e-20;
        auto rises = [&](std::size_t f) { return b.flags[f] && !(same && entry.flags[f]); };

        const std::size_t side = b.side == 0 ? 0 : 1;
        // The counter is per side and does not tell which factory built the unit, so each factory
        // of that side is a candidate and the nearest sets the gain.
        const bool new_unit = b.unit_factory && units_built[side] > state.units_built[side];
        const double d = ground_distance_m(b.position, listener.focus);
        if (rises(0) || rises(1) || new_unit) d_gate = std::min(d_gate, d);
        if (rises(2)) d_metal = std::min(d_metal, d);
        if (rises(3)) d_regolith = std::min(d_regolith, d);

        entry = {.tracked = true, .position = b.position, .side = b.side, .flags = b.flags};
    }

    audio.play_gate_open(std::isfinite(d_gate), cue_gain(listener, d_gate));
    audio.play_metal_load(std::isfinite(d_metal), cue_gain(listener, d_metal));
    audio.play_regolith_unload(std::isfinite(d_regolith), cue_gain(listener, d_regolith));
    // Updated only after the loop, because every factory in it must be compared with the old
    // counts.
    state.units_built = units_built;
}

void cue_units(AudioSystem& audio, std::span<const UnitCueInput> units, const Listener& listener) {
    if (!(listener.altitude_m < 600.0)) {
        audio.walkers_near = 0;
        audio.motors_target = 0.0f;
        audio.crowd_target = 0.0f;
        audio.crowd_on = false;
        // Drops what is left of the pause, so the first step after coming back into range sounds
        // at once.
        audio.step_timer = std::min(audio.step_timer, 0.0f);
        audio.build_cooldown = std::min(audio.build_cooldown, 0.0f);
        return;
    }

    std::uint32_t count = 0;
    double d_walk = NO_SOURCE, d_build = NO_SOURCE;
    for (const UnitCueInput& u : units) {
        if (!u.walking && !u.building) continue;
        const double d = angle_distance_m(u.position, listener.focus);
        if (u.walking) {
            if (d <= 700.0) ++count;
            d_walk = std::min(d_walk, d);
        }
        if (u.building) d_build = std::min(d_build, d);
    }
    audio.walkers_near = count;

    const float g = count > 0 ? cue_gain(listener, d_walk) : 0.0f;
    if (g > 0.0f) {
        // One walker gives level 0, 8 give 0.3 and 1024 give 1. The motors factor is then 0.1,
        // 0.37 and 1. The count is above zero here, as g would otherwise be 0.
        const float level = std::clamp(std::log2(static_cast<float>(count)) / 10.0f, 0.0f, 1.0f);
        audio.motors_target = audio.steps_volume * g * (0.1f + 0.9f * level);
        // From 8 walkers on, the crowd loop replaces the single footsteps.
        if (count >= CUES_CROWD_THRESHOLD) {
            audio.crowd_on = true;
            audio.crowd_target = audio.steps_volume * g * level;
        } else {
            audio.crowd_target = 0.0f;
            audio.crowd_on = false;
            if (audio.step_timer <= 0.0f) {
                play_sound(audio.output.get(), audio.sounds.footstep, g, audio.steps_volume);
                // Close walkers step twice as often: below 70 m altitude, a gain of 0.85 is
                // reached within about 232 m.
                audio.step_timer = g >= 0.85f ? 0.15f : 0.3f;
            }
        }
    } else {
        audio.step_timer = std::min(audio.step_timer, 0.0f);
        audio.motors_target = 0.0f;
        audio.crowd_target = 0.0f;
        audio.crowd_on = false;
    }

    const float g_build = std::isfinite(d_build) ? cue_gain(listener, d_build) : 0.0f;
    if (g_build > 0.0f) {
        if (audio.build_cooldown <= 0.0f) {
            play_sound(audio.output.get(), audio.sounds.build_tick, g_build, audio.fx_volume);
            audio.build_cooldown = 0.5f;
        }
    } else {
        audio.build_cooldown = std::min(audio.build_cooldown, 0.0f);
    }
}

}  // namespace vesk::audio
