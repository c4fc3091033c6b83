/*
 * Downloads one body over HTTP or HTTPS into memory with libcurl. fetch_link sets up a handle per
 * call, and libcurl passes the arriving chunks to on_data, which appends them to the vector behind
 * Sink. The sink has room for one byte more than the cap, so an oversized body comes back as a
 * length above the cap and not as an error.
 */
#include "savegame/link_fetch.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace vesk::savegame {
namespace {

void global_init_once() {
    // call_once makes concurrent first fetches wait until libcurl's process-wide setup has
    // finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::vector<uint8_t>* body;
    size_t limit;  // max body + 1
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    const size_t room = sink->limit - sink->body->size();
    // With room for 10 bytes and a chunk of 16, 10 are kept and 10 returned, which libcurl reports
    // as CURLE_WRITE_ERROR.
    const size_t take = n < room ? n : room;
    sink->body->insert(sink->body->end(), data, data + take);
    // Returning less than n stops the transfer once the cap is passed.
    return take == n ? n : take;
}

}  // namespace

Result<std::vector<uint8_t>> fetch_link(std::string_view url, const FetchLimits& limits) {
    global_init_once();
    CURL* curl = curl_easy_init();
    if (!curl) return fail("HTTP-клиент не запустился");

    std::vector<uint8_t> body;
    Sink sink{&body, limits.max_body_bytes + 1};
    char error_text[CURL_ERROR_SIZE] = {};
    // CURLOPT_URL needs a zero-terminated string, which a string_view does not promise.
    const std::string link(url);

    curl_easy_setopt(curl, CURLOPT_URL, link.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.max_redirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count() * 1000));
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a multi-threaded
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Loopback addresses never go through a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);

    if (rc == CURLE_WRITE_ERROR && body.size() == sink.limit) return body;  // over the cap: caller decides
    if (rc != CURLE_OK) return fail(error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(rc));
    return body;
}

}  // namespace vesk::savegame
