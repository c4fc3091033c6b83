// The model picker's presses. The texts (key, address, search) change only through LlmInput on
// the bus, so typing, pasting and scripted input take one road.

#include "app/interface/llm_picker_actions.h"

#include "app/controls/clipboard.h"
#include "app/remote/llm_sides.h"
#include "files/text.h"

namespace vesk::app {

namespace {

bool world_loaded(const AppState& app) { return app.terrain != nullptr || app.sim_thread || app.sim; }

// Empty when there is no fetch and also when the fetch holds something other than a model list.
// The state is a local copy, so its list can be moved out without touching the catalogue.
std::optional<std::vector<llm_link::ModelEntry>> loaded_catalog(const AppState& app) {
    const llm_link::CatalogFetch* fetch = app.llm_catalog->current();
    if (fetch == nullptr) return std::nullopt;
    auto state = fetch->catalog()->get();
    if (auto* list = std::get_if<std::vector<llm_link::ModelEntry>>(&state)) return std::move(*list);
    return std::nullopt;
}

void open_picker(AppState& app, uint8_t mode) {
    app.llm_picker_open = true;
    app.llm_picker.mode = mode;
    // A message left from an earlier visit would otherwise still be on show.
    app.llm_status.clear();
    refresh_model_catalog(app, false);
}

// Takes the field from the current focus and sends the trimmed text as LlmInput, leaving the field
// itself untouched here. A paste into the search clears the status line.
void paste(AppState& app, const CommandOrigin& origin) {
    const std::optional<std::string> text = clipboard_text();
    if (!text) {
        app.llm_status = "БУФЕР ПУСТ ИЛИ НЕДОСТУПЕН";
        return;
    }
    const uint8_t field = app.llm_focus;
    app.llm_status = field == 1 ? "URL ВСТАВЛЕН" : field == 2 ? "" : "КЛЮЧ ВСТАВЛЕН";
    app.bus.push(cmd::LlmInput{field, std::string(savegame::trim_unicode_space(*text))}, origin);
}

}  // namespace

// An empty result can mean that no catalogue is loaded or that nothing matches the filter.
std::vector<uint64_t> picker_filtered_indices(const AppState& app) {
    const auto catalog = loaded_catalog(app);
    if (!catalog) return {};
    return llm_link::filtered_model_indices(*catalog, app.llm_search, app.llm_picker.free_only);
}

// Copies the picker's fields into a PickerState, lets llm_link decide on the start, and writes
// back what that step may change. A world is then started only if the outcome asks for one.
void start_llm_game(AppState& app) {
    if (!app.llm_picker_open) return;
    LlmPickerState& picker = app.llm_picker;
    llm_link::PickerState p;
    p.mode = picker.mode;
    p.side = picker.side;
    p.key = app.llm_key;
    p.base_url = app.llm_base_url;
    p.search = app.llm_search;
    p.free_only = picker.free_only;
    p.page = picker.page;
    p.selection = picker.selection;
    p.status = app.llm_status;
    // Moved out here and moved back after the call. The write-back has to stay ahead of the early
    // return, or the first side's choice would be lost.
    p.first_side = std::move(picker.first_side);
    const auto catalog = loaded_catalog(app);
    const llm_link::StartOutcome start = llm_link::start_llm_game(p, world_loaded(app), catalog ? &*catalog : nullptr);
    picker.side = p.side;
    picker.selection = p.selection;
    picker.first_side = std::move(p.first_side);
    app.llm_search = std::move(p.search);
    app.llm_status = std::move(p.status);
    // Without a start the picker stays open and shows the updated side, selection and status.
    if (!start.start_world) return;

    app.game_mode = static_cast<GameMode>(start.game_mode);
    app.llm_picker_open = false;
    app.modes_open = false;
    app.start_world(true);
    // If no world came up, there is nothing to focus on and no commanders are started.
    if (!world_loaded(app)) return;
    app.focus_first_unit(0);
    app.playing = true;
    start_llm_commanders(app, start);
}

// Returns true for a press that belongs to the picker, even if it changed nothing, and false for
// other buttons.
bool apply_llm_picker_action(AppState& app, UiButton id, const CommandOrigin& origin) {
    using K = UiButtonKind;
    LlmPickerState& picker = app.llm_picker;
    switch (id.kind) {
        case K::ModeLlmVsAi: open_picker(app, 2); return true;
        case K::ModePlayerVsLlm:
            picker.side = 0;
            open_picker(app, 3);
            return true;
        case K::ModeLlmVsLlm:
            picker.side = 0;
            // A first side left from an abandoned two-model setup must not enter the new one.
            picker.first_side.reset();
            open_picker(app, 4);
            return true;
        case K::LlmBack: app.llm_picker_open = false; return true;
        case K::LlmFocusKey: app.llm_focus = 0; return true;
        case K::LlmFocusUrl: app.llm_focus = 1; return true;
        case K::LlmFocusSearch: app.llm_focus = 2; return true;
        case K::LlmPaste: paste(app, origin); return true;
        case K::LlmFree:
            picker.free_only = !picker.free_only;
            // Switching the filter renumbers the rows, so the page and selection start afresh.
            picker.page = 0;
            picker.selection.reset();
            return true;
        case K::LlmRetry:
            app.llm_status.clear();
            // At once: a debounced refresh still waiting would only repeat this one.
            app.llm_refresh_due.reset();
            refresh_model_catalog(app, true);
            return true;
        case K::LlmPrev:
            // The check stops the page number at zero.
            if (picker.page > 0) --picker.page;
            return true;
        case K::LlmNext: ++picker.page; return true;
        case K::LlmRow0:
        case K::LlmRow1:
        case K::LlmRow2:
        case K::LlmRow3:
        case K::LlmRow4:
        case K::LlmRow5:
            // The selection counts rows across pages: on page 2, LlmRow3 gives 2 * PICKER_ROWS +
            // 3. The subtraction relies on the row buttons having consecutive numbers.
            picker.selection = picker.page * llm_link::PICKER_ROWS +
                               (id.number() - UiButton(UiButton::LlmRow0).number());
            return true;
        case K::LlmStart: start_llm_game(app); return true;
        default: return false;
    }
}

}  // namespace vesk::app
