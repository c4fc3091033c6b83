#include "llm_link/tool_args.h"

#include <cmath>

namespace vesk::llm_link {

namespace {

constexpr double DEG = 0.017453292519943295;

}  // namespace

const nlohmann::json* tool_arg(const nlohmann::json& args, const char* key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

std::vector<uint32_t> json_ids(const nlohmann::json& value) {
    std::vector<uint32_t> ids;
    if (!value.is_array()) return ids;
    for (const auto& e : value) {
        if (e.is_number_unsigned()) {
            ids.push_back(static_cast<uint32_t>(e.get<uint64_t>()));
        } else if (e.is_number_integer() && e.get<int64_t>() >= 0) {
            ids.push_back(static_cast<uint32_t>(static_cast<uint64_t>(e.get<int64_t>())));
        }
    }
    return ids;
}

std::optional<BuildingKind> building_kind_from_name(std::string_view name) {
    for (BuildingKind k : ALL_BUILDING_KINDS)
        if (debug_name(k) == name) return k;
    return std::nullopt;
}

DVec3 direction_from_lonlat(double lon_deg, double lat_deg) {
    const double lon = lon_deg * DEG;
    const double lat = lat_deg * DEG;
    return {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
}

std::variant<Command, std::string> parse_lonlat_args(std::string_view tool, const nlohmann::json& args) {
    if (tool == "hopper_board") {
        const auto* pad = tool_arg(args, "pad_idx");
        if (pad == nullptr || !pad->is_number_integer() || (!pad->is_number_unsigned() && pad->get<int64_t>() < 0))
            return std::string("нужен целый pad_idx");
        return Command{cmd::HopperBoard{0, pad->get<uint64_t>(), {}}};
    }
    if (tool == "hopper_launch") {
        const auto* lon = tool_arg(args, "lon");
        const auto* lat = tool_arg(args, "lat");
        if (lon == nullptr || !lon->is_number()) return std::string("нужен lon в градусах");
        if (lat == nullptr || !lat->is_number()) return std::string("нужен lat в градусах");
        const double lo = lon->get<double>();
        const double la = lat->get<double>();
        if (!std::isfinite(lo) || lo < -180.0 || lo > 180.0) return std::string("lon должен быть конечным числом от -180 до 180");
        if (!std::isfinite(la) || la < -90.0 || la > 90.0) return std::string("lat должен быть конечным числом от -90 до 90");
        return Command{cmd::HopperLaunch{0, direction_from_lonlat(lo, la)}};
    }
    return Command{cmd::HopperUnload{0}};
}

}  // namespace vesk::llm_link
