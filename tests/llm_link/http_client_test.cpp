/*
 * Runs the HTTP client against local scripted servers and checks both ends: the answer or error
 * that http_send returns, and the requests the server recorded. A test scripts answers by path,
 * sends a request made by post(), then reads the server's log or its count of streamed bytes.
 * Redirects, the proxy, stopping, broken status lines and body limits are tried this way. The last
 * two tests call the URL and JSON helpers directly and need no server.
 */
#include <gtest/gtest.h>

#include "llm_link/http_client.h"
#include "llm_link/fake_llm_server.h"

namespace vesk::llm_link {
namespace {

using test::FakeLlmServer;

// Each request carries a key and a body, so a test can see what a redirect keeps or drops. Tests
// change the proxy, the stop flag or the body limit on the returned copy.
HttpRequest post(const std::string& url) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = {{"Authorization", "Bearer sk-secret"}, {"Content-Type", "application/json"}};
    r.body = "{}";
    r.timeout_s = 10.0;
    return r;
}

// The two servers differ in port, which is enough to make them different origins. A 307 must
// repeat the POST with its body, yet the key may not travel along.
TEST(LlmHttp, RedirectToAnotherPortCarriesNoAuthorization) {
    FakeLlmServer first, second;
    second.script("/chat", {{200, "{}"}});
    first.script("/chat", {{307, "", "Location: " + second.base() + "/chat\r\n"}});
    // This Location is relative, so it resolves against the same server and the origin stays the
    // same.
    first.script("/here", {{302, "", "Location: /chat2\r\n"}});
    first.script("/chat2", {{200, "{}"}});
    auto answer = http_send(post(first.base() + "/chat"));
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->status, 200);
    ASSERT_EQ(second.requests().size(), 1u);
    EXPECT_FALSE(second.requests()[0].has_header("Authorization"));
    EXPECT_EQ(second.requests()[0].method, "POST");
    EXPECT_EQ(second.requests()[0].body, "{}");
    // The key did reach the first server, so its absence at the second is the work of the
    // redirect.
    EXPECT_EQ(first.requests()[0].header("Authorization"), "Bearer sk-secret");
    // Same origin keeps it; a 302 continues as a GET.
    ASSERT_TRUE(http_send(post(first.base() + "/here")));
    const auto r = first.requests().back();
    EXPECT_EQ(r.target, "/chat2");
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("Authorization"), "Bearer sk-secret");
}

TEST(LlmHttp, RedirectsAreBounded) {
    FakeLlmServer server;
    server.script("/loop", {{302, "", "Location: /loop\r\n"}});
    auto answer = http_send(post(server.base() + "/loop"));
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text.find("Too Many Redirects"), std::string::npos);
    // The first request is not a redirect, hence one more than the limit. The single scripted
    // answer is served again for each of them.
    EXPECT_EQ(server.count("/loop"), static_cast<size_t>(MAX_REDIRECTS + 1));
}

// Names under .invalid never resolve, so the request can succeed only if the client leaves the
// lookup to the proxy.
TEST(LlmHttp, ThroughTheProxyAnUnresolvableHostArrivesInAbsoluteForm) {
    FakeLlmServer proxy;
    proxy.script("/api/v1/chat/completions", {{200, "{}"}});
    auto r = post("http://llm.invalid/api/v1/chat/completions");
    r.proxy = proxy.base();
    auto answer = http_send(r);
    ASSERT_TRUE(answer) << answer.error().text;
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, "http://llm.invalid/api/v1/chat/completions");
}

TEST(LlmHttp, StopAbortsARunningTransfer) {
    FakeLlmServer server;
    server.script("/slow", {{200, "{}", "", 5000}});
    // The flag is written by one thread while http_send watches it through a pointer, so it must
    // be atomic and outlive the call.
    std::atomic<bool> stop{false};
    auto r = post(server.base() + "/slow");
    r.stop = &stop;
    // Waiting until the server has logged the request makes sure the flag interrupts a transfer
    // under way, not one that has yet to start.
    std::thread stopper([&] {
        while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
    });
    auto answer = http_send(r);
    // The join comes before the assertions: a failed ASSERT returns from the test, and destroying
    // a thread that is still joinable terminates the process.
    stopper.join();
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text.find("stopped"), std::string::npos);
}

// Replies whose status line is not HTTP's: the failure names a bad status, not the scheme.
TEST(LlmHttp, AGarbageStatusLineIsABadStatus) {
    // In turn: no HTTP version at all, a status code that is not a number, another protocol's
    // banner, and an empty line.
    for (const char* raw : {"GARBAGE\r\n\r\n", "HTTP/1.1 abc OK\r\n\r\n", "SSH-2.0-OpenSSH_9.2\r\n", "\r\n\r\n"}) {
        FakeLlmServer server;
        test::FakeAnswer a;
        a.raw = raw;
        server.script("/chat", {a});
        auto answer = http_send(post(server.base() + "/chat"));
        ASSERT_FALSE(answer) << raw;
        EXPECT_TRUE(answer.error().text.starts_with(server.base() + "/chat: Bad Status")) << answer.error().text;
    }
    // A scheme the client does not speak is still an unknown scheme.
    auto ftp = http_send(post("ftp://127.0.0.1:9/chat"));
    ASSERT_FALSE(ftp);
    EXPECT_NE(ftp.error().text.find("Unknown Scheme"), std::string::npos) << ftp.error().text;
}

