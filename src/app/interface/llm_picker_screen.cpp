/*
 * Turns the application state and a catalogue result into the one view that the picker drawing
 * takes. The first function takes the current fetch's result, or null when there is no fetch, and
 * the second builds the view from it and draws. The view is filled anew on each call, so a changed
 * result shows at the next draw.
 */
#include "app/interface/llm_picker_screen.h"

#include <string>
#include <variant>
#include <vector>

#include "app/interface/llm_picker_actions.h"
#include "llm_link/picker.h"
#include "menu/llm_picker.h"

namespace vesk::app {

void draw_llm_picker_screen(AppState& s) {
    if (const llm_link::CatalogFetch* fetch = s.llm_catalog->current()) {
        const llm_link::CatalogState state = fetch->catalog()->get();
        draw_llm_picker_over(s, &state);
    } else {
        draw_llm_picker_over(s, nullptr);
    }
}

void draw_llm_picker_over(AppState& s, const llm_link::CatalogState* state) {
    menu::LlmPickerView view;
    std::vector<menu::PickerModel> models;
    std::string error;
    std::vector<size_t> filtered;
    // A null state, or one holding neither a list nor a failure, leaves the view's default
    // catalogue value with no models and no error.
    if (const auto* list = state ? std::get_if<std::vector<llm_link::ModelEntry>>(state) : nullptr) {
        view.catalogue = menu::PickerCatalogue::Loaded;
        for (const llm_link::ModelEntry& e : *list) models.push_back({e.id, e.context_length, e.free});
        // These are positions in the whole list, so `models` must keep every entry in list order.
        for (const uint64_t i : llm_link::filtered_model_indices(*list, s.llm_search, s.llm_picker.free_only))
            filtered.push_back(static_cast<size_t>(i));
    } else if (const auto* failed = state ? std::get_if<llm_link::CatalogFailed>(state) : nullptr) {
        view.catalogue = menu::PickerCatalogue::Failed;
        error = failed->message;
    }
    const std::string masked = llm_link::mask_key(s.llm_key);
    view.mode = s.llm_picker.mode;
    view.bench_side = s.llm_picker.side;
    view.masked_key = masked;
    view.base_url = s.llm_base_url;
    view.focus = s.llm_focus;
    view.search = s.llm_search;
    view.free_filter = s.llm_picker.free_only;
    view.models = models;
    view.error = error;
    view.filtered = filtered;
    view.page = s.llm_picker.page;
    view.selected = s.llm_picker.selection;
    view.status = s.llm_status;
    menu::draw_llm_picker(s.ui, s.gpu.config.width, s.gpu.config.height, s.menu_time, view);
}

}  // namespace vesk::app
