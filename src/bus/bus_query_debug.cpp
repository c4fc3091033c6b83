// Debug text of queries and replies, in the same form as the debug text of commands.

#include <cstdio>

#include <fmt/format.h>

#include "core/numeric.h"
#include "bus/bus_query.h"
#include "simulation/ai_screen.h"

namespace vesk {

namespace {

// The overloads for built-in and library types have to stand above Fields: its f() template finds
// them by ordinary lookup where it is defined, and argument-dependent lookup does not search this
// unnamed namespace. Pass a std::string rather than a literal, which would convert to bool first
// and print as true.
std::string text(bool v) { return v ? "true" : "false"; }
std::string text(double v) { return shortest(v); }
std::string text(float v) { return shortest(v); }
std::string text(uint32_t v) { return std::to_string(v); }
std::string text(uint16_t v) { return std::to_string(v); }
std::string text(uint8_t v) { return std::to_string(static_cast<unsigned>(v)); }
std::string text(const DVec3& v) { return fmt::format("[{}, {}, {}]", text(v.x), text(v.y), text(v.z)); }
std::string text(const AiWorldView& v) { return debug_text(v); }

std::string text(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the 0x20 test as
        // control bytes without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// The value inside goes through its own overload, so a string keeps its quotes: Some("a").
template <class T>
std::string text(const std::optional<T>& v) {
    return v ? fmt::format("Some({})", text(*v)) : std::string("None");
}

std::string text(const VisibleUnit& u) {
    // The binding names five elements by position, in the order visible_units() fills them; a
    // change of that order or count has to be made here too.
    const auto& [id, normal, lon, lat, faction] = u;
    return fmt::format("({}, {}, {}, {}, {})", text(id), text(normal), text(lon), text(lat), text(faction));
}

std::string text(const std::vector<VisibleUnit>& units) {
    std::string out = "[";
    for (size_t i = 0; i < units.size(); ++i) {
        if (i) out += ", ";
        out += text(units[i]);
    }
    return out + "]";
}

// "Name { a: 1, b: 2 }", or the bare name when there is no field.
class Fields {
public:
    explicit Fields(std::string_view name) : out_(name) {}
    template <class T>
    Fields& f(std::string_view name, const T& v) {
        // The first field opens the brace and later ones add a comma, so UnitPose with id 5 grows
        // to "UnitPose { id: 5" and done() closes it.
        out_ += any_ ? ", " : " { ";
        any_ = true;
        out_ += name;
        out_ += ": ";
        out_ += text(v);
        return *this;
    }
    // Returns a string of its own, so the chain can run on a temporary Fields that dies at the end
    // of the statement.
    std::string done() { return any_ ? out_ + " }" : out_; }

private:
    std::string out_;
    bool any_ = false;
};

// Joins several lambdas into one object with one overload set, so std::visit picks the lambda by
// the alternative's type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

// Each alternative needs a lambda that accepts it, so adding a query type without extending this
// list stops the build.
std::string debug_text(const Query& q) {
    return std::visit(
        Overloaded{
            [](const query::NearestFreeUnit&) { return Fields("NearestFreeUnit").done(); },
            [](const query::UnitPose& v) { return Fields("UnitPose").f("id", v.id).done(); },
            [](const query::CameraPose&) { return Fields("CameraPose").done(); },
            [](const query::PlacementValid&) { return Fields("PlacementValid").done(); },
            [](const query::BuildingNear& v) {
                return Fields("BuildingNear").f("point", v.point).f("radius_m", v.radius_m).done();
            },
            [](const query::Screenshot& v) { return Fields("Screenshot").f("path", v.path).done(); },
            [](const query::State&) { return Fields("State").done(); },
            [](const query::UiList&) { return Fields("UiList").done(); },
            [](const query::VisibleUnits& v) { return Fields("VisibleUnits").f("faction", v.faction).done(); },
            [](const query::MapSample& v) { return Fields("MapSample").f("point", v.point).done(); },
            [](const query::AiScreen& v) { return Fields("AiScreen").f("faction", v.faction).done(); },
        },
        q);
}

// JSON replies pass through the string overload like other text, so each quote inside them comes
// out with a backslash.
std::string debug_text(const Reply& r) {
    return std::visit(
        Overloaded{
            [](const reply::Unit& v) {
                return Fields("Unit").f("id", v.id).f("normal", v.normal).f("lon", v.lon).f("lat", v.lat).done();
            },
            [](const reply::Pose& v) {
                return Fields("Pose")
                    .f("normal", v.normal)
                    .f("lon", v.lon)
                    .f("lat", v.lat)
                    .f("ground_m", v.ground_m)
                    .done();
            },
            [](const reply::Camera& v) {
                return Fields("Camera").f("lon", v.lon).f("lat", v.lat).f("altitude_m", v.altitude_m).done();
            },
            [](const reply::Placement& v) {
                return Fields("Placement").f("valid", v.valid).f("message", v.message).done();
            },
            [](const reply::Building& v) {
                return Fields("Building").f("present", v.present).f("kind", v.kind).f("operational", v.operational).done();
            },
            [](const reply::Screenshot& v) { return Fields("Screenshot").f("path", v.path).f("ok", v.ok).done(); },
            [](const reply::State& v) { return Fields("State").f("json", v.json).done(); },
            [](const reply::Ui& v) { return Fields("Ui").f("json", v.json).done(); },
            [](const reply::Units& v) { return Fields("Units").f("units", v.units).done(); },
            [](const reply::MapSample& v) {
                return Fields("MapSample")
                    .f("ok", v.ok)
                    .f("height_m", v.height_m)
                    .f("slope", v.slope)
                    .f("buildability", v.buildability)
                    .f("ice_probability", v.ice_probability)
                    .f("material_id", v.material_id)
                    .f("material_name", v.material_name)
                    .done();
            },
            [](const reply::AiScreen& v) { return Fields("AiScreen").f("view", v.view).done(); },
        },
        r);
}

}  // namespace vesk
