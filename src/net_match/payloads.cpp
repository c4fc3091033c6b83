/*
 * Writes orders as compact JSON text and reads such text back into commands. The payload functions
 * format by hand with a fixed number of decimals, and decode_bucket parses an array of such
 * objects and picks a branch by the op field. The helpers for ids and numbers decide what a
 * missing or malformed field becomes. The faction of a decoded command comes from the caller's
 * argument, not from the text.
 */
#include "net_match/payloads.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/geometric.hpp>

#include "connector/command_line.h"
#include "connector/state_line.h"
#include "files/json_read.h"

namespace vesk::net_match {
namespace {

// An empty list still gives valid JSON, "[]"; ids 3 and 7 give "[3,7]".
std::string ids_text(const std::vector<uint32_t>& ids) { return fmt::format("[{}]", fmt::join(ids, ",")); }

// All or nothing: a missing key, a value that is no array, fewer than three elements or a
// non-number among the first three gives none. Elements past the third are ignored.
std::optional<DVec3> three_numbers(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_array() || it->size() < 3) return std::nullopt;
    DVec3 v;
    for (int i = 0; i < 3; ++i) {
        const auto n = connector::json_number((*it)[static_cast<size_t>(i)]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    return v;
}

// A missing field and an unreadable one both count as 0, so a move without "lon" is still decoded,
// with longitude 0.
double number_or_zero(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it == o.end() ? 0.0 : connector::json_number(*it).value_or(0.0);
}

std::vector<uint32_t> ids_of(const nlohmann::json& o) {
    const auto it = o.find("ids");
    return it == o.end() ? std::vector<uint32_t>{} : connector::json_ids(*it);
}

}  // namespace

// Doubled braces are fmt's escape for literal ones. The target travels as degrees rounded to six
// decimals, so the decoder's direction can differ slightly from the one given here.
std::string move_payload(const std::vector<uint32_t>& ids, const DVec3& target) {
    return fmt::format(R"({{"op":"move","ids":{},"lon":{:.6f},"lat":{:.6f}}})", ids_text(ids),
                       longitude_deg_of(target), latitude_deg_of(target));
}

std::string gather_payload(const std::vector<uint32_t>& ids, uint64_t deposit) {
    return fmt::format(R"({{"op":"gather","ids":{},"dep":{}}})", ids_text(ids), deposit);
}

std::string produce_payload(const DVec3& g, const DVec3& r) {
    return fmt::format(R"({{"op":"produce","g":[{:.9f},{:.9f},{:.9f}],"r":[{:.9f},{:.9f},{:.9f}]}})", g.x, g.y, g.z,
                       r.x, r.y, r.z);
}

std::string build_payload(BuildingKind kind, const DVec3& point) {
    const DVec3 n = normalize(point);
    return fmt::format(R"({{"op":"build","kind":"{}","n":[{:.9f},{:.9f},{:.9f}]}})", debug_name(kind), n.x, n.y, n.z);
}

DecodedBucket decode_bucket(std::string_view body, uint8_t faction) {
    DecodedBucket out;
    const auto doc = files::parse_json(body);
    // A body that does not parse gives the same empty result as a body without orders; the caller
    // cannot tell them apart.
    if (!doc || !doc->is_array()) return out;
    for (const auto& e : *doc) {
        if (!e.is_object()) continue;
        const auto op_it = e.find("op");
        if (op_it == e.end() || !op_it->is_string()) continue;
        const std::string op = op_it->get<std::string>();
        if (op == "move") {
            const DVec3 target =
                direction_of_lonlat(number_or_zero(e, "lon"), number_or_zero(e, "lat"));
            out.commands.emplace_back(cmd::MatchOrder{faction, ids_of(e), target});
        } else if (op == "gather") {
            // Stays 0 when "dep" is missing, negative or no integer. The second branch below takes
            // non-negative values that the JSON object holds as signed.
            uint64_t deposit = 0;
            if (const auto it = e.find("dep"); it != e.end()) {
                if (it->is_number_unsigned())
                    deposit = it->get<uint64_t>();
                else if (it->is_number_integer() && it->get<int64_t>() >= 0)
                    deposit = static_cast<uint64_t>(it->get<int64_t>());
            }
            out.commands.emplace_back(cmd::Gather{faction, ids_of(e), deposit});
        } else if (op == "produce") {
            const auto g = three_numbers(e, "g");
            const auto r = three_numbers(e, "r");
            if (!g || !r) continue;
            out.commands.emplace_back(cmd::QueueTessarin{faction, *g, *r});
        } else if (op == "build") {
            const auto kind_it = e.find("kind");
            const auto kind = kind_it != e.end() && kind_it->is_string()
                                  ? connector::any_building_kind_from_name(kind_it->get<std::string>())
                                  : std::nullopt;
            const auto n = three_numbers(e, "n");
            if (!kind || !n) continue;
            // Nine decimals leave the length slightly off one, so the vector is normalized again
            // after its trip through text.
            const auto normal = try_normalize(*n);
            if (!normal) continue;
            // The payload carries no heading, so it is derived from the normal alone. The cross
            // product with a fixed axis lies at right angles to the normal, but shrinks towards
            // zero when the two are nearly parallel; hence the x axis takes over near the y poles.
            // Normal (0, 1, 0) uses axis (1, 0, 0) and gives heading (0, 0, 1).
            const DVec3 axis = std::abs(normal->y) > 0.92 ? DVec3{1.0, 0.0, 0.0} : DVec3{0.0, 1.0, 0.0};
            const auto heading = try_normalize(glm::cross(axis, *normal));
            if (!heading) continue;
            out.builds.push_back(cmd::PlaceBuilding{faction, *kind, *normal, *heading});
        }
    }
    return out;
}

}  // namespace vesk::net_match
