/*
 * Checks VeskPack::read_page against packs written to temporary folders. Most tests build one
 * page, spoil a field or its stored bytes, write and open the pack through open_single, then
 * compare the bytes or the error text of the read. Spoiled packs are still expected to open, so a
 * fault has to surface at the read. The later tests cover concurrent readers, how many
 * decompression contexts get made, and the counter of main-thread reads.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <random>
#include <thread>

#include "map_pack/pack.h"
#include "map_pack/pack_writer.h"

using namespace vesk;
using namespace vesk::testpack;

namespace {

const VeskTileKey KEY{1, 1, 0, 0, 0};  // a luma page

// A page whose bytes vary within and between rows: 31 is odd, so i * 31 runs through all 256 byte
// values, and i >> 9 changes every 512 bytes. Two different salts differ at every position, so a
// mixed-up page cannot pass as the right one.
std::vector<uint8_t> pattern_page(LayerKind layer, uint8_t salt) {
    std::vector<uint8_t> page(page_length(layer));
    for (size_t i = 0; i < page.size(); i++) page[i] = static_cast<uint8_t>((i * 31 + salt) ^ (i >> 9));
    return page;
}

VeskPackRef open_single(const TempDir& dir, const Page& p) {
    Pack pack;
    pack.pages.push_back(p);
    write_pack(dir.path(), pack);
    auto opened = VeskPack::open(dir.str());
    EXPECT_TRUE(opened) << opened.error().to_string();
    return opened ? *opened : nullptr;
}

// Success becomes the text "(read)", so comparing it with an expected message fails readably
// instead of asking a good result for its error.
std::string read_error(const VeskPack& pack, const VeskTileKey& key) {
    auto r = pack.read_page(key);
    return r ? std::string("(read)") : r.error().message;
}

// ru_maxrss is the peak resident size, in KiB on Linux. It never falls, so a later reading still
// shows a large buffer that was filled and already freed.
long max_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// How KEY is spelled inside error messages; the two must change together.
const std::string KEY_TEXT = "VeskTileKey { face: 1, layer: 1, lod: 0, x: 0, y: 0 }";

}  // namespace

TEST(Crc32, CommonCheckValue) {
    std::string s = "123456789";
    // The standard CRC-32 check value for this string, which ties the writer's checksums to the
    // common definition.
    EXPECT_EQ(crc32_of(std::vector<uint8_t>(s.begin(), s.end())), 0xCBF43926u);
}

TEST(ReadPage, RawAndZstdPagesDecode) {
    for (uint8_t codec : {uint8_t(0), uint8_t(1)}) {
        TempDir dir;
        auto data = pattern_page(LayerKind::Luma, codec);
        auto pack = open_single(dir, page(KEY, data, codec));
        auto got = pack->read_page(KEY);
        ASSERT_TRUE(got) << got.error().to_string();
        EXPECT_EQ(*got, data);
    }
}

TEST(ReadPage, LengthCodecAndChecksumFailures) {
    const auto data = pattern_page(LayerKind::Luma, 3);
    struct Case {
        const char* what;
        // Edits a good page before it is written, so whatever it leaves alone stays consistent.
        std::function<void(Page&)> spoil;
        // Compared with the whole message for equality, not just with its start.
        std::string want_prefix;
    };
    // A luma page is 512 * 512 = 262144 bytes. Dropping ten raw bytes leaves 262134. A frame
    // holding 262143 bytes decodes and then fails the length check, while one holding 262145 is
    // reported as a zstd failure. Offset 100 in place of 16 makes the read run 84 bytes past the
    // end of the file.
    const std::vector<Case> cases = {
        {"raw stored ≠ decoded",
         [](Page& p) {
             p.codec = 0;
             p.stored_override = std::vector<uint8_t>(p.data.begin(), p.data.end() - 10);
         },
         "страница " + KEY_TEXT + ": длина 262134 ≠ ожидаемой 262144"},
        {"zstd frame larger than the page",
         [](Page& p) { p.stored_override = zstd_frame(std::vector<uint8_t>(p.data.size() + 1, 5)); },
         "zstd страницы " + KEY_TEXT},
        {"zstd frame smaller than the page",
         [](Page& p) { p.stored_override = zstd_frame(std::vector<uint8_t>(p.data.size() - 1, 5)); },
         "страница " + KEY_TEXT + ": длина 262143 ≠ ожидаемой 262144"},
        {"bad crc", [](Page& p) { p.crc_override = 0xDEADBEEF; },
         "страница " + KEY_TEXT + ": crc32 не сошёлся (битые данные пака)"},
        {"unknown codec", [](Page& p) { p.codec = 7; }, "неизвестный кодек 7 страницы " + KEY_TEXT},
        {"decoded length not a full page",
         [](Page& p) {
             // The index lengths and CRC follow the shortened data and agree with each other, so
             // only the page length fixed by the layer can expose it.
             p.data.resize(1000);
             p.codec = 0;
         },
         "страница " + KEY_TEXT + ": длина 1000 ≠ ожидаемой 262144"},
        {"file ends early", [](Page& p) { p.offset_override = 100; }, "чтение страницы " + KEY_TEXT + " @ 100"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Page p = page(KEY, data);
        c.spoil(p);
        auto pack = open_single(dir, p);
        auto r = pack->read_page(KEY);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().message, c.want_prefix) << c.what;
        // The pack stays usable: the same request fails the same way again.
        EXPECT_EQ(read_error(*pack, KEY), c.want_prefix) << c.what;
    }
}

TEST(ReadPage, ZstdErrorCarriesTheZstdCause) {
    TempDir dir;
    Page p = page(KEY, pattern_page(LayerKind::Luma, 1));
    p.stored_override = std::vector<uint8_t>(64, 0xAB);  // not a zstd frame
    auto pack = open_single(dir, p);
    auto r = pack->read_page(KEY);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "zstd страницы " + KEY_TEXT);
    // The message names the page and the cause carries the library's own text, whose wording is
    // not pinned here.
    ASSERT_EQ(r.error().causes.size(), 1u);
    EXPECT_FALSE(r.error().causes[0].empty());
}

TEST(ReadPage, WrongChecksumPassesWhenVerificationIsOff) {
    TempDir dir;
    Page p = page(KEY, pattern_page(LayerKind::Luma, 2));
    p.crc_override = 1;
    auto pack = open_single(dir, p);
    EXPECT_FALSE(pack->read_page(KEY));
    // Changed on the open pack: the flag must take effect at the next read, without reopening.
    pack->verify_crc = false;
    auto got = pack->read_page(KEY);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, p.data);
}

TEST(ReadPage, BrokenIndexEntriesFailWithoutHugeAllocations) {
    // Sizes straight from a hostile index: every case must fail cleanly, and none may allocate
    // the claimed size (the process would balloon by gigabytes).
    const auto data = pattern_page(LayerKind::Masks, 9);
    const VeskTileKey key{0, 3, 0, 0, 0};
    struct Case {
        const char* what;
        std::function<void(Page&)> spoil;
    };
    // The lengths and offsets are claims in the index while the files stay small. 1ull << 40 still
    // fits a signed 64-bit offset, whereas ~0ull would turn into -1. The length just above the
    // bound is 1048576 + 8192 + 1024 = 1057792, more than the 1052672 that ZSTD_compressBound
    // gives for 1048576 bytes.
    const std::vector<Case> cases = {
        {"huge decoded length, zstd", [](Page& p) { p.decoded_len_override = 0xFFFFFFFFu; }},
        {"huge decoded length, raw",
         [](Page& p) {
             p.codec = 0;
             p.decoded_len_override = 0xFFFFFFFFu;
         }},
        {"huge stored length, zstd", [](Page& p) { p.stored_len_override = 0xFFFFFFFFu; }},
        {"huge stored length, raw",
         [](Page& p) {
             p.codec = 0;
             p.stored_len_override = 0xFFFFFFF0u;
         }},
        {"stored just above the zstd bound", [](Page& p) { p.stored_len_override = 1048576u + 1048576u / 128u + 1024u; }},
        {"offset past the end", [](Page& p) { p.offset_override = 1ull << 40; }},
        {"offset beyond off_t", [](Page& p) { p.offset_override = ~0ull; }},
        {"zero lengths", [](Page& p) {
             p.stored_len_override = 0;
             p.decoded_len_override = 0;
         }},
        {"short decoded length", [](Page& p) { p.decoded_len_override = 16; }},
        {"garbage frame", [](Page& p) { p.stored_override = std::vector<uint8_t>(5000, 0x28); }},
        {"truncated frame",
         [](Page& p) {
             // Half of a valid frame still starts with a proper header, so the fault shows only
             // once decoding is under way. The stored length follows the cut, so index and file
             // agree.
             auto f = zstd_frame(p.data);
             f.resize(f.size() / 2);
             p.stored_override = f;
         }},
    };
    const long before = max_rss_kib();
    for (const Case& c : cases) {
        TempDir dir;
        Page p = page(key, data);
        c.spoil(p);
        auto pack = open_single(dir, p);
        EXPECT_FALSE(pack->read_page(key)) << c.what;
    }
    // Random single-byte damage to the stored frame: never a crash, never wrong bytes returned.
    std::mt19937 gen(1234);
    const auto frame = zstd_frame(data);
    for (int i = 0; i < 40; i++) {
        TempDir dir;
        Page p = page(key, data);
        auto bad = frame;
        // The mask runs from 1 to 255 and is never 0, so the XOR always changes the byte.
        bad[gen() % bad.size()] ^= static_cast<uint8_t>(1 + gen() % 255);
        p.stored_override = bad;
        auto pack = open_single(dir, p);
        auto r = pack->read_page(key);
        // A successful read is allowed, because a flipped bit may not affect the decoded data, but
        // then the bytes must be exact.
        if (r) {
            EXPECT_EQ(*r, data);
        }
    }
    // The limit is 256 MiB in KiB. Filling one buffer of 0xFFFFFFFF bytes would add about 4 GiB.
    EXPECT_LT(max_rss_kib() - before, 256 * 1024);
}

TEST(ReadPage, RecordOfAnUnknownLayerIsRefused) {
    TempDir dir;
    Pack pack;
    // Layers run from 0 to 4, so 6 has no file. The pack still opens and only the read refuses the
    // record.
    pack.pages.push_back(page({0, 6, 0, 0, 0}, {1, 2, 3}, 0));
    write_pack(dir.path(), pack);
    auto opened = VeskPack::open(dir.str());
    ASSERT_TRUE(opened);
    EXPECT_FALSE((*opened)->read_page({0, 6, 0, 0, 0}));
}

TEST(ReadPage, ConcurrentReadersGetTheSameBytes) {
    TempDir dir;
    Pack pack;
    std::vector<std::vector<uint8_t>> pages;
    for (uint8_t face = 0; face < 6; face++) {
        pages.push_back(pattern_page(face % 2 ? LayerKind::Luma : LayerKind::Height, face));
        // Odd faces are luma and even ones height, with faces 0 and 3 raw and the others zstd, so
        // the readers mix two layer files and both codecs.
        pack.pages.push_back(page({face, uint8_t(face % 2 ? 1 : 2), 0, 0, 0}, pages.back(), face % 3 == 0 ? 0 : 1));
    }
    write_pack(dir.path(), pack);
    auto opened = VeskPack::open(dir.str());
    ASSERT_TRUE(opened);
    const VeskPack& p = **opened;
    std::atomic<int> wrong{0};
    {
        // Each jthread joins when the vector is destroyed, so leaving this block waits for all
        // readers before the counters are checked.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; t++) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 30; i++) {
                    // Neighbouring threads start on different faces, while threads 6 and 7 follow
                    // the same sequence as 0 and 1, so pages are shared too.
                    uint8_t face = static_cast<uint8_t>((t + i) % 6);
                    auto r = p.read_page({face, uint8_t(face % 2 ? 1 : 2), 0, 0, 0});
                    if (!r || *r != pages[face]) wrong++;
                }
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
    // A decompression context per reader at most, kept for the next reads.
    const size_t made = p.decoders.made();
    EXPECT_GE(made, 1u);
    EXPECT_LE(made, 8u);
    // Face 1 is stored as zstd, so these reads do need a context and must take one that already
    // exists.
    for (int i = 0; i < 30; i++) ASSERT_TRUE(p.read_page({1, 1, 0, 0, 0}));
    EXPECT_EQ(p.decoders.made(), made);
}

// Page reads on one thread share one decompression context, failed ones included; raw pages
// need none.
TEST(ReadPage, ReadsOnOneThreadMakeOneDecompressionContext) {
    TempDir dir;
    Pack pack;
    const auto good = pattern_page(LayerKind::Luma, 3);
    pack.pages.push_back(page({0, 1, 0, 0, 0}, good, 1));
    pack.pages.push_back(page({1, 1, 0, 0, 0}, good, 0));
    auto broken = page({2, 1, 0, 0, 0}, good, 1);
    broken.stored_override = std::vector<uint8_t>(64, 0x5a);  // not a zstd frame
    pack.pages.push_back(broken);
    write_pack(dir.path(), pack);
    auto opened = VeskPack::open(dir.str());
    ASSERT_TRUE(opened);
    const VeskPack& p = **opened;
    // The raw read comes first, while the number of contexts made can still be zero.
    ASSERT_TRUE(p.read_page({1, 1, 0, 0, 0}));
    EXPECT_EQ(p.decoders.made(), 0u);
    for (int i = 0; i < 40; i++) {
        auto r = p.read_page({0, 1, 0, 0, 0});
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, good);
        // Failing between good reads matters: a context lost on the error path would raise the
        // count, and one left in a bad state would spoil the next good read.
        EXPECT_FALSE(p.read_page({2, 1, 0, 0, 0}));
    }
    EXPECT_EQ(p.decoders.made(), 1u);
}

TEST(ReadPage, CountsReadsOnTheMainThreadOnlyWhileCounting) {
    TempDir dir;
    auto pack = open_single(dir, page(KEY, pattern_page(LayerKind::Luma, 0)));
    pack->read_page(KEY);
    EXPECT_EQ(pack->main_thread_reads.load(), 0u);
    pack->set_main_thread(std::this_thread::get_id());
    pack->count_main_thread_reads = true;
    pack->read_page(KEY);
    pack->read_page({5, 1, 0, 0, 0});  // not in the index: still counted
    // A read on another thread must not count, so the total stays at the two reads above.
    std::thread([&] { pack->read_page(KEY); }).join();
    EXPECT_EQ(pack->main_thread_reads.load(), 2u);
    // Set once: a later thread does not take over.
    std::thread([&] {
        pack->set_main_thread(std::this_thread::get_id());
        pack->read_page(KEY);
    }).join();
    // Had the second set_main_thread call won, its thread's read would have made this 3.
    EXPECT_EQ(pack->main_thread_reads.load(), 2u);
    pack->count_main_thread_reads = false;
    pack->read_page(KEY);
    EXPECT_EQ(pack->main_thread_reads.load(), 2u);
}
