/*
 * Checks how the client reads the match server's text. LineSplitter cuts the received pieces into
 * lines, parse_server_line turns one line into the matching line type or into nothing, and
 * lenient_utf8 repairs broken text. Most parser tests are tables of a text and its expected
 * fields, where a refused line has no value to open and the loop moves on.
 */
#include <gtest/gtest.h>

#include <string>

#include "net_match/connection.h"
#include "net_match/server_line.h"

namespace vesk::net_match {
namespace {

TEST(ParseServerLine, GamesKeepsOnlyEntriesWithANumericIdAndAColon) {
    // "nocolon" has no colon and "q" is not a number, so both entries are skipped while the line
    // itself stays valid. The underscore in a name is read as a space.
    const auto l = parse_server_line("GAMES 3:North_Base 9:x nocolon q:y");
    ASSERT_TRUE(l);
    const auto& g = std::get<line::Games>(*l).games;
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0], (std::pair<uint64_t, std::string>{3, "North Base"}));
    EXPECT_EQ(g[1], (std::pair<uint64_t, std::string>{9, "x"}));
}

TEST(ParseServerLine, AckSkewIsOptionalAndSigned) {
    struct Case {
        const char* text;
        std::optional<std::pair<uint64_t, int64_t>> ack;
    };
    // A bad skew falls back to 0, but a bad bucket refuses the whole line. A leading plus is
    // allowed. The last number is 2^64, one more than a uint64_t can hold.
    const Case cases[] = {{"ACK 5", {{5, 0}}},       {"ACK 5 -7", {{5, -7}}}, {"ACK +5 100", {{5, 100}}},
                          {"ACK 5 zz", {{5, 0}}},    {"ACK x", std::nullopt}, {"ACK", std::nullopt},
                          {"ACK -5", std::nullopt}, {"ACK 18446744073709551616", std::nullopt}};
    for (const auto& c : cases) {
        const auto l = parse_server_line(c.text);
        if (!c.ack) {
            EXPECT_FALSE(l) << c.text;
            continue;
        }
        ASSERT_TRUE(l) << c.text;
        const auto& a = std::get<line::Ack>(*l);
        EXPECT_EQ(a.bucket, c.ack->first) << c.text;
        EXPECT_EQ(a.skew, c.ack->second) << c.text;
    }
}

TEST(ParseServerLine, ErrKeepsTheRestUntrimmed) {
    EXPECT_EQ(std::get<line::Err>(*parse_server_line("ERR")).text, "");
    // Exactly one space after the word is cut off; the second one belongs to the text.
    EXPECT_EQ(std::get<line::Err>(*parse_server_line("ERR  x")).text, " x");
    EXPECT_EQ(std::get<line::Err>(*parse_server_line("ERR нет игры")).text, "нет игры");
}

