// The reader's limits applied before writing, so that a save the reader would refuse is
// reported as a failed save instead of being written.

#include <cmath>

#include "core/env.h"
#include "savegame/codec.h"

namespace vesk::savegame {
namespace {

// One NaN or infinite component is enough to reject the vector.
bool finite(const DVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The limit itself is allowed: 10 passengers pass, 11 fail. The text names the item, its count and
// the limit for the player.
Result<void> within(size_t n, size_t limit, std::string_view what) {
    if (n > limit) return failf("сохранение не записано: {} {} (не больше {})", what, n, limit);
    return {};
}

}  // namespace

// Shared by both directions: check_writable calls it before a save is written and decode calls it
// on the finished record, so the two agree on which coordinates are acceptable.
bool positions_finite(const SaveFile& file) {
    for (const auto& u : file.units) {
        if (!finite(u.normal) || !finite(u.heading)) return false;
    }
    for (const auto& b : file.buildings) {
        // The rally point is optional and is tested only when the building has one.
        if (!finite(b.normal) || !finite(b.heading) || (b.rally && !finite(*b.rally))) return false;
    }
    for (const auto& f : file.factions) {
        if (!finite(f.order_gate) || !finite(f.order_rally)) return false;
    }
    for (const auto& ai : file.ai_commanders) {
        // A faction slot without a commander has nothing to test.
        if (!ai) continue;
        for (const auto& p : ai->home_points) {
            if (!finite(p)) return false;
        }
        for (const auto& c : ai->colonies) {
            if (!finite(c.points[0]) || !finite(c.points[1])) return false;
        }
    }
    if (file.hoppers) {
        for (const auto& h : *file.hoppers) {
            if (!finite(h.normal) || !finite(h.flight_origin) || !finite(h.flight_target) || !finite(h.heading))
                return false;
        }
    }
    const SaveRequestData& req = file.request_data;
    return finite(req.site) && finite(req.camera_focus) && std::isfinite(req.camera_distance);
}

Result<void> check_writable(const SaveFile& file) {
    // The limit is in bytes, not characters: a Cyrillic letter takes two in UTF-8, so 4096 bytes
    // hold 2048 of them.
    if (file.name.size() > MAX_NAME_BYTES)
        return failf("сохранение не записано: имя длиннее {} байт", MAX_NAME_BYTES);
    if (!env::is_valid_utf8(file.name)) return fail("сохранение не записано: имя не в UTF-8");
    // Kept because the per-unit lists below are limited by the actual unit count, not by a
    // constant.
    const size_t units = file.units.size();
    VESK_TRY(within(units, MAX_UNITS, "юнитов"));
    VESK_TRY(within(file.buildings.size(), MAX_BUILDINGS, "зданий"));
    for (const auto& f : file.factions) VESK_TRY(within(f.workshop_stocks.size(), MAX_WORKSHOP_PAIRS, "пар мастерских"));
    VESK_TRY(within(file.depleted_cells.size(), MAX_MINED_CELLS, "выработанных клеток"));
    for (const auto& ai : file.ai_commanders) {
        if (ai) VESK_TRY(within(ai->colonies.size(), MAX_AI_COLONIES, "колоний ИИ"));
    }
    if (file.hoppers) {
        VESK_TRY(within(file.hoppers->size(), MAX_HOPPERS, "хопперов"));
        for (const auto& h : *file.hoppers) VESK_TRY(within(h.passengers.size(), MAX_PASSENGERS, "пассажиров хоппера"));
    }
    // decode reads both per-unit lists with the unit count as their limit, so a longer list would
    // make the file unreadable. A shorter one passes on both sides.
    if (file.aboard) VESK_TRY(within(file.aboard->size(), units, "флагов посадки"));
    if (file.tow_hopper) VESK_TRY(within(file.tow_hopper->size(), units, "номеров хопперов"));
    // Comes after the counts, so the walk over all records only runs on lists of permitted length.
    if (!positions_finite(file)) return fail("сохранение не записано: нечисловые координаты");
    return {};
}

}  // namespace vesk::savegame
