#pragma once
// The proxy decision of the language-model link: taken once per process from the usual proxy
// variables and handed to libcurl explicitly (libcurl never reads those variables itself).
// There is no registry here; its ProxyServer syntax is still parsed by a pure function.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::llm_link {

using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

// The variables looked at, in order of preference.
inline constexpr std::string_view PROXY_VARIABLES[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy",
                                                       "ALL_PROXY"};

struct ProxyChoice {
    std::string url;       // used exactly as written
    std::string variable;  // where it came from
};

// The first variable that is set and not blank after trimming; logs where it came from with
// any credentials masked. Pure apart from the log line.
std::optional<ProxyChoice> proxy_from_environment(const EnvLookup& lookup);

// A Windows-style ProxyServer value: "https=" entry, else "http=" entry, else the plain value;
// "http://" is put in front of an address without a scheme.
std::optional<std::string> proxy_from_server_setting(std::string_view proxy_enable, std::string_view proxy_server);

// "scheme://user:pass@host" -> "scheme://***@host"; a URL without credentials is unchanged.
std::string mask_proxy_credentials(std::string_view url);

// The process-wide decision, computed on first use from the environment.
const std::optional<std::string>& resolve_llm_proxy();

}  // namespace vesk::llm_link