TEST(ParseServerLine, CLinesSplitIntoBucketSideAndPayload) {
    struct Case {
        const char* text;
        bool valid;
        uint64_t bucket;
        uint8_t side;
        const char* payload;
    };
    // Any side from 1 to 255 is read as 1, while 256 does not fit a byte and refuses the line. A
    // missing payload becomes "[]", but a space with nothing after it gives an empty payload. Two
    // spaces in a row make an empty side field, which is not a number.
    const Case cases[] = {
        {"C 12 1 [{\"op\":\"move\", \"ids\":[4]}]", true, 12, 1, "[{\"op\":\"move\", \"ids\":[4]}]"},
        {"C 3 2 []", true, 3, 1, "[]"},
        {"C 3 0", true, 3, 0, "[]"},
        {"C 3 0 ", true, 3, 0, ""},
        {"C 3 255 []", true, 3, 1, "[]"},
        {"C -1 0 []", false, 0, 0, ""},
        {"C 3 256 []", false, 0, 0, ""},
        {"C 3", false, 0, 0, ""},
        {"C", false, 0, 0, ""},
        {"C 3  0 []", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        const auto l = parse_server_line(c.text);
        ASSERT_EQ(l.has_value(), c.valid) << c.text;
        if (!c.valid) continue;
        const auto& cl = std::get<line::C>(*l);
        EXPECT_EQ(cl.bucket, c.bucket) << c.text;
        EXPECT_EQ(cl.side, c.side) << c.text;
        EXPECT_EQ(cl.payload, c.payload) << c.text;
    }
}

TEST(ParseServerLine, OtherWordsAndBadFields) {
    // Text after GO is ignored, whereas HOSTED below needs a number.
    EXPECT_TRUE(std::holds_alternative<line::StartClock>(*parse_server_line("GO whatever")));
    EXPECT_TRUE(std::holds_alternative<line::Hosted>(*parse_server_line("HOSTED 17")));
    EXPECT_FALSE(parse_server_line("HOSTED x"));
    const auto start = std::get<line::Start>(*parse_server_line("START 99 1"));
    EXPECT_EQ(start.seed, 99u);
    EXPECT_EQ(start.side, 1);
    EXPECT_FALSE(parse_server_line("START 99"));
    // The word must match whole and in upper case, with nothing before it: "go", "PONGX" and "
    // PONG" are all refused.
    for (const char* t : {"", "go", "PING 0", "B 1 []", "PONGX", " PONG"}) EXPECT_FALSE(parse_server_line(t)) << t;
    EXPECT_TRUE(std::holds_alternative<line::Pong>(*parse_server_line("PONG")));
    EXPECT_TRUE(std::holds_alternative<line::PeerDown>(*parse_server_line("PEERDOWN")));
    EXPECT_TRUE(std::holds_alternative<line::PeerUp>(*parse_server_line("PEERUP")));
    EXPECT_TRUE(std::holds_alternative<line::PeerLeft>(*parse_server_line("PEERLEFT")));
}

// Only sides 0 and 1 exist: any other side would index the two-side records of a match.
TEST(ParseServerLine, StartTakesOnlySideZeroOrOne) {
    struct Case {
        const char* text;
        std::optional<std::pair<uint64_t, uint8_t>> start;
    };
    // Unlike in a C line, 2 and 255 are refused here and not folded into 1. The sign in "+1" is
    // accepted.
    const Case cases[] = {{"START 777 0", {{777, 0}}}, {"START 777 +1", {{777, 1}}}, {"START 777 2", std::nullopt},
                          {"START 777 255", std::nullopt}, {"START 777 256", std::nullopt},
                          {"START 777 -1", std::nullopt}};
    for (const auto& c : cases) {
        const auto l = parse_server_line(c.text);
        if (!c.start) {
            EXPECT_FALSE(l) << c.text;
            continue;
        }
        ASSERT_TRUE(l) << c.text;
        const auto& st = std::get<line::Start>(*l);
        EXPECT_EQ(st.seed, c.start->first) << c.text;
        EXPECT_EQ(st.side, c.start->second) << c.text;
    }
}

TEST(LineSplitter, AcceptsALineOfTheLimitAndRefusesOneByteMore) {
    {
        LineSplitter s;
        std::vector<std::string> lines;
        const std::string line(65535, 'a');
        // The first 40,000 bytes hold no line feed, so the splitter keeps them until the next call
        // brings the other 25,535. That same call also completes a second line.
        EXPECT_TRUE(s.feed(line.substr(0, 40000), lines));
        EXPECT_TRUE(s.feed(line.substr(40000) + "\nPONG\n", lines));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].size(), 65535u);
        EXPECT_EQ(lines[1], "PONG");
    }
    {
        LineSplitter s;
        std::vector<std::string> lines;
        // The refusal does not wait for a line feed: 65,536 bytes without one are already too
        // long, so an endless line cannot grow the buffer.
        EXPECT_FALSE(s.feed(std::string(65536, 'a'), lines));
        EXPECT_TRUE(lines.empty());
    }
}

TEST(LenientUtf8, ReplacesBrokenSequences) {
    // The byte FF never occurs in UTF-8. It becomes U+FFFD, the three bytes EF BF BD, and the
    // letters on both sides stay.
    EXPECT_EQ(lenient_utf8("ok\xFFok"), "ok\xEF\xBF\xBDok");
    EXPECT_EQ(lenient_utf8("ПОБЕДА"), "ПОБЕДА");
    // D0 opens a two-byte sequence that is cut off here, which gives one replacement character.
    EXPECT_EQ(lenient_utf8("\xD0"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vesk::net_match
