#include <gtest/gtest.h>

#include <fstream>
#include <system_error>
#include <tuple>

#include "map_pack/pack.h"
#include "map_pack/pack_writer.h"
#include "files/odd_files.h"

using namespace vesk;
using namespace vesk::testpack;

namespace {

std::string err(const Result<VeskPackRef>& r) { return r ? std::string("(opened)") : r.error().message; }

Pack one_page_pack() {
    Pack p;
    p.pages.push_back(page({0, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {1, 2})));
    return p;
}

void write_text(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

TEST(PackOpen, ReadsManifestIndexAndLayerFiles) {
    TempDir dir;
    Pack p = one_page_pack();
    p.pages.push_back(page({3, 3, 4, 5, 6}, uniform_page(LayerKind::Masks, {9})));
    p.pages.push_back(page({2, 9, 7, 0, 0}, {1, 2, 3}, 0));  // unknown layer: kept, counts for nothing
    write_pack(dir.path(), p);
    auto pack = VeskPack::open(dir.str());
    ASSERT_TRUE(pack) << pack.error().to_string();
    EXPECT_EQ((*pack)->stem, "mars");
    EXPECT_EQ((*pack)->folder, dir.str());
    EXPECT_EQ((*pack)->pages.size(), 3u);
    EXPECT_EQ((*pack)->max_lod, (std::array<uint8_t, 5>{0, 0, 0, 4, 0}));
    EXPECT_FLOAT_EQ((*pack)->min_m, -11000.0f);
    EXPECT_FLOAT_EQ((*pack)->max_m, 22000.0f);
    EXPECT_TRUE((*pack)->verify_crc);
    EXPECT_EQ((*pack)->main_thread_reads, 0u);
    EXPECT_FALSE((*pack)->count_main_thread_reads);
    const PageEntry& e = (*pack)->pages.at(VeskTileKey{3, 3, 4, 5, 6});
    EXPECT_EQ(e.decoded_len, 1048576u);
    EXPECT_EQ(e.codec, 1);
}

TEST(PackOpen, HeightQuantisationFromManifest) {
    TempDir dir;
    Pack p = one_page_pack();
    p.manifest["height_quantization"] = {{"min_m", -500}, {"max_m", 1500.5}};
    write_pack(dir.path(), p);
    auto pack = VeskPack::open(dir.str());
    ASSERT_TRUE(pack);
    EXPECT_FLOAT_EQ((*pack)->min_m, -500.0f);
    EXPECT_FLOAT_EQ((*pack)->max_m, 1500.5f);

    TempDir dir2;
    p.manifest["height_quantization"] = {{"min_m", "low"}};  // not a number: defaults
    write_pack(dir2.path(), p);
    auto pack2 = VeskPack::open(dir2.str());
    ASSERT_TRUE(pack2);
    EXPECT_FLOAT_EQ((*pack2)->min_m, -11000.0f);
    EXPECT_FLOAT_EQ((*pack2)->max_m, 22000.0f);
}

TEST(PackOpen, IndexLengthMustHoldEveryRecord) {
    for (size_t size : {size_t(135), size_t(136), size_t(200)}) {
        TempDir dir;
        Pack p = one_page_pack();
        p.pages.push_back(page({1, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {0})));
        p.pages.push_back(page({2, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {0})));
        p.index_size_override = size;
        write_pack(dir.path(), p);
        auto pack = VeskPack::open(dir.str());
        if (size < 136) {
            EXPECT_EQ(err(pack), fmt::format("индекс обрезан: {} (3 записей не помещаются)",
                                             (dir.path() / "mars.index").string()));
        } else {
            EXPECT_TRUE(pack) << size;
        }
    }
}

TEST(PackOpen, HugeRecordCountIsRefusedWithoutReserving) {
    TempDir dir;
    Pack p = one_page_pack();
    p.count_override = 0xFFFFFFFFu;  // 16 + 40·N overflows 32 bits; must be computed in 64
    write_pack(dir.path(), p);
    EXPECT_EQ(err(VeskPack::open(dir.str())),
              fmt::format("индекс обрезан: {} (4294967295 записей не помещаются)", (dir.path() / "mars.index").string()));
}

TEST(PackOpen, EmptyIndexOpensAndEveryReadMisses) {
    TempDir dir;
    Pack p;
    write_pack(dir.path(), p);
    auto pack = VeskPack::open(dir.str());
    ASSERT_TRUE(pack);
    EXPECT_EQ((*pack)->max_lod, (std::array<uint8_t, 5>{}));
    auto r = (*pack)->read_page({0, 2, 0, 0, 0});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "страницы VeskTileKey { face: 0, layer: 2, lod: 0, x: 0, y: 0 } нет в индексе");
}

TEST(PackOpen, ManifestChecks) {
    struct Case {
        nlohmann::json manifest;
        std::string want;  // "{m}" stands for the manifest path
    };
    const std::vector<Case> cases = {
        {{{"pack_version", 1.0}, {"page_size", 512}}, "версия пака 0 ≠ поддерживаемой 1 ({m})"},
        {{{"pack_version", 2}, {"page_size", 512}}, "версия пака 2 ≠ поддерживаемой 1 ({m})"},
        {{{"pack_version", -1}, {"page_size", 512}}, "версия пака 0 ≠ поддерживаемой 1 ({m})"},
        {{{"page_size", 512}}, "версия пака 0 ≠ поддерживаемой 1 ({m})"},
        {{{"pack_version", "1"}, {"page_size", 512}}, "версия пака 0 ≠ поддерживаемой 1 ({m})"},
        {{{"pack_version", 1}, {"page_size", 256}}, "page_size пака 256 ≠ 512 (несовместимая сборка)"},
        {{{"pack_version", 1}}, "page_size пака 0 ≠ 512 (несовместимая сборка)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Pack p = one_page_pack();
        p.manifest = c.manifest;
        write_pack(dir.path(), p);
        std::string want = c.want;
        if (auto at = want.find("{m}"); at != std::string::npos)
            want.replace(at, 3, (dir.path() / "mars.manifest.json").string());
        EXPECT_EQ(err(VeskPack::open(dir.str())), want) << c.manifest.dump();
    }
}

TEST(PackOpen, FolderAndFileFailures) {
    {
        auto r = VeskPack::open("/nonexistent/vesk/pack");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, "папка пака не читается: /nonexistent/vesk/pack");
        EXPECT_FALSE(r.error().causes.empty());
    }
    {
        TempDir dir;
        write_text(dir.path() / "readme.txt", "x");
        EXPECT_EQ(err(VeskPack::open(dir.str())), fmt::format("в {} нет *.manifest.json — это не папка VeskPack", dir.str()));
    }
    {
        // A manifest that cannot be read gives the reader's error, which names the file.
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "mars.manifest.json");
        auto r = VeskPack::open(dir.str());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, (dir.path() / "mars.manifest.json").string() + " — папка, а не обычный файл");
    }
    {
        TempDir dir;
        write_pack(dir.path(), one_page_pack());
        write_text(dir.path() / "mars.manifest.json", "{ not json");
        EXPECT_TRUE(err(VeskPack::open(dir.str())).starts_with("битый JSON манифеста "));
    }
    {
        TempDir dir;
        write_pack(dir.path(), one_page_pack());
        std::filesystem::remove(dir.path() / "mars.index");
        auto r = VeskPack::open(dir.str());
        ASSERT_FALSE(r);
        const std::string index = (dir.path() / "mars.index").string();
        EXPECT_EQ(r.error().message, fmt::format("нет индекса {}", index));
        EXPECT_EQ(r.error().causes,
                  (std::vector<std::string>{"нет файла " + index, std::error_code(ENOENT, std::generic_category()).message()}));
    }
    {
        TempDir dir;
        write_pack(dir.path(), one_page_pack());
        write_text(dir.path() / "mars.index", "TVPKIDX2________");
        EXPECT_EQ(err(VeskPack::open(dir.str())), fmt::format("битый заголовок индекса {}", (dir.path() / "mars.index").string()));
        write_text(dir.path() / "mars.index", "TVPKIDX1");
        EXPECT_EQ(err(VeskPack::open(dir.str())), fmt::format("битый заголовок индекса {}", (dir.path() / "mars.index").string()));
    }
    {
        TempDir dir;
        write_pack(dir.path(), one_page_pack());
        std::filesystem::remove(dir.path() / "mars_masks.pak");
        EXPECT_EQ(err(VeskPack::open(dir.str())), fmt::format("нет файла слоя {}", (dir.path() / "mars_masks.pak").string()));
    }
    {
        TempDir dir;
        write_pack(dir.path(), one_page_pack());
        write_text(dir.path() / "mars_luma.pak", "TVPK1PAK");
        EXPECT_EQ(err(VeskPack::open(dir.str())), fmt::format("пустой pak {}", (dir.path() / "mars_luma.pak").string()));
    }
}

