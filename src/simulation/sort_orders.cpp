/*
 * Supplies "comes before" predicates for directory entries and for JSON objects with coordinates.
 * Names pass through ICU lowercasing and are then compared byte by byte, while JSON members are
 * reduced to integers, with -1 standing in for unusable ones.
 */
#include "simulation/sort_orders.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>
#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include "core/numeric.h"

namespace vesk::savegame {
namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

}  // namespace

std::string full_lowercase(std::string_view utf8) {
    if (utf8.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale is the root locale: no language tailoring.
    std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) return std::string(utf8);
    const auto len = static_cast<int32_t>(utf8.size());
    std::string out(utf8.size() * 3 + 4, '\0');
    // On overflow ICU still returns the full length needed, which sizes the second attempt.
    int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), utf8.data(), len,
                                     &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // ICU calls do nothing while status holds an error, so it must be cleared before the
        // retry.
        status = U_ZERO_ERROR;
        out.assign(static_cast<size_t>(n), '\0');
        // A buffer of exactly n bytes leaves no room for a terminator; ICU reports that as a
        // warning, which U_FAILURE ignores.
        n = ucasemap_utf8ToLower(map.get(), out.data(), n, utf8.data(), len, &status);
    }
    if (U_FAILURE(status)) return std::string(utf8);
    out.resize(static_cast<size_t>(n));
    return out;
}

bool cmp_dirs_first_by_name(std::string_view a_name, bool a_is_dir, std::string_view b_name, bool b_is_dir) {
    if (a_is_dir != b_is_dir) return a_is_dir;
    const std::string la = full_lowercase(a_name);
    const std::string lb = full_lowercase(b_name);
    // Byte order of UTF-8 (unsigned bytes), shorter prefix first.
    return std::lexicographical_compare(la.begin(), la.end(), lb.begin(), lb.end(), [](char x, char y) {
        // Where char is signed, a byte such as 0xD0 would be negative and sort before ASCII
        // letters without the casts.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace vesk::savegame

namespace vesk::demo_gates {

int64_t json_member_int(const nlohmann::json& v, std::string_view name) {
    // The -1 makes an element without the member sort ahead of one at 0.
    if (!v.is_object()) return -1;
    const auto it = v.find(std::string(name));
    if (it == v.end() || !it->is_number()) return -1;
    return sat_cast<int64_t>(it->get<double>());
}

bool cmp_by_y0_x0(const nlohmann::json& a, const nlohmann::json& b) {
    const int64_t ya = json_member_int(a, "y0");
    const int64_t yb = json_member_int(b, "y0");
    if (ya != yb) return ya < yb;
    return json_member_int(a, "x0") < json_member_int(b, "x0");
}

}  // namespace vesk::demo_gates
