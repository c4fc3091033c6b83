// settings.json: defaults, clamps, the storage answer and the environment overrides.

#include <gtest/gtest.h>

#include <tuple>

#include "core/env.h"
#include "core/log.h"
#include "files/odd_files.h"
#include "savegame/support.h"
#include "files/data_root.h"
#include "settings/settings.h"

using namespace vesk;
using namespace vesk::settings;
namespace fs = std::filesystem;

namespace {

// Bytes are taken by the view's length and stored as they are, so text that is not valid UTF-8 can
// be written too.
void write_text(const test::TempDataRoot& root, std::string_view text) {
    test::write_file(root.path() / "settings.json", std::vector<uint8_t>(text.begin(), text.end()));
}

std::string read_text(const test::TempDataRoot& root) {
    auto b = test::read_file(root.path() / "settings.json");
    return {b.begin(), b.end()};
}

}  // namespace

// A missing file is a normal first start: load gives the defaults and logs nothing.
TEST(Settings, MissingFileGivesDefaults) {
    test::TempDataRoot root;
    log::Capture capture;
    const Settings s = load();
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(s.longpress_ms, 350u);
    EXPECT_EQ(s.music_vol, 40);
    EXPECT_EQ(s.wind_vol, 10);
    EXPECT_EQ(s.steps_vol, 60);
    EXPECT_EQ(s.fx_vol, 60);
    EXPECT_EQ(s.shadows, 2);
    EXPECT_TRUE(capture.lines().empty());
}

TEST(Settings, ValuesAreClampedOrDefaulted) {
    test::TempDataRoot root;
    // Whole numbers outside a range go to its nearest end (250 becomes 100, 20 ms becomes 150),
    // while a negative number, a float or a wrong type gives the default instead. A bad value
    // affects its own key only.
    write_text(root, R"({"music_vol": 250, "shadows": 7, "longpress_ms": 20, "render_scale": 30,
        "wind_vol": -5, "steps_vol": 50.5, "fx_vol": 3.0, "pan_inertia_near": 70,
        "quality": "PACK", "vsync": 1, "tilt_buildings": true, "pack_path": "/data/пак"})");
    Settings s = load();
    EXPECT_EQ(s.music_vol, 100);
    EXPECT_EQ(s.shadows, 3);
    EXPECT_EQ(s.longpress_ms, 150u);
    EXPECT_EQ(s.render_scale, 40);
    EXPECT_EQ(s.wind_vol, 10);   // negative: default
    EXPECT_EQ(s.steps_vol, 60);  // fraction: default
    EXPECT_EQ(s.fx_vol, 60);     // a float, even a whole one: default
    EXPECT_EQ(s.pan_inertia_near, 70);
    EXPECT_FALSE(s.quality);  // only the exact "pack"
    EXPECT_FALSE(s.vsync);    // not a JSON boolean
    EXPECT_TRUE(s.tilt_buildings);
    EXPECT_EQ(s.pack_path, std::optional<std::string>("/data/пак"));

    // Large numbers are first cut to the field's width and then clamped. So 4294967446 less 2^32
    // is 150, and 300 becomes 44, which is inside the range and stays. A render_scale of 0 is kept
    // as 0, not raised to the minimum of 40.
    const struct {
        const char* json;
        uint8_t render_scale;
        uint32_t longpress_ms;
        bool quality;
    } cases[] = {
        {R"({"render_scale": 0, "longpress_ms": 5000, "quality": "pack"})", 0, 1000, true},
        {R"({"render_scale": 256, "longpress_ms": 4294967446})", 0, 150, false},  // low bits: 0 and 150
        {R"({"render_scale": 300, "longpress_ms": 400})", 44, 400, false},      // 300 & 0xFF = 44
        {R"({"render_scale": 100, "longpress_ms": 1000})", 100, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        write_text(root, c.json);
        s = load();
        EXPECT_EQ(s.render_scale, c.render_scale);
        EXPECT_EQ(s.longpress_ms, c.longpress_ms);
        EXPECT_EQ(s.quality, c.quality);
    }
}

