/*
 * Sends HTTP requests through libcurl and reads JSON answers. http_send runs perform once per hop
 * and follows redirects itself, deciding at each one whether the target is allowed and whether the
 * key and body go along. All hops share one deadline. A status of 400 or more is still an answer
 * here, not a failure; callers such as http_get_json judge it. The stop flag and the size limit
 * can both end a transfer early, the first as a failure, the second as an answer marked cut.
 */
#include "llm_link/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "files/json_read.h"
#include "files/text.h"

namespace vesk::llm_link {

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A function-local static is initialised once even when several threads arrive together, so
// libcurl's global setup runs a single time, before http_send creates a handle.
void ensure_global() { static CurlGlobal global; }

// The body so far; past its limit the transfer is aborted (a short count makes libcurl stop)
// and the body keeps the bytes up to the limit.
struct BodySink {
    std::string bytes;
    size_t limit = 0;
    bool cut = false;
};

size_t collect(char* data, size_t size, size_t n, void* out) {
    auto& sink = *static_cast<BodySink*>(out);
    const size_t got = size * n;
    // Cannot wrap, because `bytes` never grows past `limit`. With a limit of 10 and 8 bytes held,
    // 5 more leave room for 2: those are kept and the body is marked cut. A body that exactly
    // fills the limit is not cut.
    const size_t room = sink.limit - sink.bytes.size();
    if (got <= room) {
        sink.bytes.append(data, got);
        return got;
    }
    sink.bytes.append(data, room);
    sink.cut = true;
    // At this point `got` is at least 1, so 0 is a short count and libcurl ends with
    // CURLE_WRITE_ERROR.
    return 0;
}

const char* kind_word(CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT: return "Bad URL";
        case CURLE_UNSUPPORTED_PROTOCOL: return "Unknown Scheme";
        case CURLE_COULDNT_RESOLVE_HOST: return "Dns Failed";
        case CURLE_COULDNT_CONNECT: return "Connection Failed";
        case CURLE_TOO_MANY_REDIRECTS: return "Too Many Redirects";
        case CURLE_COULDNT_RESOLVE_PROXY: return "Proxy failed to connect";
        case CURLE_WEIRD_SERVER_REPLY: return "Bad Status";
        // Codes without a word of their own land here, timeouts among them.
        default: return "Network Error";
    }
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

bool proxy_parses(const std::string& proxy) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    // The flags also accept a proxy written as plain host and port, and schemes this libcurl does
    // not know.
    return curl_url_set(u.get(), CURLUPART_URL, proxy.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

struct OneHop {
    long status = 0;
    BodySink body;
    std::string location;  // absolute redirect target, empty when none
};

// libcurl reports a reply that is not HTTP at all (no status line) as an unsupported protocol,
// the same code as a URL of a scheme it does not speak. Only the latter fails before anything
// is sent.
const char* kind_word(CURLcode code, CURL* easy) {
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        long sent = 0;
        if (curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent > 0) return "Bad Status";
    }
    return kind_word(code);
}

// Carries out one request without following a redirect. The multi interface is used so that the
// loop can look at the stop flag between waits, which a blocking perform call would not allow.
std::expected<OneHop, HttpFailure> perform(const HttpRequest& r, const std::string& url, const std::string& method,
                                           bool send_body, bool with_auth,
                                           std::chrono::steady_clock::time_point deadline) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    OneHop hop;
    hop.body.limit = r.max_body;
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for timeouts, which does not work in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Redirects are left to http_send, which checks scheme and origin before the next hop.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Our decision only: an empty proxy switches libcurl's own reading of the variables off.
    const bool use_proxy = r.proxy && proxy_parses(*r.proxy);
    // A proxy that does not parse is treated as none, and the request goes out directly.
    curl_easy_setopt(e, CURLOPT_PROXY, use_proxy ? r.proxy->c_str() : "");
    // An empty list also overrides the no_proxy variable, so the chosen proxy applies to every
    // host.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &hop.body);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Each hop gets what is left of the common deadline. Once it has passed, the value is raised
    // to 1 ms, because 0 would switch the timeout off.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(left.count(), 1)));
    if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl keeps the pointer without copying, so the request must outlive the transfer; the
        // caller holds it throughout.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, send_body ? r.body.c_str() : "");
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(send_body ? r.body.size() : 0));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : r.headers) {
        if (!with_auth && name == "Authorization") continue;
        if (!send_body && name == "Content-Type") continue;
        list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    // Removes the Expect header that libcurl may add to larger posts, and with it the wait for a
    // "100 Continue" reply.
    list = curl_slist_append(list, "Expect:");
    // The list is not copied by libcurl and has to live until the transfer is over.
    std::unique_ptr<curl_slist, SlistDeleter> headers(list);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    curl_multi_add_handle(multi.get(), e);
    int running = 1;
    CURLcode result = CURLE_OK;
    bool stopped = false;
    while (running > 0) {
        curl_multi_perform(multi.get(), &running);
        // Checked before the stop flag, so a transfer that has just completed keeps its result.
        if (running == 0) break;
        if (r.stop != nullptr && r.stop->load()) {
            stopped = true;
            break;
        }
        // Returns early on network activity; STOP_POLL_MS bounds how long a stop can go unnoticed
        // in this wait.
        curl_multi_poll(multi.get(), nullptr, 0, STOP_POLL_MS, nullptr);
    }
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &pending))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    curl_multi_remove_handle(multi.get(), e);
    if (stopped) return std::unexpected(HttpFailure{url + ": Network Error: stopped", false});
    // The write error caused by the size limit counts as success: the status and the first bytes
    // are still of use, and `cut` tells the caller.
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && hop.body.cut)) {
        const std::string message = errbuf[0] != 0 ? errbuf : curl_easy_strerror(result);
        return std::unexpected(HttpFailure{url + ": " + kind_word(result, e) + ": " + message,
                                           result == CURLE_OPERATION_TIMEDOUT});
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &hop.status);
    char* location = nullptr;
    // libcurl resolves a relative Location against the current URL. A 3xx without one, such as
    // 304, leaves `location` empty and is returned as the final answer.
    if (hop.status >= 300 && hop.status < 400 && curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr)
        hop.location = location;
    return hop;
}

