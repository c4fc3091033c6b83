#pragma once
// Reads VESK_* environment switches. A variable counts as set only when its value is
// valid UTF-8 text (an empty value is set); invalid UTF-8 reads as unset.
// Tests replace values with env::Override instead of touching the process environment.

#include <optional>
#include <string>
#include <string_view>

namespace vesk::env {

// The variable's value, or none when unset or not valid UTF-8. Read fresh each call.
std::optional<std::string> get(std::string_view name);

// True when the variable is set (valid UTF-8, empty counts as on). Read fresh each call.
bool flag(std::string_view name);

// Debug switches read once per process at first use. An Override made later still wins,
// so tests are not ordered by whichever read came first.
bool flag_once(std::string_view name);

// Parses an unsigned decimal switch; none when unset or unparsable ("+7" is accepted).
std::optional<unsigned long long> get_u64(std::string_view name);

// Replaces a variable for the lifetime of this value (none = unset). Nests; not thread-safe
// against concurrent overrides of the same name, which tests do not need.
class Override {
public:
    Override(std::string name, std::optional<std::string> value);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    std::string name_;
    bool had_previous_;
    std::optional<std::string> previous_;
};

bool is_valid_utf8(std::string_view s);

}  // namespace vesk::env
