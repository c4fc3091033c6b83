/*
 * Downloads a provider's model list on a background thread and turns it into sorted entries or a
 * failure message. CatalogFetch runs one download, with retries, and publishes the result through
 * state shared with its thread. CatalogJobs keeps the current fetch and parks replaced ones until
 * their threads finish, so starting a new one does not wait for the old.
 */
#include "llm_link/catalog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "files/text.h"
#include "llm_link/http_client.h"

namespace vesk::llm_link {

using json = nlohmann::json;

// Only a string id is required; other fields that are missing or of the wrong type keep their
// defaults. Each key is checked with contains first, since operator[] on a const json must not be
// given an absent key.
std::optional<ModelEntry> model_entry(const json& element) {
    if (!element.is_object() || !element.contains("id") || !element["id"].is_string()) return std::nullopt;
    ModelEntry e;
    e.id = element["id"].get<std::string>();
    if (element.contains("context_length")) {
        const json& c = element["context_length"];
        // Unsigned is tested first so that values above the signed 64-bit maximum survive;
        // negative numbers and fractions are ignored.
        if (c.is_number_unsigned()) e.context_length = c.get<uint64_t>();
        else if (c.is_number_integer() && c.get<int64_t>() >= 0) e.context_length = static_cast<uint64_t>(c.get<int64_t>());
    }
    e.free = e.id.size() > 4 && e.id.ends_with(":free");
    if (element.contains("architecture") && element["architecture"].is_object()) {
        const json& a = element["architecture"];
        if (a.contains("modality") && a["modality"].is_string())
            e.image_input = a["modality"].get<std::string>().find("image") != std::string::npos;
    }
    return e;
}

void sort_catalog(std::vector<ModelEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const ModelEntry& a, const ModelEntry& b) {
        // Largest context first, then by id.
        if (a.context_length != b.context_length) return a.context_length > b.context_length;
        return a.id < b.id;
    });
}

CatalogState catalog_from_answer(const json& answer) {
    std::vector<ModelEntry> entries;
    if (answer.is_object() && answer.contains("data") && answer["data"].is_array())
        for (const json& element : answer["data"])
            if (auto e = model_entry(element)) entries.push_back(std::move(*e));
    if (entries.empty()) return CatalogFailed{CATALOG_EMPTY};
    sort_catalog(entries);
    return entries;
}

// Retries only when the request itself fails. An answer that holds no usable models is returned at
// once as CATALOG_EMPTY. Pauses fall between attempts, and a pause that returns false ends the
// loop with the last error.
CatalogState fetch_model_catalog(const GetJson& get, const Pause& pause) {
    std::string last_error;
    for (int attempt = 0; attempt < CATALOG_TRIES; ++attempt) {
        if (attempt > 0 && !pause(CATALOG_RETRY_PAUSE_S)) return CatalogFailed{last_error};
        auto answer = get();
        if (answer) return catalog_from_answer(*answer);
        last_error = answer.error();
    }
    return CatalogFailed{last_error};
}

std::string models_url_for(std::string_view base_url) { return trim_base_url(base_url) + "/models"; }

CatalogFetch::CatalogFetch(std::string base_url, std::string key, std::optional<std::string> proxy)
    : url_(models_url_for(base_url)) {
    key = std::string(savegame::trim_unicode_space(key));
    // The thread works on its own copies and does not capture this; the catalog and both flags are
    // shared with the object.
    thread_ = std::thread([url = url_, key = std::move(key), proxy = std::move(proxy), catalog = catalog_, stop = stop_,
                           done = done_] {
        auto get = [&] { return http_get_json(url, key, proxy, stop.get()); };
        // Sleeps in short steps so that a stop is seen quickly.
        auto pause = [&](double seconds) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (std::chrono::steady_clock::now() < end) {
                if (stop->load()) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(STOP_POLL_MS));
            }
            // Checked again because a stop may arrive during the last sleep.
            return !stop->load();
        };
        catalog->set(fetch_model_catalog(get, pause));
        // Set after the catalog, so whoever sees the flag finds the result in place.
        done->store(true);
    });
}

CatalogFetch::~CatalogFetch() {
    // Must precede the join, which would otherwise sit through the remaining retries.
    stop_->store(true);
    if (thread_.joinable()) thread_.join();
}

void CatalogJobs::start(std::string base_url, std::string key, std::optional<std::string> proxy) {
    if (current_) {
        current_->request_stop();
        // Destroying the old fetch here would join its thread and block the caller, so it is told
        // to stop and set aside.
        retired_.push_back(std::move(current_));
    }
    current_ = std::make_unique<CatalogFetch>(std::move(base_url), std::move(key), std::move(proxy));
    reap();
}

void CatalogJobs::reap() {
    // Erasing runs the destructor's join, which is brief since a finished thread has nothing left
    // to do.
    std::erase_if(retired_, [](const std::unique_ptr<CatalogFetch>& f) { return f->finished(); });
}

}  // namespace vesk::llm_link
