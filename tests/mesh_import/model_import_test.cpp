/*
 * Checks the JSON model importer from two sides: text handed to model_from_bytes, and files under
 * assets/models/ read by load_model_json. A model is a version, a flat array of 13 numbers per
 * vertex and an array of triangle indices. A refusal shows up as an empty result plus one warning
 * in the log, and the tests cut the reason out of that line, so the wording is checked too. File
 * paths are relative, so the tests that write files first move the whole process into a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "files/odd_files.h"
#include "mesh_import/model_import.h"

using namespace vesk;
using nlohmann::json;

namespace {

// The values repeat every 13 numbers, so all vertices are alike and number k of a vertex is k *
// 0.5. A count that is no multiple of 13 makes a malformed array on purpose.
json numbers(size_t count) {
    json a = json::array();
    for (size_t i = 0; i < count; i++) a.push_back(static_cast<double>(i % 13) * 0.5);
    return a;
}

json model(json verts, json indices) { return json{{"version", 1}, {"verts", verts}, {"indices", indices}}; }

std::optional<Mesh> import(const json& doc) { return mesh_import::model_from_bytes("test", doc.dump()); }

// The reason of the one refusal line logged by an import of this document.
std::string refusal(const std::string& text) {
    // The capture has to exist before the import runs, or the warning would be missed.
    log::Capture cap;
    EXPECT_FALSE(mesh_import::model_from_bytes("test", text).has_value());
    for (const auto& line : cap.lines()) {
        auto open = line.find("МОДЕЛЬ test отвергнута (");
        if (open == std::string::npos) continue;
        auto start = open + std::string("МОДЕЛЬ test отвергнута (").size();
        // Searched from the right and with the full tail, because a reason may hold brackets of
        // its own, such as "(жду 1)".
        auto end = line.rfind(") — использую процедурный меш");
        EXPECT_NE(end, std::string::npos) << line;
        EXPECT_NE(line.find("WARN"), std::string::npos) << line;
        return line.substr(start, end - start);
    }
    // Returned instead of failing here, so the caller's comparison prints that no warning was
    // logged.
    return "<no refusal line>";
}

}  // namespace

TEST(ModelImport, SmallModelImportsWithInfoLine) {
    log::Capture cap;
    json doc = model(numbers(26), json::array({0, 1, 1}));
    // Only the first entry counts as a port; its fourth dir number does no harm. The others have a
    // short pos, no name or the wrong type. They are left out without refusing the model, hence
    // one port in the log line.
    doc["ports"] = json::array({
        {{"name", "a"}, {"pos", {1, 2, 3}}, {"dir", {0, 1, 0, 9}}},
        {{"name", "short"}, {"pos", {1, 2}}, {"dir", {0, 1, 0}}},
        {{"pos", {1, 2, 3}}, {"dir", {0, 1, 0}}},
        "not an object",
    });
    auto m = import(doc);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->vertices.size(), 2u);
    EXPECT_EQ(m->indices, (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(m->vertices[1].anim.w, 6.0f);  // the 13th number of the second vertex (index 25 % 13 = 12)
    // Index 3 of the first vertex, 3 * 0.5 = 1.5: the normal follows the three position numbers.
    EXPECT_EQ(m->vertices[0].normal.x, 1.5f);
    EXPECT_TRUE(cap.contains("МОДЕЛЬ test: 2 вершин, 1 треугольников, портов 1 (assets/models/test.json)"));
}

TEST(ModelImport, EmptyModelIsAccepted) {
    // Zero is a multiple of both 13 and 3, so empty arrays pass the length checks.
    auto m = import(model(json::array(), json::array()));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_TRUE(m->indices.empty());
}

TEST(ModelImport, RefusalsInCheckOrder) {
    // Both arrays have a bad length here, yet the reason names verts, which shows that verts are
    // checked before indices.
    json wrong_verts = model(numbers(14), json::array({0, 1}));
    json bad_element = model(numbers(26), json::array({0, 1, 1}));
    bad_element["verts"][5] = "x";
    json non_integer_version = model(numbers(0), json::array());
    // 1.0 is stored as a floating-point number, and only an integer counts as a version. Text, a
    // missing field and a document that is no object are likewise reported as version 0.
    non_integer_version["version"] = 1.0;
    json text_version = model(numbers(0), json::array());
    text_version["version"] = "1";
    json no_version = model(numbers(0), json::array());
    no_version.erase("version");
    json v2 = model(numbers(0), json::array());
    v2["version"] = 2;
    json no_verts = json{{"version", 1}, {"indices", json::array()}};
    json no_indices = json{{"version", 1}, {"verts", numbers(13)}};

    struct Case {
        std::string text;
        std::string reason;
    } cases[] = {
        {v2.dump(), "неизвестная версия формата 2 (жду 1)"},
        {non_integer_version.dump(), "неизвестная версия формата 0 (жду 1)"},
        {text_version.dump(), "неизвестная версия формата 0 (жду 1)"},
        {no_version.dump(), "неизвестная версия формата 0 (жду 1)"},
        {"[1, 2, 3]", "неизвестная версия формата 0 (жду 1)"},
        {no_verts.dump(), "нет массива verts"},
        {wrong_verts.dump(), "verts не кратен 13 (len 14)"},
        {bad_element.dump(), "verts[5]"},
        {no_indices.dump(), "нет массива indices"},
        {model(numbers(26), json::array({0, 1, 1, 0})).dump(), "indices не кратен 3 (len 4)"},
        {model(numbers(26), json::array({0, 1, 2})).dump(), "индекс 2 вне 2 вершин"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(refusal(c.text), c.reason);
    }
    std::string not_json = refusal("{\"version\": 1,");
    // Only the start is compared, since the rest is the parser's own message.
    EXPECT_EQ(not_json.rfind("не JSON: ", 0), 0u) << not_json;
}

TEST(ModelImport, MalformedIndicesReadAsLargest) {
    // None of these fits an unsigned 32-bit index: 4294967296 is one too many. Each is read as
    // 4294967295, which the ordinary range check then refuses, so bad values need no reason of
    // their own.
    const json bad[] = {-1, 2.5, 4294967296ull, "x", nullptr};
    for (const json& b : bad) {
        SCOPED_TRACE(b.dump());
        EXPECT_EQ(refusal(model(numbers(26), json::array({0, 1, b})).dump()), "индекс 4294967295 вне 2 вершин");
    }
    // "-0" is an integer and not negative: index 0.
    auto minus_zero = mesh_import::model_from_bytes(
        "test", R"({"version": 1, "verts": )" + numbers(26).dump() + R"(, "indices": [-0, 1, 1]})");
    // The document was written as raw text because -0 in C++ is plain 0, and the sign would be
    // lost before it reached the importer.
    ASSERT_TRUE(minus_zero);
    EXPECT_EQ(minus_zero->indices, (std::vector<uint32_t>{0, 1, 1}));
    // The largest u32 itself is read as itself and refused the same way.
    EXPECT_EQ(refusal(model(numbers(26), json::array({0, 4294967295ull, 1})).dump()), "индекс 4294967295 вне 2 вершин");
}

TEST(ModelImport, VertexBudget) {
    // 260000 / 13 = 20000 vertices, exactly the budget, which is still allowed. Thirteen more
    // numbers make one vertex too many.
    auto at_budget = import(model(numbers(260000), json::array()));
    ASSERT_TRUE(at_budget);
    EXPECT_EQ(at_budget->vertices.size(), 20000u);
    EXPECT_EQ(refusal(model(numbers(260013), json::array()).dump()),
              "слишком тяжёлая модель: 20001 вершин (бюджет 20000)");
}

TEST(ModelImport, MissingOrInvalidTextIsSilent) {
    log::Capture cap;
    EXPECT_FALSE(mesh_import::load_model_json("no_such_model_for_tests"));
    // The byte \xff is not valid UTF-8. Such text is dropped like a missing file, with no log
    // line, whereas broken JSON in valid text does log a warning.
    EXPECT_FALSE(mesh_import::model_from_bytes("test", std::string("{\"version\": 1, \"x\": \"\xff\"}")));
    EXPECT_TRUE(cap.lines().empty());
}

TEST(ModelImport, DeeplyNestedDocumentIsRefusedNotFatal) {
    // A reader that recursed once per bracket could run out of stack at this depth. The outermost
    // array holds a single element, which is why the reason says length 1.
    std::string deep = "{\"version\": 1, \"verts\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_EQ(refusal(deep), "verts не кратен 13 (len 1)");
}

// Runs the test from a fresh folder with assets/models/ in it; restores the working folder after.
class ModelFolder {
public:
    // The old folder is remembered before the constructor moves away from it. The process id in
    // the new name keeps test processes running at the same time apart. The working folder belongs
    // to the whole process, so no other thread should rely on relative paths meanwhile.
    ModelFolder() : previous_(std::filesystem::current_path()) {
        root_ = std::filesystem::temp_directory_path() / ("vesk_models_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "assets" / "models");
        std::filesystem::current_path(root_);
    }
    ~ModelFolder() {
        // Leaves the folder before deleting it, so the process is not left in a working folder
        // that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is
        // written out before the importer opens the file. An existing file is replaced.
        std::ofstream(root_ / "assets" / "models" / (name + ".json")) << text;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

TEST(ModelImport, ReadsTheFileFromTheAssetsFolderEachTime) {
    ModelFolder folder;
    folder.write("shed", model(numbers(39), json::array({0, 1, 2})).dump());
    log::Capture cap;
    auto first = mesh_import::load_model_json("shed");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->vertices.size(), 3u);
    EXPECT_TRUE(cap.contains("МОДЕЛЬ shed: 3 вершин, 1 треугольников, портов 0 (assets/models/shed.json)"));
    // The same name now holds two vertices instead of three, so a result cached from the first
    // load would show.
    folder.write("shed", model(numbers(26), json::array({0, 1, 1})).dump());
    auto second = mesh_import::load_model_json("shed");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->vertices.size(), 2u);
    folder.write("broken", "{\"version\": 3}");
    EXPECT_FALSE(mesh_import::load_model_json("broken"));
    EXPECT_TRUE(cap.contains("МОДЕЛЬ broken отвергнута (неизвестная версия формата 3 (жду 1))"));
}

TEST(ModelImport, PortEntries) {
    auto p = mesh_import::read_ports(json{{"name", "dock"}, {"pos", {1, 2.5, -3}}, {"dir", {0, 0, 1}}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "dock");
    EXPECT_EQ(p->pos[1], 2.5f);
    // A port needs a text name, numbers in pos and a dir; each of these three calls breaks one of
    // those rules.
    EXPECT_FALSE(mesh_import::read_ports(json{{"name", 7}, {"pos", {1, 2, 3}}, {"dir", {0, 0, 1}}}));
    EXPECT_FALSE(mesh_import::read_ports(json{{"name", "d"}, {"pos", {1, "2", 3}}, {"dir", {0, 0, 1}}}));
    EXPECT_FALSE(mesh_import::read_ports(json{{"name", "d"}, {"pos", {1, 2, 3}}}));
}

TEST(ModelImport, OddFileInPlaceOfAModelIsRefusedAtOnceWithItsPath) {
    ModelFolder folder;
    for (test::OddFile kind : test::ODD_FILES) {
        SCOPED_TRACE(test::odd_name(kind));
        test::make_odd_file(std::filesystem::path("assets") / "models" / "odd.json", kind);
        log::Capture cap;
        // Opening something like a named pipe can wait forever, so the call runs under a time
        // limit. The outer result tells whether it returned at all, the inner one whether it gave
        // a model.
        auto r = test::call_bounded([] { return mesh_import::load_model_json("odd"); });
        ASSERT_TRUE(r) << "the import blocked";
        EXPECT_FALSE(*r);
        EXPECT_TRUE(cap.contains("МОДЕЛЬ odd отвергнута (assets/models/odd.json — " + std::string(test::odd_kind_word(kind)) +
                                 ", а не обычный файл) — использую процедурный меш"));
    }
}

TEST(ModelImport, FileOverTheCapIsRefusedWithItsPath) {
    ModelFolder folder;
    // 16 << 20 is 16777216, so this is the smallest refused size. Blanks alone are not JSON
    // either, so the reason also shows that the size is checked before parsing.
    folder.write("huge", std::string((16u << 20) + 1, ' '));
    log::Capture cap;
    EXPECT_FALSE(mesh_import::load_model_json("huge"));
    EXPECT_TRUE(cap.contains("МОДЕЛЬ huge отвергнута (assets/models/huge.json больше предела в 16777216 байт)"));
}