std::string scheme_of(const std::string& url) {
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

}  // namespace

std::optional<std::string> url_origin(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    std::string parts[3];
    const CURLUPart which[3] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
    for (int i = 0; i < 3; ++i) {
        char* text = nullptr;
        // The flag fills in the scheme's default port, so an https URL with and without ":443" has
        // the same origin.
        if (curl_url_get(u.get(), which[i], &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return std::nullopt;
        parts[i] = text;
        curl_free(text);
    }
    return parts[0] + "://" + parts[1] + ":" + parts[2];
}

bool may_follow_redirect(const std::string& from, const std::string& to) {
    // From https only https may follow; from http either is allowed.
    return scheme_of(from) != "https" || scheme_of(to) == "https";
}

bool keeps_authorization(const std::string& original, const std::string& target) {
    const auto origin = url_origin(original);
    // The first test matters when neither URL parses: two empty optionals compare equal, and the
    // key would be kept.
    return origin && url_origin(target) == origin;
}

std::expected<HttpAnswer, HttpFailure> http_send(const HttpRequest& request) {
    ensure_global();
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(request.timeout_s * 1000.0));
    std::string url = request.url;
    std::string method = request.method;
    bool send_body = true;
    for (int hops = 0;; ++hops) {
        // Compared with the first URL, not the previous hop, so the key is left out on a foreign
        // host and returns if a redirect leads back.
        auto hop = perform(request, url, method, send_body, keeps_authorization(request.url, url), deadline);
        if (!hop) return std::unexpected(hop.error());
        if (hop->location.empty()) return HttpAnswer{hop->status, std::move(hop->body.bytes), hop->body.cut};
        // `hops` counts redirects already followed, so MAX_REDIRECTS of them are followed and the
        // next one fails.
        if (hops == MAX_REDIRECTS) return std::unexpected(HttpFailure{url + ": Too Many Redirects", false});
        if (!may_follow_redirect(url, hop->location))
            return std::unexpected(HttpFailure{hop->location + ": Insecure request attempted with https_only set", false});
        // 307 and 308 repeat the request as it was; the others continue with a GET.
        if (hop->status != 307 && hop->status != 308) {
            // The change lasts: a 307 after a 302 repeats the GET without a body.
            method = "GET";
            send_body = false;
        }
        url = hop->location;
    }
}

std::string network_error_text(std::string_view cause) { return "Network Error: " + std::string(cause); }

Result<nlohmann::json> read_json_body(std::string_view body) {
    auto parsed = files::parse_json(body);
    if (!parsed) return fail("Failed to read JSON: " + parsed.error().to_string());
    return parsed;
}

std::string trim_base_url(std::string_view url) {
    url = savegame::trim_unicode_space(url);
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

std::expected<nlohmann::json, std::string> http_get_json(const std::string& url, const std::string& key,
                                                        const std::optional<std::string>& proxy,
                                                        const std::atomic<bool>* stop) {
    HttpRequest r;
    r.method = "GET";
    r.url = url;
    r.timeout_s = 20.0;
    r.proxy = proxy;
    r.stop = stop;
    // Shifting by 20 turns MiB into bytes: 1 becomes 1048576.
    r.max_body = CATALOG_BODY_LIMIT_MIB << 20;
    r.headers = {{"User-Agent", USER_AGENT}, {"Accept", "application/json"}, {"HTTP-Referer", PRODUCT_SITE},
                 {"X-Title", X_TITLE}};
    // Without a key the header is left out entirely, so a public catalogue can be read
    // anonymously.
    if (!key.empty()) r.headers.emplace_back("Authorization", "Bearer " + key);
    auto answer = http_send(r);
    if (!answer) {
        const std::string& text = answer.error().text;
        // Failure texts begin with the URL and ": ". Cutting there turns "url: Dns Failed: reason"
        // into "Dns Failed: reason"; the colon in "://" has no space after it and does not match.
        const size_t cut = text.find(": ");
        return std::unexpected("СЕТЬ: " + (cut == std::string::npos ? text : text.substr(cut + 2)));
    }
    if (answer->status >= 400) {
        const char* hint = answer->status == 401 || answer->status == 403 ? " - ПРОВЕРЬ КЛЮЧ"
                           : answer->status == 429                          ? " - ЛИМИТ ЗАПРОСОВ, ПОВТОРИ"
                                                                            : "";
        return std::unexpected("HTTP " + std::to_string(answer->status) + hint);
    }
    // Tested before parsing, since a cut body would only give a misleading syntax error.
    if (answer->body_cut) return std::unexpected(fmt::format("ОТВЕТ НЕ JSON: ответ больше {} МиБ", CATALOG_BODY_LIMIT_MIB));
    auto json = read_json_body(answer->body);
    if (!json) return std::unexpected("ОТВЕТ НЕ JSON: " + json.error().to_string());
    return std::move(*json);
}

}  // namespace vesk::llm_link
