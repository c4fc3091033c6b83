#pragma once
// Step 15 of a playing frame: the network-match banners, the periodic autosave, the one
// notice line and the unit card's data. The choices are plain functions over plain inputs so
// that the frame's order of precedence can be checked without a window.

#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "menu/unit_card.h"
#include "net_match/driver.h"
#include "simulation/snapshot.h"

namespace vesk::app {

inline constexpr float AUTOSAVE_EVERY_S = 300.0f;
inline constexpr uint64_t AUTOSAVE_SLOT = 9;
inline constexpr float AUTOSAVE_NOTICE_S = 2.5f;
inline constexpr std::string_view SPAWN_PICK_PROMPT = "УКАЖИ ТОЧКУ СПАВНА КЛИКОМ ПО ЗЕМЛЕ (ПКМ - ОТМЕНА)";

// One line of text for the status box; ok draws it green, else red.
struct Notice {
    std::string text;
    bool ok = false;
    bool operator==(const Notice&) const = default;
};

// What the network match shows this frame: the end screen, our own lost link, or a notice.
struct NetBanner {
    enum class Kind : uint8_t { None, MatchEnd, ConnectionLost, Notice };
    Kind kind = Kind::None;
    std::string text;
    bool ok = false;
    bool operator==(const NetBanner&) const = default;
};

// A result title that is good news: it begins with "ПОБЕДА", "СОПЕРНИК" or "НИЧЬЯ".
bool good_result_title(std::string_view title);
// The first banner that applies: match ended, our link lost, the opponent's link lost, link
// restored (until its time), the match clock not started yet.
NetBanner net_banner(const net_match::NetSession& net, Instant now);

// The frame's notice line, highest rank first: the build-mode hint, the spawn-point prompt,
// the status notice, the screenshot notice. A timed notice ages only while it shows. In
// first-person and cockpit frames the status notice belongs to the view control (which ages
// and draws it), so here it only holds the screenshot notice back.
struct NoticeInputs {
    std::optional<Notice> build_hint;
    bool spawn_pick = false;
    bool strategic = true;
};
std::optional<Notice> notice_line(const NoticeInputs& in, const std::string& status_text, float& status_left,
                                  const std::string& shot_text, float& shot_left, float dt);

// Adds dt of play; every 300 s asks the simulation thread for a save into slot 9 named "АВТО "
// and the default name of the snapshot's tick, and shows "АВТОСОХРАНЕНИЕ: СЛОТ 10". Nothing in
// a network match; without a simulation thread the attempt is skipped. True when a save was asked.
bool autosave_step(AppState& s, float dt);

// The unit card's record from the frame's snapshot and the simulation thread's rates.
menu::UnitCardInfo unit_card_info(const WorldSnapshot& snap, uint8_t side, float tps, float snapshot_ms);
// The card's top edge: the HUD readouts' top offset plus 40 card pixels, a card pixel being
// max(round(H / 240 · u), 2).
float unit_card_top(uint32_t width, uint32_t height, float ui_scale, bool hud_collapsed);

// The whole step, drawn into the interface canvas after the HUD.
void frame_notices(AppState& s, const WorldSnapshot& snap, float dt, Instant now);

}  // namespace vesk::app
