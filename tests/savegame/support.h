/*
 * Gives each test a private data root on disk and the content to put in it. TempDataRoot makes a
 * folder, points VESK_DATA_DIR at it for as long as the object lives, and deletes it afterwards,
 * so it has to be created before the code under test looks up its folders. Files get there either
 * through that code or through write_file, fed with encoded saves, plain byte lists or a layout
 * chained together in Bytes; read_file brings them back for comparison. sample_save supplies a
 * save whose parts agree with each other, and callers change single fields of it.
 */
#pragma once
// Shared test helpers: a private data root per test, a hand-built little-endian byte
// builder for writing files from the format's layout, and a filled-in sample save.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/env.h"
#include "world/save_state.h"

namespace vesk::test {

// A fresh temporary folder used as the data root while the value lives.
class TempDataRoot {
public:
    // The override reads path_, so path_ has to be declared, and thus initialised, first.
    TempDataRoot() : path_(make_temp()), override_("VESK_DATA_DIR", path_.string()) {}
    ~TempDataRoot() {
        // The error_code form keeps remove_all from throwing for a file system error out of the
        // destructor. The body runs before the members are destroyed, so the override still holds
        // while the folder is deleted.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    // Only builds the path. A test that writes there before any save has to create the folder
    // itself.
    std::filesystem::path saves() const { return path_ / "saves"; }

private:
    static std::filesystem::path make_temp() {
        std::string templ = (std::filesystem::temp_directory_path() / "vesk_save_test_XXXXXX").string();
        // mkdtemp writes the chosen name over the X's and creates the folder, hence the writable
        // buffer. The returned pointer aims into templ and is turned into a path before templ goes
        // away.
        const char* made = ::mkdtemp(templ.data());
        if (!made) std::abort();
        return made;
    }
    std::filesystem::path path_;
    env::Override override_;
};

// Little-endian byte builder for hand-made files.
struct Bytes {
    std::vector<uint8_t> data;

