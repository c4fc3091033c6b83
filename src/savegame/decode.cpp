// Reader of savegame versions 1 to 9. A save file is outside input: every count is checked
// against its limit, and against the bytes that are left, before anything is reserved.

#include <bit>
#include <cstring>

#include "core/env.h"
#include "savegame/codec.h"
#include "savegame/wire.h"

namespace vesk::savegame {
namespace {

// Fields present from a version on.
struct Gates {
    bool hoppers;          // v >= 2: hoppers and the per-unit lists
    bool carried;          // v >= 3: unit load, faction tail, hopper flight value C
    bool tasks;            // v >= 4: unit fields 9 to 14
    bool fuel_slot;        // v >= 5
    bool store2;           // v >= 6
    bool routes;           // v >= 7: unit fields 16 to 18, building feeds
    bool ai_own;           // v >= 8
    bool building_queue;   // v == 9
};

// The values are matched to the fields by position, and all are bool, so a changed order would
// still compile. Version 5 turns on hoppers, carried, tasks and fuel_slot and leaves the rest off.
Gates gates_of(int v) {
    return {v >= 2, v >= 3, v >= 4, v >= 5, v >= 6, v >= 7, v >= 8, v == 9};
}

// Smallest record sizes over all versions, to refuse counts that cannot fit the bytes left.
constexpr size_t MIN_UNIT_BYTES = 61;
// Version 1 without a rally point: 1 + 24 + 24 + 1 + 4 + 4 + 1 + 4 + 1 + 4 + 4 = 72. Version 9
// adds store2, two feeds and the queue, 16 bytes, for 88.
constexpr size_t MIN_BUILDING_BYTES = 72;
constexpr size_t PAIR_BYTES = 8;
// Two 24-byte points, an 8-byte value and a marker byte.
constexpr size_t AI_COLONY_BYTES = 57;
// A version 2 hopper with no passengers; its 4-byte passenger count is included.
constexpr size_t MIN_HOPPER_BYTES = 171;

// Reads a count and checks it against its limit and the bytes left; none on failure.
std::optional<size_t> read_count(ByteReader& r, size_t limit, size_t min_record_bytes) {
    uint32_t n = r.u32();
    if (!r.ok() || n > limit) return std::nullopt;
    // With 6000 bytes left, 100 units are refused, since they need at least 6100. Passing does not
    // prove that the records fit, because newer ones are longer, so callers still test the reader
    // afterwards. The product is taken in 64 bits so it cannot wrap where size_t is narrower.
    if (min_record_bytes > 0 && static_cast<uint64_t>(n) * min_record_bytes > r.left()) return std::nullopt;
    return n;
}

// The statements follow the byte order of the file, so they cannot be rearranged. Nothing is
// checked here; decode tests the reader once after the whole list.
SavedUnit read_unit(ByteReader& r, const Gates& g) {
    SavedUnit u;  // defaults are the values of absent fields: words -1, bytes 0, load 0
    u.normal = r.vec3();
    u.heading = r.vec3();
    u.faction = r.u8();
    u.health = r.f32();
    u.anim_phase = r.f32();
    u.home_colony = r.u32();
    if (g.carried) {
        u.load = r.f32();
        u.load_kind = r.u8();
    }
    if (g.tasks) {
        u.workshop_shift = r.i32();
        u.job_kind = r.u8();
        u.job_target = r.i32();
        u.gather_deposit = r.i32();
        u.build_site = r.i32();
        u.load_full = r.flag() ? 1 : 0;
    }
    if (g.fuel_slot) u.fuel_slot = r.i32();
    if (g.routes) {
        u.isru_from = r.i32();
        u.isru_to = r.i32();
        u.isru_substance = r.u8();
    }
    return u;
}

SavedBuilding read_building(ByteReader& r, const Gates& g) {
    SavedBuilding b;
    b.kind = r.u8();
    b.normal = r.vec3();
    b.heading = r.vec3();
    b.faction = r.u8();
    b.progress = r.f32();
    b.health = r.f32();
    b.enabled = r.flag() ? 1 : 0;
    b.carriers = r.u32();
    // A flag byte comes first and the 24-byte point follows only when it is set, so building
    // records vary in length.
    if (r.flag()) b.rally = r.vec3();
    b.store = r.f32();
    // Files before version 6 have no such field, and nothing is consumed for it.
    b.store2 = g.store2 ? r.f32() : 0.0f;
    if (g.routes) {
        b.feed_a = r.f32();
        b.feed_b = r.f32();
    }
    b.colony_id = r.u32();
    b.queue = g.building_queue ? r.u32() : 0;
    return b;
}

// False means a bad pair count or a reader that has run out; the caller then drops the whole file.
bool read_faction(ByteReader& r, const Gates& g, SavedFaction& f) {
    f.metal = r.f32();
    f.regolith = r.f32();
    f.water = r.f32();
    f.factory_metal = r.f32();
    f.factory_queue = r.u32();
    f.factory_progress = r.f32();
    f.spawn_count = r.u32();
    auto pairs = read_count(r, MAX_WORKSHOP_PAIRS, PAIR_BYTES);
    if (!pairs) return false;
    f.workshop_stocks.reserve(*pairs);
    for (size_t i = 0; i < *pairs; i++) {
        // The two reads are separate statements because the evaluation order of function arguments
        // is unspecified; inside the emplace_back call, regolith and metal could swap.
        float regolith = std::bit_cast<float>(r.u32());
        float metal = std::bit_cast<float>(r.u32());
        f.workshop_stocks.emplace_back(regolith, metal);
    }
    if (g.carried) {
        f.regolith_supply = r.flag() ? 1 : 0;
        f.order_gate = r.vec3();
        f.order_rally = r.vec3();
        f.order_spread = r.flag() ? 1 : 0;
    } else {
        // Versions 1 and 2 end the faction record at the pairs, so the tail gets neutral values.
        f.regolith_supply = 0;
        f.order_gate = DVec3(0.0);
        f.order_rally = DVec3(0.0);
        f.order_spread = 0;
    }
    return r.ok();
}

bool read_ai(ByteReader& r, std::optional<SavedAiCommander>& out) {
    // An absent commander is a valid result: out stays empty and only a failed read of the flag
    // makes this false.
    if (!r.flag()) return r.ok();
    SavedAiCommander ai;
    ai.rng_state = r.u64();
    for (auto& p : ai.home_points) p = r.vec3();
    ai.temper = r.f32();
    ai.flag = r.flag() ? 1 : 0;
    // The value is present only after a set flag; otherwise head keeps its default.
    if (r.flag()) ai.head = r.u64();
    ai.colony_cursor = r.u32();
    auto colonies = read_count(r, MAX_AI_COLONIES, AI_COLONY_BYTES);
    if (!colonies) return false;
    ai.colonies.reserve(*colonies);
    for (size_t i = 0; i < *colonies; i++) {
        SavedAiColony c;
        c.points[0] = r.vec3();
        c.points[1] = r.vec3();
        c.data = r.u64();
        c.marker = r.u8();
        ai.colonies.push_back(c);
    }
    if (!r.ok()) return false;
    // The commander is handed over only once every field has been read, so a truncated record
    // never leaves a partial one in out.
    out = std::move(ai);
    return true;
}

// Fills the caller's hopper in place and may leave it half filled on failure, which is harmless
// because decode then discards the file.
bool read_hopper(ByteReader& r, const Gates& g, SavedHopper& h) {
    h.faction = r.u8();
    h.normal = r.vec3();
    h.alt_m = r.f64();
    h.state = r.u8();
    h.fuel_kg = r.f32();
    h.refuel_kg_s = r.f32();
    // Each passenger is a 4-byte number; more than 10 make the file unreadable.
    auto passengers = read_count(r, MAX_PASSENGERS, 4);
    if (!passengers) return false;
    h.passengers.reserve(*passengers);
    for (size_t i = 0; i < *passengers; i++) h.passengers.push_back(r.u32());
    h.flight_origin = r.vec3();
    h.flight_target = r.vec3();
    h.flight_elapsed_s = r.f64();
    h.flight_duration_s = r.f64();
    h.heading = r.vec3();
    h.pitch = r.f64();
    h.throttle = r.f32();
    h.velocity = r.vec3();
    h.autoland = r.flag() ? 1 : 0;
    // Only version 2 has hoppers without this value.
    h.wreck_time_s = g.carried ? r.f64() : 0.0;
    return r.ok();
}

Result<SaveFile> not_a_save() { return fail("not a savegame this version can read"); }

}  // namespace

std::optional<int> magic_version(std::span<const uint8_t> bytes) {
    // The length test comes first so that neither the 7-byte comparison nor the digit at index 7
    // reads past the end.
    if (bytes.size() < 8) return std::nullopt;
    if (std::memcmp(bytes.data(), MAGIC_PREFIX.data(), MAGIC_PREFIX.size()) != 0) return std::nullopt;
    char digit = static_cast<char>(bytes[7]);
    if (digit < '1' || digit > '9') return std::nullopt;
    return digit - '0';
}

// Reads the sections strictly in file order, since each one starts where the last ended. Every
// failure returns the same error, and the partly filled record is dropped.
Result<SaveFile> decode(std::span<const uint8_t> bytes) {
    auto version = magic_version(bytes);
    if (!version) return not_a_save();
    const Gates g = gates_of(*version);
    ByteReader r(bytes.subspan(8));

    SaveFile file;
    uint32_t name_len = r.u32();
    // The length is tested before the text is taken, so a huge value cannot request a huge name.
    if (!r.ok() || name_len > MAX_NAME_BYTES) return not_a_save();
    auto name = r.text(name_len);
    if (!name || !env::is_valid_utf8(*name)) return not_a_save();
    file.name = std::string(*name);

    SaveRequestData& req = file.request_data;
    req.saved_at = r.u64();
    file.tick = r.u64();
    req.world_seed = r.u64();
    req.pack_terrain = r.flag() ? 1 : 0;
    req.site = r.vec3();
    req.camera_focus = r.vec3();
    req.camera_distance = r.f64();
    file.war = r.flag() ? 1 : 0;

    // The count is kept beyond this section: it later limits the two per-unit lists.
    auto units = read_count(r, MAX_UNITS, MIN_UNIT_BYTES);
    if (!units) return not_a_save();
    file.units.reserve(*units);
    for (size_t i = 0; i < *units; i++) file.units.push_back(read_unit(r, g));
    // One test covers the whole list, and it must precede the next count so that a truncated unit
    // list is refused here.
    if (!r.ok()) return not_a_save();

    auto buildings = read_count(r, MAX_BUILDINGS, MIN_BUILDING_BYTES);
    if (!buildings) return not_a_save();
    file.buildings.reserve(*buildings);
    for (size_t i = 0; i < *buildings; i++) file.buildings.push_back(read_building(r, g));
    if (!r.ok()) return not_a_save();

    for (auto& f : file.factions) {
        if (!read_faction(r, g, f)) return not_a_save();
    }

    auto cells = read_count(r, MAX_MINED_CELLS, MINED_CELL_RECORD_BYTES);
    if (!cells) return not_a_save();
    file.depleted_cells.reserve(*cells);
    for (size_t i = 0; i < *cells; i++) {
        MinedCell c;
        c.cell.first = r.i32();
        c.cell.second = r.i32();
        c.amount = r.f32();
        c.tick = r.u64();
        file.depleted_cells.push_back(c);
    }
    if (!r.ok()) return not_a_save();

    // Slot 1 comes first in the file; slot 0 follows it only from version 8 on and otherwise stays
    // empty.
    if (!read_ai(r, file.ai_commanders[1])) return not_a_save();
    if (g.ai_own && !read_ai(r, file.ai_commanders[0])) return not_a_save();

    if (g.hoppers) {
        auto hoppers = read_count(r, MAX_HOPPERS, MIN_HOPPER_BYTES);
        if (!hoppers) return not_a_save();
        // The list is created even for a count of zero, so an empty list from version 2 or later
        // stays distinct from version 1, where all three optional lists are absent.
        auto& list = file.hoppers.emplace();
        list.reserve(*hoppers);
        for (size_t i = 0; i < *hoppers; i++) {
            if (!read_hopper(r, g, list.emplace_back())) return not_a_save();
        }

        // The limit is the unit count: with 50 units, 51 flags are refused and 49 are accepted.
        auto aboard = read_count(r, *units, 1);
        if (!aboard) return not_a_save();
        auto& flags = file.aboard.emplace();
        flags.reserve(*aboard);
        for (size_t i = 0; i < *aboard; i++) flags.push_back(r.flag() ? 1 : 0);

        auto tows = read_count(r, *units, 4);
        if (!tows) return not_a_save();
        auto& tow = file.tow_hopper.emplace();
        tow.reserve(*tows);
        for (size_t i = 0; i < *tows; i++) tow.push_back(r.i32());
        if (!r.ok()) return not_a_save();
    }

    // Runs last because it needs the complete record; a NaN can be read without any reader error,
    // so only this test catches it.
    if (!positions_finite(file)) return not_a_save();
    return file;
}

// Repeats decode's opening steps, so a bad magic or name is refused by both. The caller may pass
// just a prefix: 8 + 4 + 4096 + 16 = 4124 bytes cover the longest name.
std::optional<SaveHeader> read_header(std::span<const uint8_t> bytes) {
    if (!magic_version(bytes)) return std::nullopt;
    ByteReader r(bytes.subspan(8));
    uint32_t name_len = r.u32();
    if (!r.ok() || name_len > MAX_NAME_BYTES) return std::nullopt;
    auto name = r.text(name_len);
    if (!name || !env::is_valid_utf8(*name)) return std::nullopt;
    SaveHeader h;
    h.name = std::string(*name);
    h.saved_at = r.u64();
    h.tick = r.u64();
    // Catches a prefix that ends inside the save time or the tick.
    if (!r.ok()) return std::nullopt;
    return h;
}

}  // namespace vesk::savegame
