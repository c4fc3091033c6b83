// The bounded reader of outside files, the depth-limited JSON parser, and file errors that
// name their file.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "files/file_read.h"
#include "files/json_read.h"
#include "files/odd_files.h"
#include "files/safe_write.h"

using namespace vesk;
using files::FileFault;
namespace fs = std::filesystem;

namespace {

// Owns a fresh folder for one test and deletes it with everything inside when the test ends, also
// when an ASSERT returns early.
class TempFolder {
public:
    TempFolder() {
        std::string templ = (fs::temp_directory_path() / "vesk_files_test_XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so the string must be writable and is
        // kept as the path afterwards. ASSERT cannot be used in a constructor, so failure aborts.
        if (!::mkdtemp(templ.data())) std::abort();
        path_ = templ;
    }
    ~TempFolder() {
        // The error_code form keeps remove_all from throwing a filesystem error out of the
        // destructor, which would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller reads it. Opening truncates, which lets a loop reuse one path with smaller
// sizes.
void write_bytes(const fs::path& path, size_t count, char fill = 'x') {
    std::ofstream(path, std::ios::binary) << std::string(count, fill);
}

// "[[[...]]]" nested depth levels deep.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

// The cap is inclusive: 10 bytes pass a cap of 10 and 11 do not. An oversized file is an error and
// never a shortened result, and the message states the cap, not the file's size.
TEST(FileRead, WholeFileUpToTheCap) {
    TempFolder dir;
    const fs::path file = dir.path() / "f.bin";
    const struct {
        size_t size;
        size_t cap;
        bool accepted;
    } cases[] = {
        {0, 0, true}, {0, 10, true}, {10, 10, true}, {11, 10, false}, {100000, 99999, false}, {100000, 1 << 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, cap " << c.cap);
        write_bytes(file, c.size);
        auto r = files::read_file(file, c.cap);
        ASSERT_EQ(r.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*r, std::vector<uint8_t>(c.size, 'x'));
        } else {
            EXPECT_EQ(r.error().fault, FileFault::TooLarge);
            EXPECT_EQ(r.error().to_string(), file.string() + " больше предела в " + std::to_string(c.cap) + " байт");
        }
    }
}

TEST(FileRead, HugeFileIsRefusedFromItsSizeWithoutReading) {
    TempFolder dir;
    const fs::path file = dir.path() / "sparse.bin";
    write_bytes(file, 1);
    fs::resize_file(file, uintmax_t{1} << 40);  // a terabyte of holes: reading it would never end
    // The path is captured by value because call_bounded may leave its thread running after this
    // test has returned, when a reference to the local would dangle. The result has two layers:
    // the outer one says whether the call came back in time, the inner one whether the file was
    // accepted.
    auto r = test::call_bounded([file] { return files::read_file(file, 1 << 20); });
    ASSERT_TRUE(r) << "the reader did not return";
    ASSERT_FALSE(*r);
    EXPECT_EQ(r->error().fault, FileFault::TooLarge);
}

// Unlike read_file, a file longer than the limit is no error here: 1000 bytes with a limit of 16
// give the first 16. A shorter file gives all it has, without padding.
TEST(FileRead, HeadGivesAtMostTheLimit) {
    TempFolder dir;
    const fs::path file = dir.path() / "f.bin";
    write_bytes(file, 1000, 'h');
    auto head = files::read_file_head(file, 16);
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, std::vector<uint8_t>(16, 'h'));
    auto whole = files::read_file_head(file, 5000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 1000u);
}

TEST(FileRead, OnlyRegularFilesAreOpened) {
    TempFolder dir;
    for (test::OddFile kind : test::ODD_FILES) {
        SCOPED_TRACE(test::odd_name(kind));
        const fs::path path = dir.path() / "odd";
        // The same path serves each kind in turn, since make_odd_file first removes what the
        // previous round left.
        test::make_odd_file(path, kind);
        const std::string want = path.string() + " — " + std::string(test::odd_kind_word(kind)) + ", а не обычный файл";
        // All three readers run inside one bounded call, so if any of them blocks on the FIFO the
        // whole result is empty and the test fails after the bound instead of hanging.
        auto r = test::call_bounded([path] {
            return std::make_tuple(files::read_file(path, 1 << 20), files::read_file_head(path, 16),
                                   files::open_regular_file(path));
        });
        ASSERT_TRUE(r) << "a call blocked";
        auto& [whole, head, opened] = *r;
        ASSERT_FALSE(whole);
        EXPECT_EQ(whole.error().fault, FileFault::NotRegular);
        EXPECT_EQ(whole.error().to_string(), want);
        ASSERT_FALSE(head);
        EXPECT_EQ(head.error().to_string(), want);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().fault, FileFault::NotRegular);
    }
}

TEST(FileRead, SocketIsRefused) {
    TempFolder dir;
    const fs::path path = dir.path() / "sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero that strcpy writes.
    ASSERT_LT(path.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    // Binding is what creates the socket's entry in the folder. The read below needs no time
    // bound, as opening such an entry fails at once rather than waiting for a peer.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto r = files::read_file(path, 100);
    ::close(fd);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().fault, FileFault::NotRegular);
    EXPECT_EQ(r.error().to_string(), path.string() + " — сокет, а не обычный файл");
}

TEST(FileRead, MissingFileAndDanglingLinkAreMissing) {
    TempFolder dir;
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    // Three ways to be absent must look the same to the caller: no entry, a link whose target does
    // not exist, and a missing parent folder. The system's own explanation goes to causes, so
    // message stays the plain sentence with the path asked for.
    for (const fs::path& path : {dir.path() / "absent", dir.path() / "dangling", dir.path() / "absent" / "deeper"}) {
        SCOPED_TRACE(path.string());
        auto r = files::read_file(path, 100);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().fault, FileFault::Missing);
        EXPECT_EQ(r.error().message, "нет файла " + path.string());
        EXPECT_FALSE(r.error().causes.empty());
    }
}

// Links are followed and judged by their target, which is also why a link to a device is refused
// as a device. The cap equals the target's size, so the link's own length plays no part.
TEST(FileRead, LinkToARegularFileIsRead) {
    TempFolder dir;
    write_bytes(dir.path() / "real", 3, 'r');
    fs::create_symlink(dir.path() / "real", dir.path() / "link");
    auto r = files::read_file(dir.path() / "link", 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::vector<uint8_t>(3, 'r'));
}

TEST(FileWrite, ErrorNamesTheTargetWithTheSystemTextAsCause) {
    TempFolder dir;
    const fs::path folder = dir.path() / "no_such_folder";
    const std::vector<uint8_t> bytes = {1, 2};
    // The missing folder is not created on the way. The error names the final target, and
    // to_string joins it to its single cause with a colon.
    auto r = savegame::write_file_safely(folder, "f.bin", bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "не записывается " + (folder / "f.bin").string());
    ASSERT_EQ(r.error().causes.size(), 1u);
    EXPECT_EQ(r.error().to_string(), r.error().message + ": " + r.error().causes[0]);
}

// Objects and arrays count alike towards the depth: an object around JSON_MAX_DEPTH − 1 arrays is
// exactly at the limit, and one more array is refused. The very deep texts must be turned down
// while parsing, since recursion that follows them to the end could exhaust the stack.
TEST(JsonRead, NestingIsLimited) {
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {nested(files::JSON_MAX_DEPTH), true},
        {nested(files::JSON_MAX_DEPTH + 1), false},
        {"{\"a\": " + nested(files::JSON_MAX_DEPTH - 1) + "}", true},
        {"{\"a\": " + nested(files::JSON_MAX_DEPTH) + "}", false},
        {nested(20000), false},
        {nested(100000), false},
        {std::string(100000, '['), false},  // deep and unterminated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        auto r = files::parse_json(c.text);
        ASSERT_EQ(r.has_value(), c.accepted) << (r ? "" : r.error().message);
        if (c.accepted) {
            // Indentation makes the output grow with the square of the depth. 64 nested arrays
            // come to about 8,200 bytes, well inside this bound.
            EXPECT_LE(r->dump(2).size(), 20000u);  // serialising an accepted document stays shallow
        }
    }
    auto deep = files::parse_json(nested(100000));
    ASSERT_FALSE(deep);
    // The number is spelled out in the expected text, so a change of JSON_MAX_DEPTH has to be
    // matched here.
    EXPECT_EQ(deep.error().message, "вложенность глубже 64 уровней");
}

// Parser exceptions must arrive as an error value carrying the library's own text. Invalid UTF-8
// counts as broken both on its own and inside a quoted string.
TEST(JsonRead, BrokenTextGivesTheParserMessage) {
    for (std::string_view text : {"", "{not json", "\xff\xfe", "{\"a\": \"\xff\"}", "[1, 2"}) {
        SCOPED_TRACE(text);
        auto r = files::parse_json(text);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().message.starts_with("[json.exception.parse_error")) << r.error().message;
    }
    // The counterpart to the broken texts: null and valid non-ASCII UTF-8 are accepted and come
    // through unchanged.
    auto ok = files::parse_json(R"({"k": [1, {"x": null}], "s": "пак"})");
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["s"], "пак");
}