TEST(PackOpen, OddFilesInPlaceOfPackFilesAreRefusedAtOnce) {
    const struct {
        const char* file;
        const char* outer;  // the open's own message in front of the reader's, if any
    } targets[] = {
        {"mars.manifest.json", nullptr},
        {"mars.index", "нет индекса "},
        {"mars_height.pak", "нет файла слоя "},
    };
    for (const auto& t : targets) {
        for (test::OddFile kind : test::ODD_FILES) {
            SCOPED_TRACE(testing::Message() << t.file << " as " << test::odd_name(kind));
            TempDir dir;
            write_pack(dir.path(), one_page_pack());
            const std::string path = (dir.path() / t.file).string();
            test::make_odd_file(path, kind);
            const std::string folder = dir.str();
            auto r = test::call_bounded([folder] { return VeskPack::open(folder); });
            ASSERT_TRUE(r) << "open blocked";
            ASSERT_FALSE(*r);
            const std::string reader = path + " — " + std::string(test::odd_kind_word(kind)) + ", а не обычный файл";
            EXPECT_EQ(r->error().to_string(), t.outer ? t.outer + path + ": " + reader : reader);
        }
    }
}

TEST(PackOpen, ManifestOverTheCapOrTooDeepIsRefused) {
    {
        TempDir dir;
        write_pack(dir.path(), one_page_pack());
        const auto manifest = dir.path() / "mars.manifest.json";
        // Valid JSON, 1 MiB and one byte.
        std::string text = R"({"pack_version": 1, "page_size": 512, "pad": ")";
        text += std::string((1u << 20) + 1 - text.size() - 2, 'x') + "\"}";
        write_text(manifest, text);
        ASSERT_EQ(std::filesystem::file_size(manifest), (1u << 20) + 1);
        EXPECT_EQ(err(VeskPack::open(dir.str())), manifest.string() + " больше предела в 1048576 байт");
    }
    {
        TempDir dir;
        write_pack(dir.path(), one_page_pack());
        write_text(dir.path() / "mars.manifest.json",
                   R"({"pack_version": 1, "page_size": 512, "extra": )" + std::string(20000, '[') +
                       std::string(20000, ']') + "}");
        EXPECT_EQ(err(VeskPack::open(dir.str())), "битый JSON манифеста вложенность глубже 64 уровней");
    }
}