// A 100 MB answer streamed by the stand-in: the client keeps the first bytes up to its limit,
// marks the body cut and stops reading, so neither side moves the whole body.
TEST(LlmHttp, ReadingStopsAtTheBodyLimit) {
    constexpr size_t LIMIT = 1u << 20;
    FakeLlmServer server;
    test::FakeAnswer huge;
    huge.piece = test::sized_pieces("", 100u << 20, "");
    huge.length = 100u << 20;
    test::FakeAnswer exact;
    exact.piece = test::sized_pieces("", LIMIT, "");
    exact.length = LIMIT;
    server.script("/huge", {huge});
    server.script("/exact", {exact});
    auto r = post(server.base() + "/huge");
    r.max_body = LIMIT;
    auto answer = http_send(r);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(answer->body_cut);
    EXPECT_EQ(answer->body.size(), LIMIT);
    // The bound is far above the 1 MiB limit because the server can push data into socket buffers
    // before it notices that the client has stopped reading. It is checked before /exact adds its
    // own bytes.
    EXPECT_LT(server.streamed_bytes(), 64u << 20);
    // A body of exactly the limit is whole.
    r.url = server.base() + "/exact";
    answer = http_send(r);
    ASSERT_TRUE(answer) << answer.error().text;
    // Reaching the limit is not the same as passing it; this catches an off-by-one in the cut
    // mark.
    EXPECT_FALSE(answer->body_cut);
    EXPECT_EQ(answer->body.size(), LIMIT);
    // Without a word from the caller the limit is the chat answer's.
    EXPECT_EQ(HttpRequest{}.max_body, size_t{4} << 20);
}

// The catalogue's GET reads at most its own limit; a longer document is refused.
TEST(LlmHttp, ACatalogueBodyPastItsLimitIsRefused) {
    FakeLlmServer server;
    test::FakeAnswer huge;
    // The filler sits inside a valid JSON frame, so the refusal comes from the size and not from
    // the syntax.
    huge.piece = test::sized_pieces(R"({"data":[")", 100u << 20, R"("]})");
    huge.length = 100u << 20;
    server.script("/models", {huge});
    auto got = http_get_json(server.base() + "/models", "", std::nullopt);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "ОТВЕТ НЕ JSON: ответ больше 16 МиБ");
    // Well above the 16 MiB limit to allow for data in flight, yet below the full 100 MiB, so a
    // client that read everything would fail.
    EXPECT_LT(server.streamed_bytes(), 80u << 20);
}

TEST(LlmHttp, RedirectRules) {
    EXPECT_FALSE(may_follow_redirect("https://a/x", "http://a/x"));
    EXPECT_FALSE(may_follow_redirect("HTTPS://a/x", "Http://a/x"));
    EXPECT_TRUE(may_follow_redirect("https://a/x", "https://b/x"));
    EXPECT_TRUE(may_follow_redirect("http://a/x", "https://a/x"));
    // A missing port counts as the scheme's default, so these two are one origin.
    EXPECT_TRUE(keeps_authorization("https://a/x", "https://a:443/y"));
    EXPECT_FALSE(keeps_authorization("https://a/x", "https://a:8443/x"));
    EXPECT_FALSE(keeps_authorization("https://a/x", "https://b/x"));
    // The same host is still another origin, as both scheme and default port change. A target that
    // cannot be read as a URL loses the key too.
    EXPECT_FALSE(keeps_authorization("http://a/x", "https://a/x"));
    EXPECT_FALSE(keeps_authorization("http://a/x", "not a url"));
}

TEST(LlmHttp, ReadJsonBodyAndUrls) {
    EXPECT_TRUE(read_json_body(" {\"a\":[1]} \n"));
    auto bad = read_json_body("{\"a\":");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().to_string().starts_with("Failed to read JSON: ")) << bad.error().to_string();
    // Outer spaces go first, then every trailing slash, so a path can be appended with a single
    // one.
    EXPECT_EQ(trim_base_url("  https://x/api///  "), "https://x/api");
    EXPECT_EQ(trim_base_url("///"), "");
    // The port is always written out, which lets origins be compared as plain strings.
    EXPECT_EQ(url_origin("https://a.b/x"), "https://a.b:443");
    EXPECT_EQ(url_origin("http://a.b:8080/x"), "http://a.b:8080");
    EXPECT_EQ(network_error_text("status 401"), "Network Error: status 401");
}

}  // namespace
}  // namespace vesk::llm_link
