// Damaged, hostile and odd files: one error for everything unreadable, no crash ever.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "savegame/codec.h"
#include "savegame/support.h"

using namespace vesk;
using namespace vesk::savegame;
using vesk::test::Bytes;

namespace {

// A version 9 file with `units` minimal unit records; the callback may append or alter.
Bytes file_with_units(uint32_t units, uint32_t aboard_count, uint32_t unit_hopper_count, double x = 0.0) {
    // The two list lengths are independent of the unit count, so a caller can make a list longer
    // than the units it describes. x goes into the unit positions alone, which lets a NaN or an
    // infinity be the only bad value in the file.
    Bytes b;
    b.text("TSAVE009").u32(0).u64(0).u64(0).u64(0).u8(0);
    b.vec3(0, 1, 0).vec3(0, 1, 0).f64(1.0).u8(0);
    b.u32(units);
    for (uint32_t i = 0; i < units; i++) {
        // This line and the next give the full 97-byte version 9 record, with -1 in the reference
        // fields.
        b.vec3(x, 1, 0).vec3(0, 0, 1).u8(0).f32(1).f32(0).u32(0).f32(0).u8(0);
        b.i32(-1).u8(0).i32(-1).i32(-1).i32(-1).u8(0).i32(-1).i32(-1).i32(-1).u8(0);
    }
    b.u32(0);
    for (int side = 0; side < 2; side++) b.f32(0).f32(0).f32(0).f32(0).u32(0).f32(0).u32(0).u32(0).u8(0).vec3(0, 1, 0).vec3(0, 1, 0).u8(0);
    // No mined cells, no commander for either faction and no hoppers.
    b.u32(0).u8(0).u8(0).u32(0);
    b.u32(aboard_count);
    for (uint32_t i = 0; i < aboard_count; i++) b.u8(0);
    b.u32(unit_hopper_count);
    for (uint32_t i = 0; i < unit_hopper_count; i++) b.i32(-1);
    return b;
}

std::vector<uint8_t> text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Builds a file that is valid apart from its name length, so that the length alone decides the
// outcome. The first 12 bytes of the empty-named file, its magic and zero length, are replaced by
// a new magic, length and name.
std::vector<uint8_t> with_name_length(uint32_t len) {
    Bytes b;
    b.text("TSAVE009").u32(len);
    b.data.resize(b.size() + len, 'n');
    Bytes rest = file_with_units(0, 0, 0);
    b.data.insert(b.data.end(), rest.data.begin() + 12, rest.data.end());
    return b.data;
}

}  // namespace

TEST(SaveRejections, EveryUnreadableFileGivesTheSingleError) {
    Bytes nan_position = file_with_units(1, 0, 0, std::nan(""));
    Bytes inf_position = file_with_units(1, 0, 0, INFINITY);
    Bytes too_many_aboard = file_with_units(2, 3, 0);
    Bytes too_many_unit_hoppers = file_with_units(2, 0, 3);
    // The sample encodes to exactly the bytes decode needs, so losing even one must be noticed.
    std::vector<uint8_t> truncated = encode(test::sample_save());
    truncated.pop_back();
    // encode writes the oversized passenger list as it is; the limit is enforced on reading.
    SaveFile eleven = test::sample_save();
    (*eleven.hoppers)[0].passengers.assign(11, 0);
    // The name starts at byte 12, after 8 bytes of magic and 4 of length. 0xC3 opens a two-byte
    // UTF-8 sequence, but 0x28 is not a continuation byte (0x80 to 0xBF).
    std::vector<uint8_t> bad_utf8 = with_name_length(2);
    bad_utf8[12] = 0xC3;
    bad_utf8[13] = 0x28;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"7 bytes", text_bytes("TSAVE00")},
        {"version digit 0", text_bytes("TSAVE000")},
        {"other character in the magic", text_bytes("TSAVEx09")},
        {"only the magic", text_bytes("TSAVE009")},
        {"empty", {}},
        {"name length 4097", with_name_length(4097)},
        {"name not UTF-8", bad_utf8},
        {"aboard list longer than units", too_many_aboard.data},
        {"hopper index list longer than units", too_many_unit_hoppers.data},
        {"NaN position", nan_position.data},
        {"infinite position", inf_position.data},
        {"last byte missing", truncated},
        {"11 passengers", encode(eleven)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = decode(c.bytes);
        // Must be fatal, since error() below is meaningful only for a failed result.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, "not a savegame this version can read");
    }
}

// The accepted side of the limits above: a name of 4096 bytes passes where 4097 fails, and an
// aboard list may be as long as the unit list. The hopper index list may also be shorter, here 1
// for 2 units.
TEST(SaveRejections, LimitsAreInclusive) {
    auto name_4096 = decode(with_name_length(4096));
    ASSERT_TRUE(name_4096);
    EXPECT_EQ(name_4096->name.size(), 4096u);
    EXPECT_TRUE(decode(file_with_units(2, 2, 1).data));
}

