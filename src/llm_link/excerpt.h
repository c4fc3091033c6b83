#pragma once
// Quoting what a language-model service sent in log lines: answers may run to megabytes, a
// log line carries a bounded excerpt of them.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::llm_link {

inline constexpr size_t LOG_EXCERPT_CHARS = 2000;

// The first `n` characters (Unicode scalar values) of UTF-8 text.
std::string utf8_prefix(std::string_view text, size_t n);

// The first LOG_EXCERPT_CHARS characters, and "…" when there were more.
std::string log_excerpt(std::string_view text);

}  // namespace vesk::llm_link
