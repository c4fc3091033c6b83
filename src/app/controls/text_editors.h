#pragma once
// The three text fields of the menus: the save name, the import URL and the language-model
// picker's fields. Lengths count characters (code points), never bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::app {

inline constexpr size_t SAVE_NAME_MAX_CHARS = 28;
inline constexpr size_t IMPORT_URL_MAX_CHARS = 200;

size_t char_count(std::string_view utf8);
// Removes the last character; false when the text was empty.
bool pop_char(std::string& utf8);

// Letters and digits of any script, "-", "." and "_" are taken, upper-cased (the full Unicode
// mapping, which may give several characters) while the name holds fewer than 28 characters.
void save_name_type(std::string& name, std::string_view text);
// The Space key: one space while there is room.
void save_name_space(std::string& name);

// Everything but control characters, unchanged, while the URL holds fewer than 200 characters.
void import_url_type(std::string& url, std::string_view text);

// Character limit of a picker field: 0 key 200, 1 address 120, 2 search 24 (others: the key).
size_t llm_field_limit(uint8_t field);
// Printable ASCII without the space is appended to `copy` within the field's limit; the search
// field takes letters in lower case.
void llm_field_type(std::string& copy, uint8_t field, std::string_view text);

}  // namespace vesk::app
