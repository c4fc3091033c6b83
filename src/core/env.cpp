/*
 * Looks a name up in a process-wide table of overrides first, then in the process environment, and
 * treats text that is not valid UTF-8 as unset. The flag and number readers go through get, so
 * they share that rule. The once-only flag adds a cache, which it bypasses while an override for
 * the name is active. One mutex guards both tables.
 */
#include "core/env.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>

namespace vesk::env {
namespace {

struct State {
    std::mutex mutex;
    // Active overrides; a value of none means "unset".
    std::map<std::string, std::optional<std::string>, std::less<>> overrides;
    std::map<std::string, bool, std::less<>> once_cache;
};

// Built on the first call, so a reader that runs during static initialisation still finds it
// constructed.
State& state() {
    static State s;
    return s;
}

std::optional<std::string> read_raw(std::string_view name) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // An override of none returns here too, which hides a variable that the environment does
        // set.
        if (auto it = s.overrides.find(name); it != s.overrides.end()) return it->second;
    }
    // The copy supplies the terminating null that getenv needs and a string_view does not promise.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) { i++; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; k++) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        if (cp > 0x10FFFF) return false;
        i += len;
    }
    return true;
}

std::optional<std::string> get(std::string_view name) {
    auto v = read_raw(name);
    if (!v || !is_valid_utf8(*v)) return std::nullopt;
    return v;
}

bool flag(std::string_view name) { return get(name).has_value(); }

bool flag_once(std::string_view name) {
    auto& s = state();
    {
        // This lock ends before flag runs, because read_raw takes the same non-recursive mutex.
        std::lock_guard lock(s.mutex);
        if (s.overrides.find(name) == s.overrides.end()) {
            if (auto it = s.once_cache.find(name); it != s.once_cache.end()) return it->second;
        }
    }
    bool value = flag(name);
    std::lock_guard lock(s.mutex);
    // A value read under an override must not outlive it, so it stays out of the cache.
    if (s.overrides.find(name) == s.overrides.end()) s.once_cache.emplace(std::string(name), value);
    return value;
}

std::optional<unsigned long long> get_u64(std::string_view name) {
    auto v = get(name);
    if (!v) return std::nullopt;
    std::string_view text = *v;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // One plus sign is already gone, so "+7" gives 7 while "++7" and "+-7" give none.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    unsigned long long out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Overflow sets ec; trailing text such as "12x" leaves ptr short of the end.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return out;
}

Override::Override(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.overrides.find(name_);
    had_previous_ = it != s.overrides.end();
    if (had_previous_) {
        previous_ = it->second;
        it->second = std::move(value);
    } else {
        s.overrides.emplace(name_, std::move(value));
    }
}

Override::~Override() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Restores what the constructor found, so nested overrides of one name must end in reverse
    // order.
    if (had_previous_) s.overrides[name_] = previous_;
    else s.overrides.erase(name_);
}

}  // namespace vesk::env