TEST(Settings, BrokenAndNonObjectFiles) {
    test::TempDataRoot root;
    for (const char* text : {"", "{not json", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        // Must come before write_text, because storing an answer replaces a broken file. Starting
        // from "allowed" also makes it visible that load keeps the answer.
        set_files_access(true);
        write_text(root, text);
        log::Capture capture;
        EXPECT_EQ(load(), Settings{});
        EXPECT_TRUE(capture.contains("settings.json битый — настройки по умолчанию"));
        EXPECT_EQ(files_access(), FILES_ACCESS_ALLOWED);  // kept
    }
    // Valid JSON that is not an object is treated unlike a broken file: there is no warning, and
    // the answer held from before is reset to "not asked".
    write_text(root, "[]");
    log::Capture capture;
    EXPECT_EQ(load(), Settings{});
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(files_access(), FILES_ACCESS_NOT_ASKED);
}

TEST(Settings, SaveWritesThirteenSortedKeysPrettyPrinted) {
    test::TempDataRoot root;
    write_text(root, "{}");
    // The answer lives in memory outside any Settings value, so one left by an earlier test would
    // otherwise show up in the saved text instead of null.
    load();  // storage answer: not asked
    Settings s;
    s.pack_path = "/packs/mars";
    s.quality = true;
    s.music_vol = 55;
    log::Capture capture;
    save(s);
    // The whole text is compared, which fixes the key order, the two-space indent and the final
    // newline. The quality flag is written as the word "pack", the one form that load accepts as
    // true.
    const std::string expected = R"({
  "files_access": null,
  "fx_vol": 60,
  "longpress_ms": 350,
  "music_vol": 55,
  "pack_path": "/packs/mars",
  "pan_inertia_near": 0,
  "quality": "pack",
  "render_scale": 0,
  "shadows": 2,
  "steps_vol": 60,
  "tilt_buildings": false,
  "vsync": false,
  "wind_vol": 10
}
)";
    EXPECT_EQ(read_text(root), expected);
    EXPECT_TRUE(capture.contains("настройки сохранены: " + (root.path() / "settings.json").string()));
    EXPECT_EQ(load(), s);
}

TEST(Settings, StorageAnswerKeepsOtherKeys) {
    test::TempDataRoot root;
    write_text(root, R"({"music_vol": 12, "someone_elses": [1, 2], "files_access": null})");
    // The answer is merged into the parsed file: its own key changes, and both settings and
    // unknown keys survive, re-indented.
    set_files_access(false);
    EXPECT_EQ(files_access(), FILES_ACCESS_REFUSED);
    EXPECT_EQ(read_text(root), "{\n  \"files_access\": false,\n  \"music_vol\": 12,\n  \"someone_elses\": [\n    1,\n    2\n  ]\n}\n");
    EXPECT_EQ(load().music_vol, 12);
    EXPECT_EQ(files_access(), FILES_ACCESS_REFUSED);

    write_text(root, "{broken");
    // Nothing can be merged with unparsable text, so the file is replaced by an object holding the
    // answer alone.
    set_files_access(true);
    EXPECT_EQ(read_text(root), "{\n  \"files_access\": true\n}\n");
    // A Settings value does not carry the storage answer, so save has to add it from memory.
    // Without that, changing a setting would erase the player's answer.
    save(Settings{});
    EXPECT_NE(read_text(root).find("\"files_access\": true"), std::string::npos);
}

// The kind of thing at the path without following a link, and where a link points.
std::pair<fs::file_type, fs::path> what_is_at(const fs::path& path) {
    // With an error code these calls report failure instead of throwing. A link is compared by its
    // stored target, so a dangling one can be checked as well.
    std::error_code ec;
    auto type = fs::symlink_status(path, ec).type();
    return {type, type == fs::file_type::symlink ? fs::read_symlink(path, ec) : fs::path()};
}

TEST(Settings, OddFileInPlaceOfSettingsIsRefusedAndKept) {
    for (test::OddFile kind : test::ODD_FILES) {
        SCOPED_TRACE(test::odd_name(kind));
        test::TempDataRoot root;
        const fs::path path = root.path() / "settings.json";
        test::make_odd_file(path, kind);
        // Taken before the first storage answer, so the final comparison covers both answers and
        // the load.
        const auto before = what_is_at(path);
        // Starts from "refused", so that the later "allowed" can only come from the call inside
        // the bounded block. It also precedes the capture, keeping its own log lines out.
        set_files_access(false);
        log::Capture capture;
        // Opening something like a FIFO can wait forever. Running both calls under a bound turns
        // such a hang into an empty result and a failed test.
        auto r = test::call_bounded([] {
            Settings loaded = load();
            set_files_access(true);
            return loaded;
        });
        ASSERT_TRUE(r) << "blocked";
        EXPECT_EQ(*r, Settings{});
        EXPECT_EQ(files_access(), FILES_ACCESS_ALLOWED);  // held in memory all the same
        const std::string reason = path.string() + " — " + std::string(test::odd_kind_word(kind)) + ", а не обычный файл";
        EXPECT_TRUE(capture.contains("settings.json не прочитан: " + reason +
                                     " — настройки по умолчанию, файл оставлен как есть"));
        EXPECT_FALSE(capture.contains("битый"));
        EXPECT_TRUE(capture.contains("ответ о доступе к файлам не записан: " + path.string() + " оставлен как есть"));
        EXPECT_EQ(what_is_at(path), before);
    }
}

