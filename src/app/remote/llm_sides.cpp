/*
 * Runs the language-model sides of a game, from the model catalog to the commanders.
 * start_llm_commanders fills up to two side records; after that, observations flow out to the
 * records at a fixed tick interval, and batches of orders are drained from them onto the command
 * bus. The last observation tick and the cycle counter are shared by both sides, so they observe
 * in step. stop_llm_sides empties the records, after which observing and draining do nothing.
 */
#include "app/remote/llm_sides.h"

#include <filesystem>

#include <fmt/format.h>

#include "app/remote/llm_observe.h"
#include "core/log.h"
#include "demo_gates/gate_records.h"
#include "llm_link/commander.h"
#include "llm_link/http_client.h"
#include "llm_link/picture.h"
#include "llm_link/proxy.h"
#include "llm_link/receive.h"

namespace vesk::app {

namespace {

llm_link::LlmSide spawn(const llm_link::CommanderOrder& order, const std::string& log_dir) {
    std::error_code ignored;
    // A failure here is ignored and the commander is started all the same.
    std::filesystem::create_directories(log_dir, ignored);
    llm_link::CommanderConfig c;
    c.side = order.side;
    c.model_id = order.choice.model_id;
    c.api_key = order.choice.key;
    c.base_url = order.choice.base_url;
    c.image_input = order.choice.image_input;
    c.proxy = llm_link::resolve_llm_proxy();
    c.log_path = fmt::format("{}/llm_side{}.log", log_dir, order.side);
    return llm_link::spawn_commander(std::move(c));
}

}  // namespace

void refresh_model_catalog(AppState& app, bool force) {
    const std::string address = llm_link::trim_base_url(app.llm_base_url);
    if (address.empty()) {
        app.llm_status = "ВВЕДИ URL ПРОВАЙДЕРА";
        return;
    }
    // An unforced refresh is skipped only if a catalog is present and came from this same trimmed
    // address; with none loaded, it tries again.
    if (!force && app.llm_catalog->current() != nullptr && address == app.llm_catalog_url) return;
    app.llm_catalog_url = address;
    // Page and selection refer to the old list, so they are cleared before the new request starts.
    app.llm_picker.page = 0;
    app.llm_picker.selection.reset();
    app.llm_catalog->start(address, app.llm_key, llm_link::resolve_llm_proxy());
}

void llm_picker_tick(AppState& app, Instant now) {
    if (app.llm_refresh_due && now >= *app.llm_refresh_due) {
        // Cleared first so that one deadline causes one refresh, not one on each following tick.
        app.llm_refresh_due.reset();
        refresh_model_catalog(app, true);
    }
    app.llm_catalog->reap();
}

void start_llm_commanders(AppState& app, const llm_link::StartOutcome& start, const std::string& log_dir,
                          const std::string& view_path) {
    auto& lg = log::target("vesk::llm_link");
    // A new game's ticks may start below the old game's last one; without the reset, a leftover
    // 5000 would hold back observations until the new game had passed it.
    app.llm_last_observation_tick.reset();
    // A capture left by an earlier game or another program must never reach this game's models.
    std::error_code ignored;
    std::filesystem::remove(view_path, ignored);
    std::filesystem::remove(view_path + ".json", ignored);
    app.llm_view_asked = false;
    for (const auto& order : start.commanders) {
        // Slot 1 is used only for side 1 in mode 4. In other modes a model playing side 1 sits in
        // slot 0, so later code must read record->side and not take the slot number for the side.
        const bool second_record = start.game_mode == 4 && order.side == 1;
        auto& record = app.llm_side_records[second_record ? 1 : 0];
        record.reset();  // stops and joins the old commander first
        record = spawn(order, log_dir);
        if (start.game_mode == 4)
            lg.info("РЕЖИМ LLM-vs-LLM: сторона {} — {}", order.side, order.choice.model_id);
        else
            lg.info("РЕЖИМ LLM: модель {} играет стороной {}", order.choice.model_id, order.side);
    }
}

bool llm_observation_due(const AppState& app, uint64_t tick) {
    // Due at once when nothing was sent yet. With an interval of 100 and a last tick of 400, the
    // next is due at 500.
    return !app.llm_last_observation_tick || tick >= *app.llm_last_observation_tick + LLM_OBSERVATION_EVERY_TICKS;
}

bool llm_next_cycle_takes_picture(const AppState& app) {
    bool any_images = false;
    for (const auto& record : app.llm_side_records) any_images = any_images || (record && record->image_input);
    // The counter is raised only in offer_llm_observations, so the coming cycle is the current
    // count plus one.
    return llm_link::cycle_takes_picture(app.llm_observation_cycles + 1, any_images);
}

void llm_frame_observations(AppState& app, const WorldSnapshot& snap, const std::string& view_path) {
    if (!app.llm_side_records[0] && !app.llm_side_records[1]) return;
    // Tested before the picture is handled; otherwise a screenshot could be requested on frames
    // that send no observation.
    if (!llm_observation_due(app, snap.tick)) return;
    std::optional<std::string> picture;
    if (llm_next_cycle_takes_picture(app)) {
        // This frame's view is written at its end: the file holds the capture this game asked
        // for on its previous picture cycle, and nothing of this game before its first.
        if (app.llm_view_asked) picture = llm_link::picture_from_file(view_path);
        app.bus_query(query::Screenshot{view_path});
        app.llm_view_asked = true;
    }
    offer_llm_observations(app, snap, picture);
}

void offer_llm_observations(AppState& app, const WorldSnapshot& snap, const std::optional<std::string>& picture) {
    if (!app.llm_side_records[0] && !app.llm_side_records[1]) return;
    if (!llm_observation_due(app, snap.tick)) return;
    // The tick is stamped here and not in llm_frame_observations, because an earlier stamp would
    // make the due test above fail and nothing would be sent.
    app.llm_last_observation_tick = snap.tick;
    ++app.llm_observation_cycles;
    for (auto& record : app.llm_side_records) {
        if (!record) continue;
        const uint8_t side = record->side;
        std::optional<PlacementRefusal> ui_refusal;
        if (const auto& r = app.last_refusal[side & 1]) ui_refusal = PlacementRefusal{r->tick, std::string(r->text)};
        auto obs = llm_observation(snap, side, ui_refusal);
        // Both sides are offered the same picture, and picture_for_side decides by the record's
        // image_input what this one gets.
        obs.screenshot = llm_link::picture_for_side(record->image_input, picture);
        record->observations.send_replacing(std::move(obs));
    }
}

size_t drain_llm_batches(AppState& app, const WorldSnapshot& snap) {
    size_t taken = 0;
    auto faction_of = [&](uint32_t id) -> std::optional<uint8_t> {
        // An id from a model may lie beyond the snapshot's units; it then has no faction, which
        // spares an out-of-range read.
        if (id >= snap.faction.size()) return std::nullopt;
        return snap.faction[id];
    };
    for (auto& record : app.llm_side_records) {
        if (!record) continue;
        while (auto batch = record->batches.try_recv()) {
            ++taken;
            // The selection belongs to the record, so it carries over from one batch to the next.
            for (auto& c : llm_link::apply_llm_batch(record->side, record->selection, *batch, faction_of)) {
                // Must come before the push, which moves the command away.
                app.gates->llm_hop.note_model_command(record->side, c.command);
                app.bus.push(std::move(c.command), c.origin);
            }
        }
    }
    return taken;
}

void stop_llm_sides(AppState& app) {
    // The records go first, so the commanders have ended before the observation state is cleared.
    for (auto& record : app.llm_side_records) record.reset();
    app.llm_last_observation_tick.reset();
    app.llm_view_asked = false;
}

}  // namespace vesk::app
