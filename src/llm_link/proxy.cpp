/*
 * Works out which proxy address the language-model link uses, from environment variables or from a
 * Windows-style pair of enable and server strings. Both parsers return none when nothing usable is
 * given, and both log the address they pick with its credentials masked. resolve_llm_proxy runs
 * the environment parser once and keeps the result for the life of the process.
 */
#include "llm_link/proxy.h"

#include <mutex>
#include <vector>

#include "core/env.h"
#include "core/log.h"
#include "files/text.h"

namespace vesk::llm_link {

namespace {

// The parts are views into `s`, which must outlive them. Empty parts are kept, so "a;;b" gives
// three, and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::string mask_proxy_credentials(std::string_view url) {
    const size_t scheme = url.find("://");
    const size_t host_start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t at = url.find('@', host_start);
    const size_t slash = url.find('/', host_start);
    if (at == std::string_view::npos || (slash != std::string_view::npos && slash < at)) return std::string(url);
    return std::string(url.substr(0, host_start)) + "***" + std::string(url.substr(at));
}

// The order of PROXY_VARIABLES is the priority: the first non-blank value wins, and a blank one
// counts as unset, so the search goes on. The lookup is passed in, which lets a caller supply
// values without touching the real environment.
std::optional<ProxyChoice> proxy_from_environment(const EnvLookup& lookup) {
    for (std::string_view name : PROXY_VARIABLES) {
        const auto value = lookup(name);
        if (!value) continue;
        const std::string_view trimmed = savegame::trim_unicode_space(*value);
        if (trimmed.empty()) continue;
        ProxyChoice choice{std::string(trimmed), std::string(name)};
        log::target("vesk::llm_link").info("LLM: прокси из {}: {}", name, mask_proxy_credentials(choice.url));
        return choice;
    }
    return std::nullopt;
}

std::optional<std::string> proxy_from_server_setting(std::string_view proxy_enable, std::string_view proxy_server) {
    // Only the last character is tested, so both "1" and "0x1" mean enabled.
    if (proxy_enable.empty() || proxy_enable.back() != '1') return std::nullopt;
    std::string_view chosen = proxy_server;
    // An "=" marks a per-protocol list; otherwise the whole text is one address for all protocols.
    if (proxy_server.find('=') != std::string_view::npos) {
        const auto entries = split(proxy_server, ';');
        auto pick = [&](std::string_view prefix) -> std::optional<std::string_view> {
            for (std::string_view e : entries)
                if (e.starts_with(prefix)) return e;
            return std::nullopt;
        };
        auto entry = pick("https=");
        if (!entry) entry = pick("http=");
        if (!entry) return std::nullopt;
        const size_t first = entry->find('=');
        const size_t second = entry->find('=', first + 1);
        // The value ends at a second "=" if there is one, so "https=b:443=x" also yields "b:443".
        chosen = entry->substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    }
    if (chosen.empty()) return std::nullopt;
    // An address that already names a scheme keeps it.
    std::string url = chosen.find("://") == std::string_view::npos ? "http://" + std::string(chosen) : std::string(chosen);
    log::target("vesk::llm_link").info("LLM: системный прокси Windows: {}", mask_proxy_credentials(url));
    return url;
}

// The first call decides, and call_once makes concurrent first callers wait for that result. Later
// environment changes have no effect; the returned reference stays valid because `decision` is
// static.
const std::optional<std::string>& resolve_llm_proxy() {
    static std::once_flag once;
    static std::optional<std::string> decision;
    std::call_once(once, [] {
        if (auto choice = proxy_from_environment([](std::string_view name) { return env::get(name); }))
            decision = choice->url;
    });
    return decision;
}

}  // namespace vesk::llm_link