TEST(Settings, FileOverTheCapGivesDefaultsWithTheWarningAndIsNeverRewritten) {
    test::TempDataRoot root;
    // Valid JSON of 1.5 MiB holding a setting and a long key of someone else's.
    std::string text = R"({"music_vol": 12, "notes": ")" + std::string(3u << 19, 'n') + "\"}\n";
    write_text(root, text);
    // The capture has to exist before load. Comparing the full list of lines, not just searching
    // it, proves that there is exactly one warning.
    log::Capture capture;
    EXPECT_EQ(load(), Settings{});
    // One warning, and it says what happened: the file is not broken, only too large to read.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"WARNING vesk::settings: settings.json не прочитан: " +
                                                        (root.path() / "settings.json").string() +
                                                        " больше предела в 1048576 байт — настройки по умолчанию, "
                                                        "файл оставлен как есть"});
    // The answer still counts for the running program, though the file on disk must stay byte for
    // byte the same.
    set_files_access(true);
    EXPECT_EQ(files_access(), FILES_ACCESS_ALLOWED);
    EXPECT_EQ(read_text(root), text);
}

// Valid JSON nested deeper than the parser takes (64 levels) holds the player's settings all the
// same: it is left as it is, like a file over the size cap, by the storage answer and by a
// settings change, and one warning at loading says why.
TEST(Settings, FileNestedTooDeepGivesDefaultsAndIsNeverRewritten) {
    // The whole file nested `levels` deep: the settings object, then arrays below "deep".
    auto nested = [](size_t levels) {
        // The settings object is the first level, so levels - 1 arrays follow: 65 levels means 64
        // brackets on each side.
        return R"({"files_access": false, "pack_path": "/packs/mars", "music_vol": 12, "fx_vol": 7, "deep": )" +
               std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}\n";
    };
    // 65 is the first depth past the limit. The two large depths would expose handling that
    // recurses once per level and runs out of stack.
    for (size_t levels : {size_t(65), size_t(20000), size_t(100000)}) {
        SCOPED_TRACE(levels);
        test::TempDataRoot root;
        // The opposite of the "files_access": false inside the text, so taking the answer from the
        // refused file would be noticed. It writes a file itself, hence the order before
        // write_text.
        set_files_access(true);
        const std::string text = nested(levels);
        write_text(root, text);
        const std::string path = (root.path() / "settings.json").string();
        log::Capture capture;
        EXPECT_EQ(load(), Settings{});
        EXPECT_EQ(files_access(), FILES_ACCESS_ALLOWED);  // kept, as for a file not read
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"WARNING vesk::settings: settings.json не прочитан: " + path +
                                                            ": вложенность глубже 64 уровней — настройки по "
                                                            "умолчанию, файл оставлен как есть"});

        set_files_access(false);
        EXPECT_EQ(read_text(root), text);
        EXPECT_TRUE(capture.contains("ответ о доступе к файлам не записан: " + path + " оставлен как есть"));
        Settings changed;
        changed.music_vol = 90;
        // A settings change takes another path than the storage answer and has its own message,
        // but it must leave the unread file alone too.
        save(changed);
        EXPECT_EQ(read_text(root), text);
        EXPECT_TRUE(capture.contains("настройки не сохранились в " + path + ": файл не прочитан и оставлен как есть"));
        EXPECT_FALSE(capture.contains("битый"));
    }

    // One level less loads; deep text that is not JSON either is broken, and its rewrite small.
    test::TempDataRoot root;
    // The limit is inclusive: an object and 63 arrays still load, with the values beside the deep
    // key intact.
    write_text(root, nested(64));
    EXPECT_EQ(load().pack_path, std::optional<std::string>("/packs/mars"));
    // Too deep and also malformed, as the arrays are never closed. Being broken takes precedence
    // over being deep, so this file may be replaced, unlike the valid deep ones above.
    write_text(root, R"({"music_vol": 12, "deep": )" + std::string(100000, '[') + "}");
    log::Capture capture;
    EXPECT_EQ(load(), Settings{});
    EXPECT_TRUE(capture.contains("settings.json битый — настройки по умолчанию"));
    set_files_access(true);
    EXPECT_EQ(read_text(root), "{\n  \"files_access\": true\n}\n");
    EXPECT_TRUE(capture.contains("settings.json битый — " + (root.path() / "settings.json").string() +
                                 " заменён ответом о доступе к файлам"));
}

