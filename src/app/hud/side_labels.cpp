/*
 * Chooses the captions of both sides: a fixed pair for the observer game, otherwise the label of
 * the first commander record found for each side, with a player or opponent text as the fallback.
 */
#include "app/hud/side_labels.h"

#include "app/state/match_link.h"
#include "llm_link/commander.h"
#include "llm_link/picker.h"

namespace vesk::app {

std::optional<std::string> llm_side_label(const AppState& app, uint8_t side) {
    for (const auto& record : app.llm_side_records)
        if (record && record->side == side) return llm_link::side_label(record->model_id);
    return std::nullopt;
}

SideLabels side_labels(const AppState& app) {
    if (app.ai_vs_ai_observer) return {"ИИ-КОМАНДИР 1", "ИИ-КОМАНДИР 2"};
    // Any nonzero own_side counts as side 1.
    const uint8_t own = app.match_flag && app.own_side != 0 ? 1 : 0;
    const uint8_t other = own == 0 ? 1 : 0;
    SideLabels out;
    out.own = llm_side_label(app, own).value_or("ИГРОК");
    out.other = llm_side_label(app, other).value_or(match_feed_open(app) ? "СЕТЕВОЙ ПРОТИВНИК" : "ПРОТИВНИК");
    return out;
}

}  // namespace vesk::app
