/*
 * Checks how a model list is fetched and parsed, from pure functions over JSON up to background
 * threads. The parsing and retry tests feed literals or callbacks straight in, while the HTTP
 * tests talk to a loopback server whose paths must be scripted before the client asks, since an
 * unscripted path answers 404. A result is a variant holding either the entries or a failure
 * message, and the thread tests poll until it is stored before reading it.
 */
#include <gtest/gtest.h>

#include "llm_link/catalog.h"
#include "llm_link/http_client.h"
#include "llm_link/fake_llm_server.h"

namespace vesk::llm_link {
namespace {

using json = nlohmann::json;
using test::FakeAnswer;
using test::FakeLlmServer;

// std::get throws when the state holds a failure, so a test that expected a list fails here
// instead of comparing an empty one.
std::vector<std::string> ids_of(const CatalogState& s) {
    std::vector<std::string> ids;
    for (const auto& e : std::get<std::vector<ModelEntry>>(s)) ids.push_back(e.id);
    return ids;
}

TEST(LlmCatalog, EntriesAndOrder) {
    auto state = catalog_from_answer(json::parse(R"({"data":[
        {"id":"b","context_length":8192},
        {"id":"a","context_length":131072,"architecture":{"modality":"text+image->text"}},
        {"id":"c","context_length":131072},
        {"id":"f","context_length":3.5},
        {"id":"g","context_length":"4096"},
        {"name":"no id"},
        {"id":7}]})"));
    // Longest context first: 131072 twice, then 8192, then the two entries whose length is
    // unusable. The entry without an id and the one with a numeric id are dropped, so seven inputs
    // give five entries.
    EXPECT_EQ(ids_of(state), (std::vector<std::string>{"a", "c", "b", "f", "g"}));
    const auto& list = std::get<std::vector<ModelEntry>>(state);
    EXPECT_TRUE(list[0].image_input);
    EXPECT_FALSE(list[1].image_input);
    // Index 3 is "f": 3.5 is not a whole number, so its length reads as 0 and the entry itself
    // stays in the list.
    EXPECT_EQ(list[3].context_length, 0u);
}

TEST(LlmCatalog, FreeFlag) {
    // The flag depends on the ":free" ending, colon included. The bare suffix counts, while "free"
    // without a colon and "freeish" after one do not.
    EXPECT_TRUE(model_entry(json{{"id", ":free"}})->free);
    EXPECT_FALSE(model_entry(json{{"id", "free"}})->free);
    EXPECT_TRUE(model_entry(json{{"id", "v/m:free"}})->free);
    EXPECT_FALSE(model_entry(json{{"id", "v/m:freeish"}})->free);
}

TEST(LlmCatalog, EmptyOrMissingDataFails) {
    // Four shapes end in the same message: an empty array, a missing "data" key, a top-level array
    // instead of an object, and a list whose only entry has no id.
    for (const char* answer : {R"({"data":[]})", R"({"models":[]})", R"([])", R"({"data":[{"x":1}]})"}) {
        auto state = catalog_from_answer(json::parse(answer));
        ASSERT_TRUE(std::holds_alternative<CatalogFailed>(state)) << answer;
        EXPECT_EQ(std::get<CatalogFailed>(state).message, "каталог пуст");
    }
}

TEST(LlmCatalog, TwoLimitsThenAListLoadsAfterTwoPauses) {
    FakeLlmServer server;
    server.script("/api/v1/models", {{429, "{}"}, {429, "{}"}, {200, R"({"data":[{"id":"x/m","context_length":10}]})"}});
    std::vector<double> pauses;
    // The pause callback records the seconds instead of sleeping, so the two 2-second pauses cost
    // no time. It returns true to let the retries go on.
    auto state = fetch_model_catalog([&] { return http_get_json(models_url_for(server.base() + "/api/v1/"), "k", {}); },
                                     [&](double s) {
                                         pauses.push_back(s);
                                         return true;
                                     });
    EXPECT_EQ(ids_of(state), (std::vector<std::string>{"x/m"}));
    EXPECT_EQ(pauses, (std::vector<double>{2.0, 2.0}));
    EXPECT_EQ(server.count("/api/v1/models"), 3u);
}

TEST(LlmCatalog, ThirdFailureIsTheResult) {
    int calls = 0;
    // The counter is raised after use, so the calls report 500, 501 and 502. Ending on 502 shows
    // that the last error is kept and that no fourth call is made.
    auto state = fetch_model_catalog(
        [&]() -> std::expected<json, std::string> { return std::unexpected("HTTP " + std::to_string(500 + calls++)); },
        [](double) { return true; });
    EXPECT_EQ(std::get<CatalogFailed>(state).message, "HTTP 502");
}

TEST(LlmCatalog, GetErrorTexts) {
    FakeLlmServer server;
    const std::pair<FakeAnswer, std::string> table[] = {
        {{401, "{}"}, "HTTP 401 - ПРОВЕРЬ КЛЮЧ"},
        {{403, "{}"}, "HTTP 403 - ПРОВЕРЬ КЛЮЧ"},
        {{429, "{}"}, "HTTP 429 - ЛИМИТ ЗАПРОСОВ, ПОВТОРИ"},
        {{500, "{}"}, "HTTP 500"},
    };
    for (const auto& [answer, text] : table) {
        // Each status gets a path of its own, because the last answer of a path repeats and a
        // shared path would mix the scripts.
        server.script("/e" + std::to_string(answer.status), {answer});
        auto r = http_get_json(server.base() + "/e" + std::to_string(answer.status), "k", {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), text);
    }
    server.script("/html", {{200, "<html>"}});
    auto r = http_get_json(server.base() + "/html", "k", {});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("ОТВЕТ НЕ JSON: Failed to read JSON: ")) << r.error();
    // A second value after the first makes the body invalid, whereas the trailing blanks and
    // newline of the next case are accepted.
    server.script("/two", {{200, "{} {}"}});
    EXPECT_FALSE(http_get_json(server.base() + "/two", "k", {}));
    server.script("/ok", {{200, "{\"a\":1}  \n"}});
    EXPECT_EQ(http_get_json(server.base() + "/ok", "k", {}).value(), json({{"a", 1}}));
}