// A file over the cap is not rewritten by a settings change either.
TEST(Settings, SettingsChangeLeavesAFileOverTheCapAsItIs) {
    test::TempDataRoot root;
    const std::string text = R"({"music_vol": 12, "notes": ")" + std::string(3u << 19, 'n') + "\"}\n";
    write_text(root, text);
    EXPECT_EQ(load(), Settings{});
    log::Capture capture;
    // Even plain defaults must not be written over a file that was too large to read.
    save(Settings{});
    EXPECT_EQ(read_text(root), text);
    EXPECT_TRUE(capture.contains("настройки не сохранились в " + (root.path() / "settings.json").string() +
                                 ": файл не прочитан и оставлен как есть"));
}

TEST(Settings, RewriteThatWouldExceedTheCapIsNotWritten) {
    // Shallow enough to parse, but pretty-printing indents 20000 numbers by over 100 spaces each:
    // about 2.5 MB, which the next start would refuse.
    test::TempDataRoot root;
    std::string list;
    for (int i = 0; i < 20000; i++) list += i ? ",0" : "0";
    // With the object this makes 61 levels, under the limit of 64, and the compact text is only
    // about 40 kB. Printed, each number takes 122 spaces of indent plus the digit, comma and
    // newline: 125 bytes times 20000 is 2.5 MB.
    const std::string text = R"({"music_vol": 12, "wide": )" + std::string(60, '[') + list + std::string(60, ']') + "}";
    write_text(root, text);
    EXPECT_EQ(load().music_vol, 12);
    // The size that matters is that of the output, not of the file just read. The old file stays,
    // since the larger one would be refused at the next load.
    set_files_access(true);
    EXPECT_EQ(read_text(root), text);
}

TEST(Settings, MissingFileIsCreatedByTheStorageAnswerWithALine) {
    test::TempDataRoot root;
    log::Capture capture;
    // No defaults are written out here: the new file holds the answer and nothing else.
    set_files_access(false);
    EXPECT_EQ(read_text(root), "{\n  \"files_access\": false\n}\n");
    EXPECT_TRUE(capture.contains("settings.json не было — создан " + (root.path() / "settings.json").string() +
                                 " с ответом о доступе к файлам"));
}

TEST(Settings, EnvironmentOverrides) {
    // Unset or unusable text falls back to the argument, here 1. Spaces around the number and a
    // single plus are accepted, and values up to 255 are clamped to 3. "300" does not fit eight
    // bits and therefore falls back instead of being clamped.
    const struct {
        std::optional<std::string> shadows;
        uint8_t expected;
    } cases[] = {
        {std::nullopt, 1}, {" 2 ", 2}, {"+3", 3}, {"9", 3}, {"255", 3}, {"0", 0},
        {"abc", 1}, {"-1", 1}, {"300", 1}, {"", 1}, {"+", 1}, {"2x", 1}, {"++2", 1},
    };
    for (const auto& c : cases) {
        env::Override shadows("VESK_SHADOWS", c.shadows);
        // Kept unset during the loop, because its mere presence would force the mode to 0.
        env::Override no_shadow("VESK_NOSHADOW", std::nullopt);
        EXPECT_EQ(shadow_mode(1), c.expected) << c.shadows.value_or("(unset)");
    }
    {
        // An empty value still counts as set, and it beats both VESK_SHADOWS and the argument.
        env::Override no_shadow("VESK_NOSHADOW", "");
        env::Override shadows("VESK_SHADOWS", "3");
        EXPECT_EQ(shadow_mode(2), 0);
    }
    Settings s;
    {
        env::Override tilt("VESK_TILT", std::nullopt);
        env::Override vs("VESK_VSYNC", std::nullopt);
        EXPECT_FALSE(tilt_buildings(s));
        EXPECT_FALSE(vsync(s));
        s.vsync = true;
        EXPECT_TRUE(vsync(s));
    }
    // For these two switches presence alone decides: "0" and an empty string both turn the feature
    // on, even over a false setting.
    env::Override tilt("VESK_TILT", "0");
    env::Override vs("VESK_VSYNC", "");
    s.vsync = false;
    EXPECT_TRUE(tilt_buildings(s));
    EXPECT_TRUE(vsync(s));
}

TEST(Settings, DataRootComesFromTheVariableElseTheExecutableFolder) {
    {
        env::Override root("VESK_DATA_DIR", "/some/where");
        EXPECT_EQ(root_dir(), std::optional<fs::path>("/some/where"));
    }
    const auto exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
    // An empty variable is treated like an unset one; both lead to the folder of the running
    // executable, found through Linux's /proc.
    for (std::optional<std::string> value : {std::optional<std::string>(""), std::optional<std::string>()}) {
        env::Override root("VESK_DATA_DIR", value);
        EXPECT_EQ(root_dir(), std::optional<fs::path>(exe_dir));
    }
    EXPECT_EQ(public_dir(), std::nullopt);
}