TEST(PackOpen, IndexIsReadOnlyAsFarAsItsRecordCount) {
    TempDir dir;
    write_pack(dir.path(), one_page_pack());
    const auto index = dir.path() / "mars.index";
    ASSERT_EQ(std::filesystem::file_size(index), 56u);
    std::filesystem::resize_file(index, uintmax_t{1} << 40);  // a terabyte of trailing holes
    const std::string folder = dir.str();
    auto r = test::call_bounded([folder] { return VeskPack::open(folder); });
    ASSERT_TRUE(r) << "open did not return";
    ASSERT_TRUE(*r) << (*r).error().to_string();
    EXPECT_EQ((**r)->pages.size(), 1u);
}

TEST(PackOpen, LayerFileMustNameItsOwnLayer) {
    TempDir dir;
    Pack p = one_page_pack();
    p.layer_byte[2] = 3;
    write_pack(dir.path(), p);
    EXPECT_EQ(err(VeskPack::open(dir.str())), fmt::format("битый заголовок пака {}", (dir.path() / "mars_height.pak").string()));
}

TEST(PackOpen, EmptyStemAndFirstManifestOnly) {
    TempDir dir;
    Pack p = one_page_pack();
    p.stem = "";
    write_pack(dir.path(), p);
    auto pack = VeskPack::open(dir.str());
    ASSERT_TRUE(pack) << pack.error().to_string();
    EXPECT_EQ((*pack)->stem, "");
    EXPECT_TRUE((*pack)->read_page({0, 2, 0, 0, 0}));
}

TEST(PackOpen, LaterDuplicateRecordWins) {
    TempDir dir;
    Pack p;
    p.pages.push_back(page({0, 1, 0, 0, 0}, uniform_page(LayerKind::Luma, {11})));
    p.pages.push_back(page({0, 1, 0, 0, 0}, uniform_page(LayerKind::Luma, {22})));
    write_pack(dir.path(), p);
    auto pack = VeskPack::open(dir.str());
    ASSERT_TRUE(pack);
    EXPECT_EQ((*pack)->pages.size(), 1u);
    auto bytes = (*pack)->read_page({0, 1, 0, 0, 0});
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[0], 22);
}

TEST(PackOpen, KeyTextForm) {
    EXPECT_EQ(to_string(VeskTileKey{5, 4, 22, 4000000000u, 7}),
              "VeskTileKey { face: 5, layer: 4, lod: 22, x: 4000000000, y: 7 }");
    EXPECT_EQ(debug_name(LayerKind::Masks), "Masks");
    EXPECT_EQ(page_length(LayerKind::Color), 786432u);
    EXPECT_EQ(page_length(LayerKind::Luma), 262144u);
    EXPECT_EQ(page_length(LayerKind::Height), 524288u);
    EXPECT_EQ(page_length(LayerKind::Masks), 1048576u);
    EXPECT_EQ(page_length(LayerKind::Micro), 262144u);
}