TEST(LlmCatalog, TransportErrorDropsTheLeadingUrl) {
    int port = 0;
    {
        FakeLlmServer gone;  // a port that nobody listens on any more
        // The number outlives the server, whose destructor closes the listening socket, so the
        // connection below is refused.
        port = gone.port();
    }
    auto r = http_get_json("http://127.0.0.1:" + std::to_string(port) + "/models", "k", {});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("СЕТЬ: Connection Failed")) << r.error();
    EXPECT_EQ(r.error().find("127.0.0.1:" + std::to_string(port) + "/models"), std::string::npos) << r.error();
}

TEST(LlmCatalog, GetHeadersAndNoAuthorizationForAnEmptyKey) {
    FakeLlmServer server;
    // One scripted answer serves both requests. The empty list is no error at this level, because
    // the GET judges only the status and the JSON syntax.
    server.script("/models", {{200, R"({"data":[]})"}});
    ASSERT_TRUE(http_get_json(server.base() + "/models", "", {}));
    ASSERT_TRUE(http_get_json(server.base() + "/models", "sk-1", {}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].has_header("Authorization"));
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer sk-1");
    std::vector<std::string> names;
    // Host is left out and the rest are compared as a full ordered list, so an extra header from
    // the client also fails the test.
    for (const auto& [name, value] : requests[1].headers)
        if (name != "Host") names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"User-Agent", "Accept", "HTTP-Referer", "X-Title", "Authorization"}));
    EXPECT_EQ(requests[1].header("User-Agent"), "Mozilla/5.0 (compatible; Tessarin/0.6)");
    EXPECT_EQ(requests[1].header("Accept"), "application/json");
    EXPECT_EQ(requests[1].header("X-Title"), "Tessarin");
}

TEST(LlmCatalog, FetchThreadStoresItsResultAndIsJoined) {
    FakeLlmServer server;
    server.script("/api/models", {{200, R"({"data":[{"id":"m"}]})"}});
    {
        // Blanks around the address and key are trimmed and the run of slashes collapses, giving
        // "/api/models" and "Bearer k".
        CatalogFetch fetch("  " + server.base() + "/api///  ", "  k  ", std::nullopt);
        EXPECT_EQ(fetch.url(), server.base() + "/api/models");
        while (!fetch.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(ids_of(fetch.catalog()->get()), (std::vector<std::string>{"m"}));
    }
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer k");
    {
        server.script("/slow/models", {{500, "{}"}});
        CatalogFetch stopped(server.base() + "/slow", "k", std::nullopt);  // dropped during its retry pause
    }
}

TEST(LlmCatalog, ReplacedFetchesAreStoppedAndJoined) {
    FakeLlmServer server;
    server.script("/a/models", {{200, R"({"data":[{"id":"a"}]})", "", 3000}});
    server.script("/b/models", {{200, R"({"data":[{"id":"b"}]})"}});
    CatalogJobs jobs;
    // The first request is recorded before its 3000 ms delay starts, so waiting for it guarantees
    // that the next start replaces a fetch still in flight.
    jobs.start(server.base() + "/a", "k", std::nullopt);
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    jobs.start(server.base() + "/b", "k", std::nullopt);
    while (!jobs.current()->finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ids_of(jobs.current()->catalog()->get()), (std::vector<std::string>{"b"}));
    // At most 200 rounds of 5 ms, so a fetch that never ends fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 200 && jobs.retired() > 0; ++i) {
        jobs.reap();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(jobs.retired(), 0u);  // the slow one was stopped, not waited for
}

}  // namespace
}  // namespace vesk::llm_link
