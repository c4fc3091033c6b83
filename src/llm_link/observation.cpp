/*
 * Turns an LlmObservation into its JSON text by writing fragments into one buffer, in a fixed
 * order and without a JSON library, so key order and decimals are set by the format strings. A
 * first pass over the units splits them by obs.side into own ids and centroid sums; buildings,
 * deposits and hoppers follow as arrays. The small helpers above it supply positions in degrees,
 * deposit words and the list of units able to board. Fragments carry their own commas and
 * brackets, so moving or dropping one means checking its neighbours.
 */
#include "llm_link/observation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "geo/sphere.h"

namespace vesk::llm_link {

namespace {


struct LonLat {
    double lon = 0.0;
    double lat = 0.0;
};

LonLat lonlat(const DVec3& d) { return {longitude_deg_of(d), latitude_deg_of(d)}; }

std::string id_list(const std::vector<uint32_t>& ids) { return fmt::format("[{}]", fmt::join(ids, ", ")); }

// A case-sensitive byte search, which is why callers pass stems in more than one letter case.
bool contains(const std::string& s, std::initializer_list<const char*> stems) {
    return std::any_of(stems.begin(), stems.end(), [&](const char* stem) { return s.find(stem) != std::string::npos; });
}

// Stems are tried in order and the first hit wins, so a label holding both "реголит" and "руд"
// becomes "Regolith". "Железная руда" contains "руд" and gives "Ore"; a label with no known stem
// passes through unchanged.
std::string observation_kind_word(const std::string& label) {
    if (contains(label, {"реголит", "Реголит"})) return "Regolith";
    if (contains(label, {"руд", "Руд"})) return "Ore";
    if (contains(label, {"Лед", "лед", "Лёд"})) return "Ice";
    return label;
}

// Considers just the first own hopper that is parked and empty; without one the list is empty.
// Units are taken in observation order, not by distance, and the scan stops at BOARDABLE_MAX, so
// with twelve in range the last two are left out. The radius is exclusive: a unit at exactly 58 m
// is not listed.
std::vector<uint32_t> boardable_ids(const LlmObservation& obs) {
    std::vector<uint32_t> ids;
    auto hopper = std::find_if(obs.hoppers.begin(), obs.hoppers.end(), [&](const ObsHopper& h) {
        return h.faction == obs.side && h.state == 0 && h.passengers == 0;
    });
    if (hopper == obs.hoppers.end()) return ids;
    for (const ObsUnit& u : obs.units) {
        if (ids.size() == BOARDABLE_MAX) break;
        if (u.faction == obs.side && ground_distance_m(u.dir, hopper->dir) < BOARD_RADIUS_M) ids.push_back(u.id);
    }
    return ids;
}

}  // namespace

std::string observation_json(const LlmObservation& obs) {
    std::vector<uint32_t> my_ids;
    LonLat my_sum, enemy_sum;
    size_t enemy_count = 0;
    for (const ObsUnit& u : obs.units) {
        const LonLat ll = lonlat(u.dir);
        if (u.faction == obs.side) {
            my_ids.push_back(u.id);
            my_sum.lon += ll.lon;
            my_sum.lat += ll.lat;
        } else {
            // Every faction other than obs.side lands here, so several opponents share one count
            // and one centroid.
            enemy_sum.lon += ll.lon;
            enemy_sum.lat += ll.lat;
            ++enemy_count;
        }
    }
    const double my_n = static_cast<double>(my_ids.size());
    // With no own units this avoids dividing by zero and yields [0.0000,0.0000]; an absent enemy
    // is written as null instead.
    const LonLat my_centroid = my_ids.empty() ? LonLat{} : LonLat{my_sum.lon / my_n, my_sum.lat / my_n};

    auto out = fmt::memory_buffer();
    auto it = std::back_inserter(out);
    // Doubled braces are fmt's escape for one literal brace. The fragment ends in a comma because
    // enemy_centroid always follows.
    fmt::format_to(it, "{{\"tick\":{},\"my_count\":{},\"enemy_count\":{},\"my_ids\":{},\"my_centroid\":[{:.4f},{:.4f}],",
                   obs.tick, my_ids.size(), enemy_count, id_list(my_ids), my_centroid.lon, my_centroid.lat);
    if (enemy_count == 0) {
        fmt::format_to(it, "\"enemy_centroid\":null,");
    } else {
        const double n = static_cast<double>(enemy_count);
        fmt::format_to(it, "\"enemy_centroid\":[{:.4f},{:.4f}],", enemy_sum.lon / n, enemy_sum.lat / n);
    }
    fmt::format_to(it, "\"res\":[{:.0f},{:.0f},{:.0f}],\"factory_metal\":{:.0f},\"queue\":{},\"my_buildings\":[",
                   double(obs.energy), double(obs.metal), double(obs.regolith), double(obs.factory_metal), obs.queue);
    bool first = true;
    for (const ObsBuilding& b : obs.buildings) {
        // Foreign buildings are left out, while the hoppers below are listed for all factions with
        // their faction number.
        if (b.faction != obs.side) continue;
        const LonLat ll = lonlat(b.dir);
        // The comma goes before each entry except the first written one; `first` is cleared after
        // the faction check, so skipped buildings leave no stray comma. fmt prints the uint8_t
        // `done` as a number, not a character.
        fmt::format_to(it, "{}[\"{}\",{:.4f},{:.4f},{}]", first ? "" : ",", b.kind, ll.lon, ll.lat, b.done);
        first = false;
    }
    fmt::format_to(it, "],\"deposits\":[");
    first = true;
    for (const ObsDeposit& d : obs.deposits) {
        const LonLat ll = lonlat(d.dir);
        fmt::format_to(it, "{}[{},{:.4f},{:.4f},\"{}\",{}]", first ? "" : ",", d.index, ll.lon, ll.lat, observation_kind_word(d.label),
                       shortest(d.amount));
        first = false;
    }
    fmt::format_to(it, "],\"hoppers\":[");
    first = true;
    for (const ObsHopper& h : obs.hoppers) {
        const LonLat ll = lonlat(h.dir);
        fmt::format_to(it,
                       "{}{{\"faction\":{},\"state\":{},\"lon\":{:.4f},\"lat\":{:.4f},\"alt_m\":{:.0f},\"fuel_kg\":{:.0f},"
                       "\"passengers\":{},\"eta_s\":{:.0f},\"pad_idx\":{}}}",
                       first ? "" : ",", h.faction, h.state, ll.lon, ll.lat, h.alt_m, double(h.fuel_kg), h.passengers,
                       double(h.eta_s), h.pad_idx ? std::to_string(*h.pad_idx) : std::string("null"));
        first = false;
    }
    fmt::format_to(it, "],\"hopper_boardable_ids\":{}", id_list(boardable_ids(obs)));
    if (obs.deny) {
        std::string reason = obs.deny->second;
        // A double quote inside the reason would end the JSON string early, so it becomes an
        // apostrophe, in a copy that leaves the observation untouched. Without a denial the key is
        // absent rather than null.
        std::replace(reason.begin(), reason.end(), '"', '\'');
        fmt::format_to(it, ",\"deny\":[{},\"{}\"]", obs.deny->first, reason);
    }
    fmt::format_to(it, "}}");
    return fmt::to_string(out);
}

}  // namespace vesk::llm_link
