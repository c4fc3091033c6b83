#include <gtest/gtest.h>

#include <map>

#include "core/log.h"
#include "llm_link/proxy.h"

namespace vesk::llm_link {
namespace {

EnvLookup lookup_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LlmProxy, BlankVariablesAreSkippedAndTheWinnerIsLogged) {
    log::Capture capture;
    auto choice = proxy_from_environment(lookup_of({{"HTTPS_PROXY", "   "}, {"http_proxy", " http://p.lan:3128 "}}));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->url, "http://p.lan:3128");
    EXPECT_EQ(choice->variable, "http_proxy");
    EXPECT_TRUE(capture.contains("LLM: прокси из http_proxy: http://p.lan:3128"));
}

TEST(LlmProxy, EnvironmentOrderAndValuesAsWritten) {
    EXPECT_EQ(proxy_from_environment(lookup_of({{"ALL_PROXY", "a:1"}, {"HTTP_PROXY", "h:2"}}))->url, "h:2");
    EXPECT_EQ(proxy_from_environment(lookup_of({{"https_proxy", "s:3"}, {"HTTP_PROXY", "h:2"}}))->url, "s:3");
    EXPECT_EQ(proxy_from_environment(lookup_of({{"ALL_PROXY", "socks5h://a:1"}}))->url, "socks5h://a:1");
    EXPECT_FALSE(proxy_from_environment(lookup_of({})));
}

TEST(LlmProxy, CredentialsAreMaskedInTheLog) {
    log::Capture capture;
    auto choice = proxy_from_environment(lookup_of({{"HTTPS_PROXY", "http://user:secret@p.lan:8080"}}));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->url, "http://user:secret@p.lan:8080");
    EXPECT_TRUE(capture.contains("LLM: прокси из HTTPS_PROXY: http://***@p.lan:8080"));
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(mask_proxy_credentials("p.lan:8080"), "p.lan:8080");
    EXPECT_EQ(mask_proxy_credentials("u:pw@p.lan:1"), "***@p.lan:1");
}

TEST(LlmProxy, ServerSettingSyntax) {
    struct Case {
        const char* enable;
        const char* server;
        std::optional<std::string> expected;
    };
    const Case table[] = {
        {"0x1", "ftp=a:1;http=b:2", "http://b:2"},
        {"0x1", "http=b:2;https=c:3", "http://c:3"},
        {"0x1", "https=socks://c:3", "socks://c:3"},
        {"0x1", "host:8080", "http://host:8080"},
        {"0x1", "ftp=a:1", std::nullopt},
        {"0x1", "", std::nullopt},
        {"0x0", "host:8080", std::nullopt},
        {"", "host:8080", std::nullopt},
    };
    for (const Case& c : table) EXPECT_EQ(proxy_from_server_setting(c.enable, c.server), c.expected) << c.server;
}

}  // namespace
}  // namespace vesk::llm_link
