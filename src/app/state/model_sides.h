#pragma once
// The language-model picker and the model sides of the running game. One part of `AppState`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/state/llm_picker_state.h"
#include "camera/camera.h"
#include "core/box.h"

// The catalogue jobs and the sides are boxed (threads); a file that uses them includes
// llm_link/catalog.h or llm_link/commander.h.
namespace vesk::llm_link {
class CatalogJobs;
struct LlmSide;
}  // namespace vesk::llm_link

namespace vesk {

struct ModelSides {
    // Out of line (app/state/model_sides.cpp), where the boxed types are known.
    ModelSides();
    ModelSides(ModelSides&&) noexcept;
    ModelSides& operator=(ModelSides&&) noexcept;
    ~ModelSides();

    // Language-model picker.
    bool llm_picker_open = false;
    uint8_t llm_focus = 0;  // 0 key, 1 address, 2 search
    std::string llm_key;
    std::string llm_base_url;
    std::string llm_search;
    app::LlmPickerState llm_picker;
    // A key or address edit refreshes the catalogue only this long after the last one, so the
    // key never goes to a partly typed host.
    std::optional<Instant> llm_refresh_due;
    // The model catalogue: the current fetch and replaced ones still ending, the address of the
    // latest fetch and the picker's one-line status.
    Box<llm_link::CatalogJobs> llm_catalog;  // always present once the state is built
    std::string llm_catalog_url;
    std::string llm_status;
    // The language-model sides of the running game (app/remote/llm_sides.cpp): the first record holds
    // the only commander of modes 2 and 3 and side 0's of mode 4, the second side 1's of mode 4.
    std::array<Box<llm_link::LlmSide>, 2> llm_side_records;
    std::optional<uint64_t> llm_last_observation_tick;
    uint64_t llm_observation_cycles = 0;
    // Whether this game has asked for a capture of its view for the models: until it has, the
    // capture file holds nothing of this game and is not read.
    bool llm_view_asked = false;
};

}  // namespace vesk
