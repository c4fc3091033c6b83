#pragma once
// The HTTP side of the language-model link over libcurl: one transfer per call, no pooling.
// The proxy is always passed explicitly. Redirects are followed here, not by libcurl: at most
// MAX_REDIRECTS, never from https to http, and the Authorization header goes only to the
// original scheme, host and port. A set stop flag aborts a transfer within ~50 ms.

#include <atomic>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace vesk::llm_link {

inline constexpr const char* USER_AGENT = "Mozilla/5.0 (compatible; Tessarin/0.6)";
inline constexpr const char* PRODUCT_SITE = "https://vesk.games/tessarin";
inline constexpr const char* X_TITLE = "Tessarin";
inline constexpr int MAX_REDIRECTS = 5;
// How often a running transfer looks at its stop flag.
inline constexpr int STOP_POLL_MS = 50;
// Answer bodies are read up to a limit well above the longest legitimate one: a chat answer
// with its text and a few tool calls is tens of kilobytes, the catalogue of every model a
// service offers a few megabytes.
inline constexpr size_t CHAT_BODY_LIMIT_MIB = 4;
inline constexpr size_t CATALOG_BODY_LIMIT_MIB = 16;

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    Headers headers;  // sent in this order
    std::string body;
    double timeout_s = 20.0;
    std::optional<std::string> proxy;         // none: no proxy at all
    const std::atomic<bool>* stop = nullptr;  // aborts the transfer when set
    size_t max_body = CHAT_BODY_LIMIT_MIB << 20;  // reading stops past this many body bytes
};

struct HttpAnswer {
    long status = 0;
    std::string body;
    bool body_cut = false;  // the body ran past max_body: `body` holds its first max_body bytes
};

// A transfer that got no answer. `text` is "{url}: {kind}: {message}"; it never holds header
// values, so the key cannot leak through it.
struct HttpFailure {
    std::string text;
    bool timed_out = false;
};

std::expected<HttpAnswer, HttpFailure> http_send(const HttpRequest& request);

// The client's text for an I/O failure raised by the caller: "Network Error: {cause}".
std::string network_error_text(std::string_view cause);

// The whole body as exactly one JSON value; "Failed to read JSON: {parser message}" else.
Result<nlohmann::json> read_json_body(std::string_view body);

// A redirect is followed unless it leaves https for anything else.
bool may_follow_redirect(const std::string& from, const std::string& to);
// The Authorization header goes only to the original scheme, host and port.
bool keeps_authorization(const std::string& original, const std::string& target);

// scheme, host and port of a URL (default port filled in); none when it does not parse.
std::optional<std::string> url_origin(const std::string& url);

// Removes surrounding white space, then every trailing "/".
std::string trim_base_url(std::string_view url);

// GET a JSON document: status errors become "HTTP {}{}" with the key/limit hint, transport
// failures "СЕТЬ: {}", bad bodies and bodies past CATALOG_BODY_LIMIT_MIB "ОТВЕТ НЕ JSON: {}".
// No Authorization for an empty key.
std::expected<nlohmann::json, std::string> http_get_json(const std::string& url, const std::string& key,
                                                        const std::optional<std::string>& proxy,
                                                        const std::atomic<bool>* stop = nullptr);

}  // namespace vesk::llm_link
