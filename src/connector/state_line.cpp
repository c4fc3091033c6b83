/*
 * Turns a connector state into one line of JSON text by appending to a single string in fixed key
 * order, with append_list framing each array and a lambda writing its elements. It also makes the
 * state that is offered while no game runs.
 */
#include "connector/state_line.h"
#include "geo/sphere.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace vesk::connector {
namespace {


// The callback must append to the same string as out, since the brackets and commas go there
// directly; an empty list gives "[]".
template <class List, class Write>
void append_list(std::string& out, const List& list, Write write) {
    out += '[';
    bool first = true;
    for (const auto& e : list) {
        if (!first) out += ',';
        first = false;
        write(e);
    }
    out += ']';
}

}  // namespace

ConnectorState empty_state(uint8_t side) {
    ConnectorState s;
    s.my_faction = side;
    return s;
}


std::string write_state(const ConnectorState& s) {
    std::string out;
    // A size estimate to save reallocations, not a limit: 100 units and 10 buildings reserve 256 +
    // 4800 + 640 = 5696 bytes.
    out.reserve(256 + 48 * s.units.size() + 64 * s.buildings.size());
    // The iterator appends through the string itself, so it stays valid when the string
    // reallocates and can be mixed with the direct += below.
    auto it = std::back_inserter(out);
    fmt::format_to(it, FMT_COMPILE(R"({{"proto":"CONNECT/1","tick":{},"my_faction":{},"units":)"), s.tick, s.my_faction);
    append_list(out, s.units, [&](const PortUnit& u) {
        fmt::format_to(it, FMT_COMPILE("[{},{:.5f},{:.5f},{},{}]"), u.id, longitude_deg_of(u.normal), latitude_deg_of(u.normal),
                       u.faction, u.status);
    });
    fmt::format_to(it, FMT_COMPILE(R"(,"resources":[{:.1f},{:.1f},{:.1f}],"factory_metal":{:.1f},"spawn_queue":{},"buildings":)"),
                   s.resources[0], s.resources[1], s.resources[2], s.factory_metal, s.spawn_queue);
    append_list(out, s.buildings, [&](const PortBuilding& b) {
        fmt::format_to(it, FMT_COMPILE(R"(["{}",{:.5f},{:.5f},{},{}])"), debug_name(b.kind), longitude_deg_of(b.normal),
                       latitude_deg_of(b.normal), b.done, b.faction);
    });
    out += R"(,"deposits":)";
    append_list(out, s.deposits, [&](const PortDeposit& d) {
        fmt::format_to(it, FMT_COMPILE(R"([{},{:.5f},{:.5f},"{}",{:.0f}])"), d.index, longitude_deg_of(d.normal),
                       latitude_deg_of(d.normal), debug_name(d.kind), d.amount);
    });
    out += R"(,"hoppers":)";
    append_list(out, s.hoppers, [&](const PortHopper& h) {
        fmt::format_to(it,
                       R"({{"faction":{},"state":{},"lon":{:.5f},"lat":{:.5f},"alt_m":{:.1f},"fuel_kg":{:.1f},)"
                       R"("refuel_kg_s":{:.1f},"passengers":{},"eta_s":{:.1f},"pad_idx":)",
                       h.faction, h.state, longitude_deg_of(h.normal), latitude_deg_of(h.normal), h.alt_m, h.fuel_kg,
                       h.refuel_kg_s, h.passengers, h.eta_s);
        // Completes the pad_idx key and closes the hopper's object: pad 3 gives "3}". Index 0 is a
        // real pad, so a missing one is written as null.
        if (h.pad)
            fmt::format_to(it, FMT_COMPILE("{}}}"), *h.pad);
        else
            out += "null}";
    });
    if (s.deny) {
        std::string text = s.deny->second;
        // A double quote inside the text would end the JSON string early.
        std::replace(text.begin(), text.end(), '"', '\'');
        fmt::format_to(it, FMT_COMPILE(R"(,"deny":[{},"{}"])"), s.deny->first, text);
    }
    out += '}';
    return out;
}

}  // namespace vesk::connector
