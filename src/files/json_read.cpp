#include "files/json_read.h"

#include <fmt/format.h>

namespace vesk::files {

Result<nlohmann::json> parse_json(std::string_view text, size_t max_depth) {
    using nlohmann::json;
    // The parser itself is iterative; a container that opens too deep is dropped unbuilt
    // and the whole document refused afterwards.
    bool too_deep = false;
    auto limit = [&](int depth, json::parse_event_t event, json&) {
        bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && static_cast<size_t>(depth) >= max_depth) {
            too_deep = true;
            return false;
        }
        return true;
    };
    try {
        json doc = json::parse(text, limit);
        if (too_deep) return failf("вложенность глубже {} уровней", max_depth);
        return doc;
    } catch (const json::exception& e) {
        return fail(e.what());
    }
}

}  // namespace vesk::files
