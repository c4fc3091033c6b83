// Writer of the newest savegame version.
//
// Field mapping of the records whose fields the format names generically (kept in the order
// of the saved records, which matches the versions in which the fields appeared):
//   unit:     task word 1 = workshop_shift, task byte = job_kind, task word 2 = job_target,
//             task word 3 = gather_deposit, colony index = build_site, unit flag = load_full,
//             task word 4 = fuel_slot, route words 1/2 = isru_from/isru_to,
//             route byte = isru_substance
//   faction:  value A = factory_metal, word B = spawn_count, pairs = workshop_stocks (the
//             f32 bits of each value), flag A = regolith_supply, point A = order_gate,
//             point B = order_rally, flag B = order_spread
//   hopper:   hopper value = refuel_kg_s, flight value A = pitch, B = throttle,
//             C = wreck_time_s, hopper flag = autoland
//   AI part:  optional value = head, pending colony = colony_cursor, flag = flag,
//             random factor = temper
//   file:     AI part of faction 1 first (ai_commanders[1]), then that of faction 0.

#include <bit>

#include "savegame/codec.h"
#include "savegame/wire.h"

namespace vesk::savegame {
namespace {

void write_unit(ByteWriter& w, const SavedUnit& u) {
    w.vec3(u.normal);
    w.vec3(u.heading);
    w.u8(u.faction);
    w.f32(u.health);
    w.f32(u.anim_phase);
    w.u32(u.home_colony);
    w.f32(u.load);
    w.u8(u.load_kind);
    w.i32(u.workshop_shift);
    w.u8(u.job_kind);
    w.i32(u.job_target);
    w.i32(u.gather_deposit);
    w.i32(u.build_site);
    w.u8(u.load_full);
    w.i32(u.fuel_slot);
    w.i32(u.isru_from);
    w.i32(u.isru_to);
    w.u8(u.isru_substance);
}

void write_building(ByteWriter& w, const SavedBuilding& b) {
    w.u8(b.kind);
    w.vec3(b.normal);
    w.vec3(b.heading);
    w.u8(b.faction);
    w.f32(b.progress);
    w.f32(b.health);
    w.u8(b.enabled);
    w.u32(b.carriers);
    w.u8(b.rally ? 1 : 0);
    if (b.rally) w.vec3(*b.rally);
    w.f32(b.store);
    w.f32(b.store2);
    w.f32(b.feed_a);
    w.f32(b.feed_b);
    w.u32(b.colony_id);
    w.u32(b.queue);
}

void write_faction(ByteWriter& w, const SavedFaction& f) {
    w.f32(f.metal);
    w.f32(f.regolith);
    w.f32(f.water);
    w.f32(f.factory_metal);
    w.u32(f.factory_queue);
    w.f32(f.factory_progress);
    w.u32(f.spawn_count);
    w.count(f.workshop_stocks.size());
    for (const auto& [regolith, metal] : f.workshop_stocks) {
        w.u32(std::bit_cast<uint32_t>(regolith));
        w.u32(std::bit_cast<uint32_t>(metal));
    }
    w.u8(f.regolith_supply);
    w.vec3(f.order_gate);
    w.vec3(f.order_rally);
    w.u8(f.order_spread);
}

void write_ai(ByteWriter& w, const std::optional<SavedAiCommander>& ai) {
    if (!ai) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.u64(ai->rng_state);
    for (const auto& p : ai->home_points) w.vec3(p);
    w.f32(ai->temper);
    w.u8(ai->flag);
    w.u8(ai->head ? 1 : 0);
    if (ai->head) w.u64(*ai->head);
    w.u32(ai->colony_cursor);
    w.count(ai->colonies.size());
    for (const auto& c : ai->colonies) {
        w.vec3(c.points[0]);
        w.vec3(c.points[1]);
        w.u64(c.data);
        w.u8(c.marker);
    }
}

void write_hopper(ByteWriter& w, const SavedHopper& h) {
    w.u8(h.faction);
    w.vec3(h.normal);
    w.f64(h.alt_m);
    w.u8(h.state);
    w.f32(h.fuel_kg);
    w.f32(h.refuel_kg_s);
    w.count(h.passengers.size());
    for (uint32_t p : h.passengers) w.u32(p);
    w.vec3(h.flight_origin);
    w.vec3(h.flight_target);
    w.f64(h.flight_elapsed_s);
    w.f64(h.flight_duration_s);
    w.vec3(h.heading);
    w.f64(h.pitch);
    w.f32(h.throttle);
    w.vec3(h.velocity);
    w.u8(h.autoland);
    w.f64(h.wreck_time_s);
}

// Room for the big sections up front: growing the buffer by doubling costs more than the
// writing itself (every larger size is a fresh, zero-filled allocation).
size_t expected_size(const SaveFile& file) {
    const size_t riders = file.aboard ? file.aboard->size() : 0;
    const size_t tows = file.tow_hopper ? file.tow_hopper->size() : 0;
    return 64 * 1024 + file.units.size() * UNIT_RECORD_BYTES + file.buildings.size() * (BUILDING_RECORD_BYTES + 24) +
           file.depleted_cells.size() * MINED_CELL_RECORD_BYTES + riders + tows * sizeof(int32_t);
}

}  // namespace

std::vector<uint8_t> encode(const SaveFile& file) {
    ByteWriter w(expected_size(file));
    w.bytes(MAGIC_PREFIX.data(), MAGIC_PREFIX.size());
    w.u8(static_cast<uint8_t>(NEWEST_VERSION));
    w.count(file.name.size());
    w.bytes(file.name.data(), file.name.size());
    const SaveRequestData& r = file.request_data;
    w.u64(r.saved_at);
    w.u64(file.tick);
    w.u64(r.world_seed);
    w.u8(r.pack_terrain);
    w.vec3(r.site);
    w.vec3(r.camera_focus);
    w.f64(r.camera_distance);
    w.u8(file.war);

    w.count(file.units.size());
    for (const auto& u : file.units) write_unit(w, u);
    w.count(file.buildings.size());
    for (const auto& b : file.buildings) write_building(w, b);
    write_faction(w, file.factions[0]);
    write_faction(w, file.factions[1]);
    w.count(file.depleted_cells.size());
    for (const auto& c : file.depleted_cells) {
        w.i32(c.cell.first);
        w.i32(c.cell.second);
        w.f32(c.amount);
        w.u64(c.tick);
    }
    write_ai(w, file.ai_commanders[1]);
    write_ai(w, file.ai_commanders[0]);

    static const std::vector<SavedHopper> no_hoppers;
    const auto& hoppers = file.hoppers ? *file.hoppers : no_hoppers;
    w.count(hoppers.size());
    for (const auto& h : hoppers) write_hopper(w, h);
    w.count(file.aboard ? file.aboard->size() : 0);
    if (file.aboard) w.bytes(file.aboard->data(), file.aboard->size());
    w.count(file.tow_hopper ? file.tow_hopper->size() : 0);
    if (file.tow_hopper) {
        for (int32_t h : *file.tow_hopper) w.i32(h);
    }
    return w.take();
}

}  // namespace vesk::savegame