    template <class T>
    Bytes& raw(T v) {
        // Copies the bytes in host order, so the result is little-endian on a little-endian host.
        // Values follow each other without padding, and returning the builder lets calls be
        // chained in file order.
        uint8_t b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        data.insert(data.end(), b, b + sizeof v);
        return *this;
    }
    Bytes& u8(uint8_t v) { return raw(v); }
    Bytes& u32(uint32_t v) { return raw(v); }
    Bytes& i32(int32_t v) { return raw(v); }
    Bytes& u64(uint64_t v) { return raw(v); }
    Bytes& f32(float v) { return raw(v); }
    Bytes& f64(double v) { return raw(v); }
    Bytes& vec3(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    // Adds the characters alone, without length or terminator. A caller writes the length first,
    // as in u32(2).text("v1").
    Bytes& text(std::string_view s) {
        // GCC 12 at -O2 reports the inlined copy of a range appended to an empty vector as writing
        // into a region of size 0 (a known false report of that version: the insert allocates first).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        data.insert(data.end(), s.begin(), s.end());
#pragma GCC diagnostic pop
        return *this;
    }
    size_t size() const { return data.size(); }
};

// Replaces an existing file completely. The parent folder must exist, since opening a stream does
// not create it.
inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty vector, so callers check the size before they
// index into it.
inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A save with every field set to a value other than its default.
inline SaveFile sample_save() {
    SaveFile f;
    f.name = "База «Север» 01";
    f.tick = 123456;
    f.war = 1;
    f.request_data = {.world_seed = 0xDEADBEEFCAFEull,
                      .pack_terrain = 1,
                      .site = {0.0, 0.6, 0.8},
                      .saved_at = 1765000000,
                      .camera_focus = {0.6, 0.0, 0.8},
                      .camera_distance = 2500.5};
    // The three units differ in several fields, so a mixed-up order shows. The last one (i = 2)
    // has health 88, anim_phase 0.5, home_colony 9 and job_target 7.
    for (int i = 0; i < 3; i++) {
        SavedUnit u;
        u.normal = {0.0, 0.8, 0.6 + i * 0.001};
        u.heading = {1.0, 0.0, 0.0};
        u.health = 90.0f - i;
        u.anim_phase = 0.25f * i;
        u.home_colony = 7u + i;
        u.load = 3.5f;
        u.workshop_shift = 2;
        u.job_target = 5 + i;
        u.gather_deposit = 11;
        u.build_site = 1;
        u.fuel_slot = 3;
        u.isru_from = -2;
        u.isru_to = 4;
        u.faction = static_cast<uint8_t>(i % 2);
        u.load_kind = 3;
        u.job_kind = 6;
        u.isru_substance = 2;
        u.load_full = 1;
        f.units.push_back(u);
    }
    SavedBuilding plain;
    plain.normal = {0.0, 0.0, 1.0};
    plain.heading = {0.0, 1.0, 0.0};
    plain.progress = 0.5f;
    plain.health = 400.0f;
    plain.carriers = 2;
    plain.store = 10.0f;
    plain.store2 = 11.0f;
    plain.feed_a = 12.0f;
    plain.feed_b = 13.0f;
    plain.colony_id = 4;
    plain.queue = 3;
    plain.enabled = 0;
    plain.kind = static_cast<uint8_t>(BuildingKind::TessFactory);
    plain.faction = 1;
    // Copies plain once it is filled and then sets a rally point, so the list holds one building
    // with it and one without.
    SavedBuilding rallied = plain;
    rallied.rally = DVec3{0.6, 0.8, 0.0};
    rallied.kind = static_cast<uint8_t>(BuildingKind::LandingPad);
    rallied.progress = 1.0f;
    rallied.enabled = 1;
    f.buildings = {plain, rallied};
    for (int side = 0; side < 2; side++) {
        SavedFaction& fa = f.factions[side];
        // Negative zero compares equal to zero, so a lost sign shows only when bytes are compared.
        fa.workshop_stocks = {{1.5f, 2.5f}, {-0.0f, 7.25f}};
        fa.order_gate = {0.0, 1.0, 0.0};
        fa.order_rally = {0.0, 0.0, 1.0};
        // Gives 250 and 251, which tells the two sides apart if they are swapped.
        fa.metal = 250.0f + side;
        fa.regolith = 230.0f;
        fa.water = 12.5f;
        fa.factory_metal = 4.0f;
        fa.factory_queue = 2;
        fa.factory_progress = 0.75f;
        fa.spawn_count = 9;
        fa.regolith_supply = 1;
        fa.order_spread = 1;
    }
    f.depleted_cells = {{{-3, 4}, 1.25f, 600}, {{10, -20}, 0.0f, 123000}};
    SavedAiCommander ai;
    ai.head = 42;
    ai.colonies = {{{DVec3{1, 0, 0}, DVec3{0, 1, 0}}, 77, 3}, {{DVec3{0, 0, 1}, DVec3{0, 0, -1}}, 88, 0}};
    ai.rng_state = 0x123456789ABCDEFull;
    ai.home_points = {DVec3{0, 1, 0}, DVec3{0, 0, 1}, DVec3{1, 0, 0}};
    ai.temper = 1.4f;
    ai.colony_cursor = 1;
    ai.flag = 1;
    f.ai_commanders[1] = ai;
    // Copied after ai is complete, then emptied: commander 0 covers a missing head and no
    // colonies, commander 1 covers both filled.
    SavedAiCommander own = ai;
    own.head.reset();
    own.colonies.clear();
    own.rng_state = 5;
    f.ai_commanders[0] = own;
    SavedHopper h;
    h.passengers = {0, 2};
    h.normal = {0.0, 1.0, 0.0};
    h.alt_m = 1200.5;
    h.flight_origin = {0.0, 0.0, 1.0};
    h.flight_target = {1.0, 0.0, 0.0};
    h.flight_elapsed_s = 12.0;
    h.flight_duration_s = 90.0;
    h.heading = {0.0, 0.0, -1.0};
    h.pitch = 0.3;
    h.velocity = {5.0, -1.0, 2.0};
    h.wreck_time_s = 4.5;
    h.fuel_kg = 3000.0f;
    h.refuel_kg_s = 2.5f;
    h.throttle = 0.8f;
    h.autoland = 1;
    h.faction = 1;
    h.state = static_cast<uint8_t>(HopperState::AutoFlight);
    f.hoppers = std::vector<SavedHopper>{h};
    // Has one entry per unit and agrees with the hopper's passengers: units 0 and 2 are marked,
    // unit 1 is not. tow_hopper below follows the same pattern with 0 and -1.
    f.aboard = std::vector<uint8_t>{1, 0, 1};
    f.tow_hopper = std::vector<int32_t>{0, -1, 0};
    return f;
}

}  // namespace vesk::test
