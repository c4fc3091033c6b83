#pragma once
// The provider's model catalogue: fetched from "{base}/models" on a thread of its own (three
// tries, 2 s apart), sorted by context length, left in a slot the frame copies under its lock.
// The fetch thread is joined: replaced fetches are joined once ended and at stop.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/smart_ptr.h"

namespace vesk::llm_link {

struct ModelEntry {
    std::string id;
    uint64_t context_length = 0;
    bool free = false;
    bool image_input = false;

    friend bool operator==(const ModelEntry&, const ModelEntry&) = default;
};

struct CatalogPending {};
struct CatalogFailed {
    std::string message;
};
using CatalogState = std::variant<CatalogPending, std::vector<ModelEntry>, CatalogFailed>;

inline constexpr int CATALOG_TRIES = 3;
inline constexpr double CATALOG_RETRY_PAUSE_S = 2.0;
inline constexpr const char* CATALOG_EMPTY = "каталог пуст";

// Waits the given seconds; false when stopped meanwhile.
using Pause = std::function<bool(double seconds)>;
using GetJson = std::function<std::expected<nlohmann::json, std::string>()>;

std::optional<ModelEntry> model_entry(const nlohmann::json& element);

// Largest context first, then id ascending by bytes; stable.
void sort_catalog(std::vector<ModelEntry>& entries);

// The loaded list or "каталог пуст".
CatalogState catalog_from_answer(const nlohmann::json& answer);

// Up to three tries with pauses between them; the third failure's text is the result.
CatalogState fetch_model_catalog(const GetJson& get, const Pause& pause);

// The shared slot: pending until the fetch stores its one result.
class ModelCatalog {
public:
    CatalogState get() const {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void set(CatalogState s) {
        std::lock_guard lock(mutex_);
        state_ = std::move(s);
    }

private:
    mutable std::mutex mutex_;
    CatalogState state_ = CatalogPending{};
};

// One running fetch; dropping it stops the transfer or the pause and joins the thread.
class CatalogFetch {
public:
    CatalogFetch(std::string base_url, std::string key, std::optional<std::string> proxy);
    ~CatalogFetch();
    CatalogFetch(const CatalogFetch&) = delete;
    CatalogFetch& operator=(const CatalogFetch&) = delete;

    const std::string& url() const { return url_; }
    std::shared_ptr<ModelCatalog> catalog() const { return catalog_; }
    bool finished() const { return done_->load(); }
    // Asks the transfer or pause to end early; the thread is still joined by the destructor.
    void request_stop() { stop_->store(true); }

private:
    std::string url_;
    std::shared_ptr<ModelCatalog> catalog_ = std::make_shared<ModelCatalog>();
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
    std::thread thread_;
};

// The picker's current fetch and the replaced ones, which are stopped and joined once ended
// (reap) or when this is dropped.
class CatalogJobs {
public:
    void start(std::string base_url, std::string key, std::optional<std::string> proxy);
    const CatalogFetch* current() const { return current_.get(); }
    void reap();
    size_t retired() const { return retired_.size(); }

private:
    std::unique_ptr<CatalogFetch> current_;
    std::vector<std::unique_ptr<CatalogFetch>> retired_;
};

// "{base}/models" with the base trimmed of white space and trailing slashes.
std::string models_url_for(std::string_view base_url);

}  // namespace vesk::llm_link
