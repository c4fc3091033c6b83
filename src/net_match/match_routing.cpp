/*
 * Turns one command into match payloads or into an edit of the match selection, without writing to
 * the world. route_match_command tests the alternatives of the command in turn. Orders to units
 * first pass through own_live_units, which uses live_unit to reduce the ids, and what remains goes
 * to the payload builders. Payloads return in the route, while selection edits go straight into
 * the caller's vector.
 */
#include "net_match/match_routing.h"

#include <algorithm>

#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

constexpr uint8_t MATCH_ROUTING_DEAD = 3;

// Only the normal array bounds an id. An id past the end of the state array counts as live: with 5
// normals and 3 states, id 4 is live and id 5 is not.
bool live_unit(const WorldSnapshot& s, uint64_t id) {
    return id < s.normal.size() && (id >= s.state.size() || s.state[id] != MATCH_ROUTING_DEAD);
}

}  // namespace

std::vector<uint32_t> own_live_units(const std::vector<uint32_t>& ids, uint8_t own_side, const WorldSnapshot* s) {
    if (!s) return ids;
    std::vector<uint32_t> kept;
    // Indexed by id, so finding a duplicate needs no search. The loop tests id against the faction
    // size before it reads seen[id], which keeps that index in range.
    std::vector<bool> seen(s->faction.size(), false);
    for (const uint32_t id : ids)
        if (live_unit(*s, id) && id < s->faction.size() && s->faction[id] == own_side && !seen[id]) {
            seen[id] = true;
            kept.push_back(id);
        }
    return kept;
}

MatchRoute route_match_command(const Command& c, std::vector<uint32_t>& selection, uint8_t own_side,
                               const WorldSnapshot* snapshot) {
    MatchRoute r;
    if (const auto* sel = std::get_if<cmd::Select>(&c)) {
        if (!sel->additive) selection.clear();
        // Ids keep the order in which they were first selected: with {4, 7} selected, an additive
        // Select of {7, 9} gives {4, 7, 9}.
        for (const uint32_t id : sel->ids)
            if (std::find(selection.begin(), selection.end(), id) == selection.end()) selection.push_back(id);
    } else if (std::holds_alternative<cmd::ClearSelection>(c)) {
        selection.clear();
    } else if (const auto* mv = std::get_if<cmd::Move>(&c)) {
        const auto ids = own_live_units(selection, own_side, snapshot);
        if (ids.empty())
            r.debug_no_selection = true;
        else
            r.payloads.push_back(move_payload(ids, mv->target));
    } else if (const auto* at = std::get_if<cmd::Attack>(&c)) {
        // The id must pass this test before the enemy's normal is read. The attack goes out as a
        // move to the place the enemy has in this snapshot.
        if (snapshot && live_unit(*snapshot, at->enemy)) {
            const auto ids = own_live_units(selection, own_side, snapshot);
            if (!ids.empty()) r.payloads.push_back(move_payload(ids, snapshot->normal[at->enemy]));
        }
    } else if (const auto* ab = std::get_if<cmd::AttackBuilding>(&c)) {
        if (snapshot && ab->building < snapshot->buildings.size()) {
            const auto ids = own_live_units(selection, own_side, snapshot);
            if (!ids.empty()) r.payloads.push_back(move_payload(ids, snapshot->buildings[ab->building].normal));
        }
    } else if (const auto* q = std::get_if<cmd::QueueTessarin>(&c)) {
        r.payloads.push_back(produce_payload(q->gate, q->rally));
    } else if (const auto* g = std::get_if<cmd::Gather>(&c)) {
        // Here and in MatchOrder the ids may come from outside (a command port keeps a module's
        // selection as sent): they shrink to the side's own live units, so that no payload is
        // longer than the side is large.
        const auto ids = own_live_units(g->ids.empty() ? selection : g->ids, own_side, snapshot);
        if (!ids.empty()) r.payloads.push_back(gather_payload(ids, g->deposit));
    } else if (const auto* mo = std::get_if<cmd::MatchOrder>(&c)) {
        if (mo->faction == own_side) r.payloads.push_back(move_payload(own_live_units(mo->ids, own_side, snapshot), mo->target));
    } else if (const auto* b = std::get_if<cmd::BuildAt>(&c)) {
        // build_payload has no way to report failure, so a vector that cannot be normalized has to
        // stop here.
        if (try_normalize(b->normal)) r.payloads.push_back(build_payload(b->kind, b->normal));
    }
    return r;
}

}  // namespace vesk::net_match
