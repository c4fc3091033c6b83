#include <gtest/gtest.h>

#include "llm_link/http_client.h"
#include "llm_link/fake_llm_server.h"

namespace vesk::llm_link {
namespace {

using test::FakeLlmServer;

HttpRequest post(const std::string& url) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = {{"Authorization", "Bearer sk-secret"}, {"Content-Type", "application/json"}};
    r.body = "{}";
    r.timeout_s = 10.0;
    return r;
}

TEST(LlmHttp, RedirectToAnotherPortCarriesNoAuthorization) {
    FakeLlmServer first, second;
    second.script("/chat", {{200, "{}"}});
    first.script("/chat", {{307, "", "Location: " + second.base() + "/chat\r\n"}});
    first.script("/here", {{302, "", "Location: /chat2\r\n"}});
    first.script("/chat2", {{200, "{}"}});
    auto answer = http_send(post(first.base() + "/chat"));
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->status, 200);
    ASSERT_EQ(second.requests().size(), 1u);
    EXPECT_FALSE(second.requests()[0].has_header("Authorization"));
    EXPECT_EQ(second.requests()[0].method, "POST");
    EXPECT_EQ(second.requests()[0].body, "{}");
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
    EXPECT_EQ(server.count("/loop"), static_cast<size_t>(MAX_REDIRECTS + 1));
}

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
    std::atomic<bool> stop{false};
    auto r = post(server.base() + "/slow");
    r.stop = &stop;
    std::thread stopper([&] {
        while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
    });
    auto answer = http_send(r);
    stopper.join();
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text.find("stopped"), std::string::npos);
}

TEST(LlmHttp, RedirectRules) {
    EXPECT_FALSE(may_follow_redirect("https://a/x", "http://a/x"));
    EXPECT_FALSE(may_follow_redirect("HTTPS://a/x", "Http://a/x"));
    EXPECT_TRUE(may_follow_redirect("https://a/x", "https://b/x"));
    EXPECT_TRUE(may_follow_redirect("http://a/x", "https://a/x"));
    EXPECT_TRUE(keeps_authorization("https://a/x", "https://a:443/y"));
    EXPECT_FALSE(keeps_authorization("https://a/x", "https://a:8443/x"));
    EXPECT_FALSE(keeps_authorization("https://a/x", "https://b/x"));
    EXPECT_FALSE(keeps_authorization("http://a/x", "https://a/x"));
    EXPECT_FALSE(keeps_authorization("http://a/x", "not a url"));
}

TEST(LlmHttp, ReadJsonBodyAndUrls) {
    EXPECT_TRUE(read_json_body(" {\"a\":[1]} \n"));
    auto bad = read_json_body("{\"a\":");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().to_string().starts_with("Failed to read JSON: ")) << bad.error().to_string();
    EXPECT_EQ(trim_base_url("  https://x/api///  "), "https://x/api");
    EXPECT_EQ(trim_base_url("///"), "");
    EXPECT_EQ(url_origin("https://a.b/x"), "https://a.b:443");
    EXPECT_EQ(url_origin("http://a.b:8080/x"), "http://a.b:8080");
    EXPECT_EQ(network_error_text("status 401"), "Network Error: status 401");
}

}  // namespace
}  // namespace vesk::llm_link
