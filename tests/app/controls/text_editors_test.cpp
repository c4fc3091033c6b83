/*
 * Checks the typing rules of the text fields: which characters each one keeps, how it changes
 * their case and where it stops. Each test types into a plain string and compares what is left,
 * with limits counted in characters for save names.
 */
#include <gtest/gtest.h>

#include "app/controls/text_editors.h"

using namespace vesk::app;

TEST(TextEditors, SaveNameTakesLettersDigitsAndMarksUpperCased) {
    std::string name;
    for (const char* t : {"a", "b", "-", "1", ".", "c", "_", "d"}) save_name_type(name, t);
    save_name_space(name);
    for (const char* t : {"ё", "ж", "!"}) save_name_type(name, t);
    EXPECT_EQ(name, "AB-1.C_D ЁЖ");

    std::string wide;
    save_name_type(wide, "ßµ٣ǆ");  // full mappings, several characters; Arabic-Indic digit kept
    EXPECT_EQ(wide, "SSΜ٣Ǆ");
}

TEST(TextEditors, SaveNameCountsCharactersNotBytes) {
    std::string name;
    // Each letter takes two bytes in UTF-8, so the full name has 28 characters in 56 bytes.
    // Further letters and spaces are dropped, and pop_char removes a whole character, leaving 54
    // bytes.
    for (int i = 0; i < 28; ++i) save_name_type(name, "ж");
    EXPECT_EQ(char_count(name), 28u);
    EXPECT_EQ(name.size(), 56u);
    save_name_type(name, "a");
    save_name_space(name);
    EXPECT_EQ(char_count(name), 28u);
    EXPECT_TRUE(pop_char(name));
    EXPECT_EQ(char_count(name), 27u);
    EXPECT_EQ(name.size(), 54u);
    std::string empty;
    EXPECT_FALSE(pop_char(empty));
}

TEST(TextEditors, UrlDropsControlCharactersOnly) {
    std::string url;
    // U+0085 is a control character of two bytes, so the filter has to work on characters; the é,
    // also two bytes, stays.
    import_url_type(url, "https://x.y/a b\tc\u0085d\u00e9");
    EXPECT_EQ(url, "https://x.y/a bcdé");
    std::string full(200, 'a');
    import_url_type(full, "b");
    EXPECT_EQ(full.size(), 200u);
}

TEST(TextEditors, PickerFieldsTakePrintableAsciiWithinLimits) {
    std::string search;
    // Field 2 lowers the case and drops the space and the Cyrillic letters, while field 0 below
    // keeps the case as typed.
    llm_field_type(search, 2, "GPT 4o-мини");
    EXPECT_EQ(search, "gpt4o-");
    std::string key;
    llm_field_type(key, 0, "SK-AbC");
    EXPECT_EQ(key, "SK-AbC");
    std::string url(119, 'u');
    // Only the first of the three letters fits: 119 + 1 = 120.
    llm_field_type(url, 1, "xyz");
    EXPECT_EQ(url.size(), 120u);
    EXPECT_EQ(llm_field_limit(2), 24u);
    EXPECT_EQ(llm_field_limit(7), 200u);
}