TEST(SaveRejections, UnitCountOverLimitRefusedBeforeReadingUnits) {
    // 200000 units with their data is a readable file; 200001 is refused even though
    // the records are all there.
    Bytes at_limit = file_with_units(200000, 0, 0);
    auto ok = decode(at_limit.data);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->units.size(), 200000u);

    Bytes over = file_with_units(200001, 0, 0);
    EXPECT_FALSE(decode(over.data));
    // The same refusal with no records behind the count at all.
    Bytes bare;
    // Ends right after the count, so there is not a single unit byte to read.
    bare.text("TSAVE009").u32(0).u64(0).u64(0).u64(0).u8(0).vec3(0, 1, 0).vec3(0, 1, 0).f64(1.0).u8(0).u32(200001);
    EXPECT_FALSE(decode(bare.data));
}

TEST(SaveRejections, HugeCountsInATinyFileAreRefused) {
    // Counts under their limits that cannot fit the bytes left must not reserve memory.
    for (bool in_buildings : {false, true}) {
        // 199999 units would need about 19 MB and 99999 buildings about 9 MB, yet only 64 bytes
        // follow the count. The building case first needs a unit count of 0 to reach its own
        // count.
        Bytes b;
        b.text("TSAVE009").u32(0).u64(0).u64(0).u64(0).u8(0).vec3(0, 1, 0).vec3(0, 1, 0).f64(1.0).u8(0);
        if (in_buildings) b.u32(0).u32(99999);
        else b.u32(199999);
        b.data.resize(b.size() + 64, 0);
        EXPECT_FALSE(decode(b.data)) << in_buildings;
    }
}

TEST(SaveRejections, TrailingBytesAreIgnored) {
    const SaveFile original = test::sample_save();
    auto bytes = encode(original);
    bytes.insert(bytes.end(), {0xFF, 0x00, 0x12, 'T', 'S'});
    auto decoded = decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, original);
}

// The values changed here are indices and codes that point at nothing in the sample or have no
// meaning there, such as building kind 200. They must survive encoding and decoding for the
// restoring side to handle them.
TEST(SaveRejections, OddValuesPassDecodingUnchanged) {
    // Ranges are the restoring side's concern: the reader keeps these values as they are.
    SaveFile f = test::sample_save();
    f.buildings[0].kind = 200;
    (*f.hoppers)[0].passengers = {0, 99};
    (*f.hoppers)[0].state = 77;
    f.units[0].isru_from = 5000;
    f.units[0].job_target = 1 << 30;
    f.units[1].faction = 9;
    (*f.tow_hopper)[2] = 42;
    auto decoded = decode(encode(f));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, f);
}

TEST(SaveRejections, MutatedAndTruncatedSavesNeverCrash) {
    const std::vector<uint8_t> valid = encode(test::sample_save());
    // A fixed start makes the sequence, and so each damaged file, the same in every run; a failing
    // round can be repeated.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    size_t decoded_ok = 0;
    for (int round = 0; round < 4000; round++) {
        std::vector<uint8_t> bytes = valid;
        switch (next() % 5) {
            case 0:  // flip a few bytes
                // Makes 1 to 8 changes. The XOR value is 1 to 255 and never 0, so each one really
                // alters its byte.
                for (uint64_t k = 0, n = 1 + next() % 8; k < n; k++) bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1 + next() % 255);
                break;
            case 1:  // cut
                // The new length is 0 to size - 1, so the file gets shorter in each such round and
                // can become empty.
                bytes.resize(next() % bytes.size());
                break;
            case 2: {  // a large little-endian count somewhere
                // The offset is at most size - 5, so the 4 bytes written stay inside the buffer.
                // memcpy is needed because the offset may be unaligned.
                const size_t at = next() % (bytes.size() - 4);
                const uint32_t v = static_cast<uint32_t>(next());
                std::memcpy(bytes.data() + at, &v, 4);
                break;
            }
            case 3:  // read as an older version, then flip a byte
                // Byte 7 is the version digit; '1' to '9' makes the reader apply another version's
                // layout to version 9 data.
                bytes[7] = static_cast<uint8_t>('1' + next() % 9);
                bytes[next() % bytes.size()] ^= static_cast<uint8_t>(next());
                break;
            default:  // flip and cut
                bytes[next() % bytes.size()] ^= 0x80;
                bytes.resize(next() % bytes.size() + 1);
                break;
        }
        (void)read_header(bytes);
        auto r = decode(bytes);
        // A refusal is a normal outcome here.
        if (!r) continue;
        decoded_ok++;
        // Whatever decodes must encode and decode again to the same record.
        auto again = decode(encode(*r));
        ASSERT_TRUE(again);
        // Compares bytes and not records, because a NaN in a float field would make a record
        // unequal to itself.
        EXPECT_EQ(encode(*again), encode(*r));
    }
    // Without this the loop could pass with every file refused and the second encoding never
    // tried.
    EXPECT_GT(decoded_ok, 0u);
}
