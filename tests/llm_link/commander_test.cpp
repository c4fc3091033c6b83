/*
 * Runs a commander on its own thread against a scripted loopback server and checks what it sends,
 * what it returns and what it logs. A test sends an observation, waits for the batch that answers
 * it, then drops the side to join the thread before reading the side log. Failed requests also
 * yield a batch, an empty one, which lets tests step through a script of errors one tick at a
 * time. The conversation history is observed only through the bodies of later requests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log.h"
#include "llm_link/commander.h"
#include "llm_link/fake_llm_server.h"

namespace vesk::llm_link {
namespace {

using json = nlohmann::json;
using test::FakeAnswer;
using test::FakeLlmServer;

// Compared with the Authorization header and also searched for in the logs, so it has to be a text
// that would not turn up there by chance.
constexpr const char* COMMANDER_KEY = "sk-or-v1-0123456789abcdef";
constexpr const char* CHAT = "/api/v1/chat/completions";

// `content` is pasted in as raw JSON, so a text must bring its own quotes; the default is the JSON
// null, not the word.
std::string commander_tool_answer(const std::string& calls_json, const std::string& content = "null") {
    return R"({"choices":[{"message":{"role":"assistant","content":)" + content + R"(,"tool_calls":)" + calls_json +
           "}}]}";
}

// Gives each test a private directory for its side log. Sides are locals of the test body, so they
// are joined before TearDown removes the directory under them.
class CommanderRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep parallel test processes from sharing a
        // log.
        dir_ = std::filesystem::temp_directory_path() /
               ("vesk_llm_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The side always logs to the same file in the directory, so two sides spawned in one test
    // must not be alive together. The time-out is in seconds and is shortened only where a test
    // waits for it to expire.
    LlmSide spawn(const std::string& base_url, bool image_input = false, double timeout_s = 10.0) {
        CommanderConfig c;
        c.side = 1;
        c.model_id = "vendor/model";
        c.api_key = COMMANDER_KEY;
        c.base_url = base_url;
        c.image_input = image_input;
        c.log_path = (dir_ / "side.log").string();
        c.timeout_s = timeout_s;
        return spawn_commander(std::move(c));
    }

    // Only the tick and side are set. The observation's JSON starts with the tick, which is how
    // tests tell from a request body which observation it carries.
    static LlmObservation obs(uint64_t tick) {
        LlmObservation o;
        o.tick = tick;
        o.side = 1;
        return o;
    }

    // Waits for the next batch of a side: up to a minute, since a long answer takes a while to
    // parse under the sanitizers on a busy machine.
    static Batch next_batch(LlmSide& side) {
        for (int i = 0; i < 6000; ++i) {
            if (auto b = side.batches.try_recv()) return *b;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // This marks the test as failed without stopping it, so the empty batch returned next
        // cannot pass for a real one even where the caller expects an empty batch.
        ADD_FAILURE() << "no batch";
        return {};
    }

    // A file that could not be opened reads as an empty string. Drop the side first, otherwise its
    // thread may still be writing.
    std::string side_log() const {
        std::ifstream in(dir_ / "side.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

// A plain text answer without tool calls: it gives an empty batch, and its "SAY: WAIT" line in the
// log proves that it was processed.
constexpr const char* WAIT_ANSWER = R"({"choices":[{"message":{"role":"assistant","content":"WAIT"}}]})";

// The roles of a request's messages.
std::vector<std::string> roles_of(const test::FakeRequest& r) {
    const json body = json::parse(r.body);
    std::vector<std::string> roles;
    // A message can be a JSON null, since an answer without choices is appended as null; indexing
    // it by "role" would throw.
    for (const auto& m : body["messages"]) roles.push_back(m.is_object() ? m["role"].get<std::string>() : "null");
    return roles;
}

// Well past any legitimate answer, and still far from the size that would show a client
// reading it all.
constexpr size_t HUNDRED_MB = 100u << 20;
// The server counts a piece once the kernel has accepted it, so bytes sitting in socket buffers
// count even if the client never read them. The bound leaves room for that.
constexpr size_t BOUNDED_READ = 64u << 20;

TEST(LlmCommanderText, SystemPromptAndUrls) {
    // Pins the prompt's exact size in bytes, so any edit to the prompt has to update this number
    // too.
    EXPECT_EQ(std::strlen(SYSTEM_PROMPT), 2850u);
    EXPECT_TRUE(std::string_view(SYSTEM_PROMPT).starts_with("You command a robot colony in Tessarin, an RTS on Vesk."));
    EXPECT_TRUE(std::string_view(SYSTEM_PROMPT).ends_with("keep buildings 30-60 m apart."));
    EXPECT_EQ(chat_url_for("http://h/api/v1//"), "http://h/api/v1/chat/completions");
    EXPECT_EQ(chat_url_for("http://h/api/v1"), "http://h/api/v1/chat/completions");
    EXPECT_EQ(side_log_path(1), "works/bench/llm_side1.log");
    // The limit counts characters, not bytes: each of these letters takes two bytes in UTF-8, and
    // a limit of 2 keeps two letters, four bytes. A limit past the end returns the whole text.
    EXPECT_EQ(utf8_prefix("абв", 2), "аб");
    EXPECT_EQ(utf8_prefix("ab", 5), "ab");
}

TEST(LlmCommanderText, TrimDropsTheOldestTurnWithItsToolResults) {
    auto msg = [](const char* role, int n) { return json{{"role", role}, {"content", std::to_string(n)}}; };
    std::vector<json> h{msg("system", 0), msg("user", 1),      msg("assistant", 1), msg("tool", 1), msg("tool", 2),
                        msg("user", 2),   msg("assistant", 2), msg("user", 3),      msg("assistant", 3),
                        msg("user", 4),   msg("assistant", 4)};
    h.push_back(msg("user", 5));
    // Twelve messages with five user turns are left alone.
    trim_history(h);
    EXPECT_EQ(h.size(), 12u);
    h.push_back(msg("assistant", 5));
    h.push_back(msg("user", 6));
    // Now there are fourteen messages and six user turns. The whole first turn goes, its user
    // message, its assistant message and both tool results, leaving ten. Removing less would leave
    // tool results without the assistant message that called for them.
    trim_history(h);
    ASSERT_EQ(h.size(), 10u);
    EXPECT_EQ(h[0], msg("system", 0));
    EXPECT_EQ(h[1], msg("user", 2));
    EXPECT_EQ(h[9], msg("user", 6));
}

TEST(LlmCommanderText, UserMessageWithPicture) {
    // Whole strings can be compared because this JSON type keeps object keys sorted, so the dump
    // does not depend on the order in which fields were set.
    EXPECT_EQ(user_message("{}", std::nullopt).dump(), R"({"content":"{}","role":"user"})");
    EXPECT_EQ(user_message("{}", "QUJD").dump(),
              R"({"content":[{"text":"{}","type":"text"},{"image_url":{"url":"data:image/png;base64,QUJD"},"type":"image_url"}],"role":"user"})");
}

TEST_F(CommanderRun, RequestHeadersBodyAndToolCalls) {
    FakeLlmServer server;
    // The second call's arguments are broken JSON. It yields no command but does not spoil the
    // first call, and it is logged with null arguments.
    server.script(CHAT, {{200, commander_tool_answer(R"([{"id":"c1","type":"function","function":{"name":"build","arguments":"{\"kind\":\"Reactor\",\"lon\":0,\"lat\":0}"}},
        {"id":"c2","type":"function","function":{"name":"build","arguments":"{oops"}}])",
                                           "\"  Building\\nnow \"")}});
    auto side = spawn(server.base() + "/api/v1///");
    ASSERT_TRUE(side.observations.send_replacing(obs(15)));
    Batch batch = next_batch(side);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(std::get<cmd::BuildAt>(batch[0]).kind, BuildingKind::Reactor);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.target, CHAT);
    std::vector<std::string> names;
    // Only these four are picked out, so their relative order is checked while other headers may
    // stand between them.
    for (const auto& [name, value] : r.headers)
        if (name == "Authorization" || name == "User-Agent" || name == "HTTP-Referer" || name == "X-Title") names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "User-Agent", "HTTP-Referer", "X-Title"}));
    EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + COMMANDER_KEY);
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0 (compatible; Tessarin/0.6)");
    EXPECT_EQ(r.header("X-Title"), "Tessarin");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_TRUE(r.body.starts_with(R"({"messages":[{"content":"You command)")) << r.body.substr(0, 60);
    const json body = json::parse(r.body);
    EXPECT_EQ(r.body, body.dump());  // compact, keys ascending
    EXPECT_NE(r.body.find(",\"model\":\"vendor/model\",\"temperature\":0.2,\"tools\":[{"), std::string::npos);
    EXPECT_EQ(body["model"], "vendor/model");
    EXPECT_EQ(body["tools"].size(), 9u);
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][1]["content"].get<std::string>().substr(0, 10), "{\"tick\":15");

    side = LlmSide{};  // join before reading the log
    const std::string log = side_log();
    EXPECT_NE(log.find("=== START model=vendor/model ===\ntick 15: OBS {\"tick\":15,"), std::string::npos) << log;
    // The spoken text is trimmed and its line break becomes a space, which keeps it on one log
    // line. The arguments come out as kind, lat, lon although they were sent as kind, lon, lat,
    // because they are logged from the parsed object.
    EXPECT_NE(log.find("\n  SAY: Building now\n  TOOL: build {\"kind\":\"Reactor\",\"lat\":0,\"lon\":0}\n  TOOL: build null\n"),
              std::string::npos)
        << log;
}

TEST_F(CommanderRun, ErrorsWaitAndHistoryReset) {
    FakeLlmServer server;
    // One answer per tick, in this order: a good one, two refused statuses, a 200 carrying an
    // error object, a 500 and a 200 that is not JSON. The history checks below index requests by
    // this order.
    server.script(CHAT, {{200, R"({"choices":[{"message":{"role":"assistant","content":"WAIT"}}]})"},
                         {401, "{}"},
                         {400, R"({"error":"bad"})"},
                         {200, R"({"error":{"message":"upstream busy"}})"},
                         {500, "not json at all"},
                         {200, "<html>"}});
    log::Capture capture;
    // Opens the lowest level so that the search for the key below covers the most detailed lines
    // as well.
    log::target("vesk::llm_link").set_level(log::Level::trace);
    auto side = spawn(server.base() + "/api/v1");
    for (uint64_t tick = 1; tick <= 6; ++tick) {
        ASSERT_TRUE(side.observations.send_replacing(obs(tick)));
        // Waiting for each batch before sending the next tick keeps an observation from being
        // replaced unread, so six ticks make six requests.
        EXPECT_TRUE(next_batch(side).empty()) << tick;
    }
    side = LlmSide{};
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 6u);
    // After the 400 the history is the system message and the newest user message.
    const json fourth = json::parse(requests[3].body);
    ASSERT_EQ(fourth["messages"].size(), 2u);
    EXPECT_EQ(fourth["messages"][0]["role"], "system");
    EXPECT_EQ(fourth["messages"][1]["content"].get<std::string>().substr(0, 9), "{\"tick\":4");
    // Before it: system, user 1, assistant WAIT, user 2 (401 keeps the history), user 3.
    EXPECT_EQ(json::parse(requests[2].body)["messages"].size(), 5u);
    // An answer without choices appends null.
    EXPECT_TRUE(json::parse(requests[4].body)["messages"][2].is_null());

    const std::string log = side_log();
    // Most patterns begin and end with a line break and so match whole lines; the last stays open
    // because the parser's own wording follows it.
    for (const char* line : {"\n  SAY: WAIT\n", "\n  HTTP-401-BODY: {}\n  HTTP-ERR: Network Error: status 401\n",
                             "\n  HTTP-400-BODY: {\"error\":\"bad\"}\n  HTTP-ERR: Network Error: status 400\n",
                             "\n  HTTP-500-BODY: not json at all\n", "\n  HTTP-ERR: Network Error: Failed to read JSON: "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_TRUE(capture.contains("LLM vendor/model: запрос не удался: Network Error: status 401"));
    EXPECT_TRUE(capture.contains("LLM vendor/model: upstream busy"));
    // The key reaches neither the side log nor any log line.
    EXPECT_EQ(log.find(COMMANDER_KEY), std::string::npos);
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find(COMMANDER_KEY), std::string::npos) << line;
}

TEST_F(CommanderRun, EachRequestTakesTheNewestObservation) {
    FakeLlmServer server;
    // The 400 ms delay holds the first request open while the newer observations arrive.
    server.script(CHAT, {{200, R"({"choices":[{"message":{"role":"assistant","content":"WAIT"}}]})", "", 400}});
    auto side = spawn(server.base() + "/api/v1");
    side.observations.send_replacing(obs(15));
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Sends 30, 45, 60, 75 and 90 while the commander is still waiting for its answer. Each
    // replaces the one before it, so only 90 is left for the second request.
    for (uint64_t tick = 30; tick <= 90; tick += 15) side.observations.send_replacing(obs(tick));
    next_batch(side);
    next_batch(side);
    side = LlmSide{};
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const json second = json::parse(requests[1].body);
    EXPECT_EQ(second["messages"].back()["content"].get<std::string>().substr(0, 10), "{\"tick\":90");
    const std::string log = side_log();
    EXPECT_EQ(log.find("tick 30:"), std::string::npos) << log;
    EXPECT_EQ(log.find("tick 75:"), std::string::npos) << log;
    EXPECT_NE(log.find("tick 90: OBS"), std::string::npos) << log;
}

TEST_F(CommanderRun, ScreenshotsOnlyForImageModels) {
    FakeLlmServer server;
    // An empty list of choices is enough here: the side still sends a batch, and only the request
    // is examined.
    server.script(CHAT, {{200, R"({"choices":[]})"}});
    auto with = obs(15);
    with.screenshot = "QUJD";
    {
        // The picture is in the observation both times, and only the model's image flag differs.
        // Without it the content stays a plain string; with it the content is an array of parts.
        auto side = spawn(server.base() + "/api/v1", false);
        side.observations.send_replacing(with);
        next_batch(side);
    }
    {
        auto side = spawn(server.base() + "/api/v1", true);
        side.observations.send_replacing(with);
        next_batch(side);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(json::parse(requests[0].body)["messages"][1]["content"].is_string());
    EXPECT_TRUE(json::parse(requests[1].body)["messages"][1]["content"].is_array());
}

TEST_F(CommanderRun, LeavingMidRequestJoinsTheCommander) {
    FakeLlmServer server;
    server.script(CHAT, {{200, "{}", "", 5000}});
    auto side = spawn(server.base() + "/api/v1");
    side.observations.send_replacing(obs(15));
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The clock starts only after the server has recorded the request, so the side is dropped in
    // the middle of it and not before it was sent.
    const auto start = std::chrono::steady_clock::now();
    side = LlmSide{};
    // Sooner than the 5 s the server holds its reply back: the join does not wait for it (a
    // tighter bound fails on a loaded machine, where a sanitised join alone can take a second).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
}

TEST_F(CommanderRun, AWaitingCommanderEndsWhenItsSideIsDropped) {
    // No observation is sent, so nothing needs to listen at this address. The start line must be
    // in the log even when the side is dropped at once.
    auto side = spawn("http://127.0.0.1:9/api/v1");
    side = LlmSide{};
    EXPECT_NE(side_log().find("=== START model=vendor/model ==="), std::string::npos);
}

// An answer past the size limit is dropped unread beyond it, stays out of the history, and
// the side goes on with the next observation.
TEST_F(CommanderRun, AnAnswerPastTheSizeLimitIsRefused) {
    const std::string head = R"({"choices":[{"message":{"role":"assistant","content":")";
    FakeAnswer hundred_mb;
    // The total includes the opening and closing JSON, so the declared length matches the body
    // exactly and the answer is refused for its size, not for being malformed.
    hundred_mb.piece = test::sized_pieces(head, HUNDRED_MB, R"("}}]})");
    hundred_mb.length = HUNDRED_MB;
    FakeAnswer endless;  // no length, never ends
    endless.piece = [head, filler = std::string(64 * 1024, 'a')](size_t i) -> std::optional<std::string> {
        return i == 0 ? head : filler;
    };
    for (const auto& [name, answer] : {std::pair{"100 MB", hundred_mb}, std::pair{"endless", endless}}) {
        SCOPED_TRACE(name);
        FakeLlmServer server;
        // The short second answer shows that the side recovers: it has to send another request and
        // log the reply.
        server.script(CHAT, {answer, {200, WAIT_ANSWER}});
        log::Capture capture;
        {
            auto side = spawn(server.base() + "/api/v1");
            ASSERT_TRUE(side.observations.send_replacing(obs(15)));
            EXPECT_TRUE(next_batch(side).empty());
            ASSERT_TRUE(side.observations.send_replacing(obs(30)));
            EXPECT_TRUE(next_batch(side).empty());
        }
        EXPECT_LT(server.streamed_bytes(), BOUNDED_READ);
        EXPECT_TRUE(capture.contains("WARNING vesk::llm_link: LLM vendor/model: ответ модели больше 4 МиБ — отброшен"));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        // Two user messages in a row: the refused answer left no assistant message, and the
        // observation it failed to answer was kept.
        EXPECT_EQ(roles_of(requests[1]), (std::vector<std::string>{"system", "user", "user"}));
        EXPECT_LT(requests[1].body.size(), 64u * 1024);
        const std::string log = side_log();
        EXPECT_NE(log.find("tick 15: OBS "), std::string::npos);
        EXPECT_NE(log.find("\n  HTTP-ERR: ответ модели больше 4 МиБ — отброшен\n"), std::string::npos) << log.substr(0, 2000);
        EXPECT_NE(log.find("\n  SAY: WAIT\n"), std::string::npos);
        EXPECT_LT(log.size(), 64u * 1024);
        // Both rounds write to the same path, so a leftover log would let the second round's
        // searches match lines of the first.
        std::filesystem::remove(dir_ / "side.log");
    }
}

// Ten thousand tool calls: the first sixteen run, in order; the answer stays out of the
// history (its tool results with it), and the side log names only the calls that ran.
TEST_F(CommanderRun, OnlyTheFirstToolCallsOfAnAnswerRun) {
    std::string calls = "[";
    // Doubled braces stand for literal ones in the format string. Each call's longitude is its own
    // index, which makes the order of execution visible in the results.
    for (int i = 0; i < 10000; ++i)
        calls += fmt::format(R"({}{{"id":"c{}","type":"function","function":{{"name":"move_to","arguments":"{{\"lon\":{},\"lat\":0}}"}}}})",
                             i == 0 ? "" : ",", i, i);
    calls += "]";
    FakeLlmServer server;
    server.script(CHAT, {{200, commander_tool_answer(calls)}, {200, WAIT_ANSWER}});
    log::Capture capture;
    auto side = spawn(server.base() + "/api/v1");
    ASSERT_TRUE(side.observations.send_replacing(obs(15)));
    const Batch batch = next_batch(side);
    ASSERT_EQ(batch.size(), 16u);
    for (size_t i = 0; i < batch.size(); ++i) {
        // Converts i degrees to radians. At latitude 0 the target is the unit vector with x =
        // sin(lon) and z = cos(lon), so call 15 gives about 0.259 and 0.966.
        const double lon = static_cast<double>(i) * 0.017453292519943295;
        EXPECT_NEAR(std::get<cmd::Move>(batch[i]).target.x, std::sin(lon), 1e-12) << i;
        EXPECT_NEAR(std::get<cmd::Move>(batch[i]).target.z, std::cos(lon), 1e-12) << i;
    }
    ASSERT_TRUE(side.observations.send_replacing(obs(30)));
    EXPECT_TRUE(next_batch(side).empty());
    side = LlmSide{};
    EXPECT_TRUE(capture.contains(
        "WARNING vesk::llm_link: LLM vendor/model: ответ модели: 10000 вызовов инструментов, выполнены первые 16"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Neither the assistant message nor any tool result appears, so the oversized turn leaves only
    // its user message behind.
    EXPECT_EQ(roles_of(requests[1]), (std::vector<std::string>{"system", "user", "user"}));
    const std::string log = side_log();
    size_t tools = 0;
    for (size_t at = log.find("\n  TOOL: move_to "); at != std::string::npos; at = log.find("\n  TOOL: move_to ", at + 1))
        ++tools;
    EXPECT_EQ(tools, 16u);
    // Longitude 15 belongs to the sixteenth call, the last one that runs.
    EXPECT_NE(log.find("\n  TOOL: move_to {\"lat\":0,\"lon\":15}\n"), std::string::npos);
}

// Answers under the size limit whose text, tool arguments, parser complaint or error message
// runs to a megabyte: every side-log line and log line carries only an excerpt, and the
// legitimate answer is kept whole in the history.
TEST_F(CommanderRun, SideLogLinesCarryABoundedExcerptOfTheAnswer) {
    // One MiB. The first answer carries it three times, as text, as an argument and as a tool
    // name, and at about 3 MiB still stays under the 4 MiB limit, so it is accepted.
    const std::string big(1u << 20, 'a');
    FakeLlmServer server;
    server.script(CHAT, {{200, commander_tool_answer(R"([{"id":"c1","type":"function","function":{"name":"build","arguments":"{\"kind\":\")" +
                                               big + R"(\"}"}},{"id":"c2","type":"function","function":{"name":")" + big +
                                               R"(","arguments":"{}"}}])",
                                           "\"" + big + "\"")},
                         {200, "\"" + big},  // a string that never closes: the parser quotes it back
                         {200, R"({"error":{"message":")" + big + R"("}})"},
                         {200, WAIT_ANSWER}});
    log::Capture capture;
    auto side = spawn(server.base() + "/api/v1");
    // Ticks 15, 30, 45 and 60 take the four answers in turn. The batches are received only to keep
    // the steps apart.
    for (uint64_t tick = 15; tick <= 60; tick += 15) {
        ASSERT_TRUE(side.observations.send_replacing(obs(tick)));
        next_batch(side);
    }
    side = LlmSide{};
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    const json second = json::parse(requests[1].body);
    // Index 2 is the assistant message after the system and first user messages. Shortening
    // applies to logs alone, so the model gets its own text back in full.
    EXPECT_EQ(second["messages"][2]["content"], big);
    const std::string log = side_log();
    EXPECT_LT(log.size(), 64u * 1024);
    std::istringstream lines(log);
    // The total size alone would not show one overlong line, so each line is held to 8 KiB
    // separately.
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 8u * 1024) << line.substr(0, 40);
    EXPECT_NE(log.find("\n  SAY: aaaa"), std::string::npos);
    EXPECT_NE(log.find("\n  TOOL: build {\"kind\":\"aaaa"), std::string::npos);
    EXPECT_NE(log.find("\n  TOOL: aaaa"), std::string::npos);
    EXPECT_NE(log.find("\n  HTTP-ERR: Network Error: Failed to read JSON: "), std::string::npos);
    for (const auto& line : capture.lines()) EXPECT_LT(line.size(), 8u * 1024) << line.substr(0, 40);
    EXPECT_TRUE(capture.contains("LLM vendor/model: aaaa"));
}

// A body that trickles in and never ends before the request's time-out fails like any
// time-out; the history keeps the user message and the next observation is served.
TEST_F(CommanderRun, ABodyThatNeverEndsWithinTheTimeoutFails) {
    FakeAnswer trickle;
    // The declared length of 1 MiB keeps the client waiting. After the opening piece a single
    // blank goes out about every 50 ms, so the body is nowhere near complete after a second.
    trickle.length = 1u << 20;
    trickle.piece = [](size_t i) -> std::optional<std::string> { return i == 0 ? R"({"choices":[)" : " "; };
    trickle.pause_ms = 50;
    FakeLlmServer server;
    server.script(CHAT, {trickle, {200, WAIT_ANSWER}});
    // One second instead of the default ten. Data keeps arriving throughout, so the limit has to
    // cover the request as a whole and not just the silence between pieces.
    auto side = spawn(server.base() + "/api/v1", false, 1.0);
    ASSERT_TRUE(side.observations.send_replacing(obs(15)));
    EXPECT_TRUE(next_batch(side).empty());
    // The server handles one connection at a time, so this request is accepted only once the
    // client's hang-up has ended the trickling stream.
    ASSERT_TRUE(side.observations.send_replacing(obs(30)));
    EXPECT_TRUE(next_batch(side).empty());
    side = LlmSide{};
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(roles_of(requests[1]), (std::vector<std::string>{"system", "user", "user"}));
    const std::string log = side_log();
    // The prefix and "timed out" are searched for separately, which leaves the wording between
    // them open.
    EXPECT_NE(log.find(": Network Error: "), std::string::npos) << log;
    EXPECT_NE(log.find("timed out"), std::string::npos) << log;
    EXPECT_NE(log.find("\n  SAY: WAIT\n"), std::string::npos);
}

}  // namespace
}  // namespace vesk::llm_link
