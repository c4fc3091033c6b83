#pragma once
// The language-model commander: one worker thread per LLM side that turns the newest
// observation into a chat request with the tools and sends each answer's tool calls back as a
// command batch. It touches neither the world nor the bus; its only links are two channels.
// The thread is joined: dropping the LlmSide sets its stop flag, which aborts a running
// transfer within ~50 ms, closes the observation channel and joins.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "command/command.h"
#include "core/smart_ptr.h"
#include "llm_link/channel.h"
#include "llm_link/excerpt.h"
#include "llm_link/observation.h"

namespace vesk::llm_link {

using Batch = std::vector<Command>;

inline constexpr size_t HISTORY_LIMIT = 12;
inline constexpr double TEMPERATURE = 0.2;
inline constexpr double CHAT_TIMEOUT_S = 90.0;
inline constexpr size_t ERROR_BODY_CHARS = 500;
// An answer is read up to CHAT_BODY_LIMIT_MIB (http_client.h); a longer one is refused whole.
// Of its tool calls the first MAX_TOOL_CALLS run: the prompt asks for one or two, a turn that
// boards the hopper needs two, so sixteen is ample. Every side-log line and warning quotes
// only an excerpt of what the service sent (llm_link/excerpt.h).
inline constexpr size_t MAX_TOOL_CALLS = 16;
inline constexpr const char* TOOL_RESULT_TEXT =
    "accepted; result will be visible in the next observation (check deny for rejects)";

// The fixed system prompt.
extern const char* const SYSTEM_PROMPT;

struct CommanderConfig {
    uint8_t side = 0;
    std::string model_id;
    std::string api_key;
    std::string base_url;  // trailing slashes are removed
    bool image_input = false;
    std::optional<std::string> proxy;
    std::string log_path;  // empty: "works/bench/llm_side{side}.log"
    double timeout_s = CHAT_TIMEOUT_S;
};

struct LlmCommander {
    Receiver<LlmObservation> observations;
    Sender<Batch> batches;
    std::string log_path;
    std::string model_id;
    std::string chat_url;
    std::string api_key;
    bool image_input = false;
    std::optional<std::string> proxy;
    double timeout_s = CHAT_TIMEOUT_S;
    std::shared_ptr<std::atomic<bool>> stop;
};

// Owns the commander's thread: stops and joins it when dropped.
class CommanderThread {
public:
    CommanderThread() = default;
    CommanderThread(std::thread t, std::shared_ptr<std::atomic<bool>> stop,
                    std::shared_ptr<ChannelState<LlmObservation>> observations);
    CommanderThread(CommanderThread&&) noexcept = default;
    CommanderThread& operator=(CommanderThread&& o) noexcept;
    ~CommanderThread();
    void stop_and_join();

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<ChannelState<LlmObservation>> observations_;
};

struct LlmSide {
    Sender<LlmObservation> observations;  // the frame sends with send_replacing: the newest waits
    Receiver<Batch> batches;              // drained by the frame every frame
    std::string model_id;
    std::vector<uint32_t> selection;  // the side's remembered selection
    bool image_input = false;
    uint8_t side = 0;
    CommanderThread worker;  // last: stopped and joined first
};

std::string chat_url_for(std::string_view base_url);
std::string side_log_path(uint8_t side);

// Starts a commander for one side; the proxy is the process-wide decision.
LlmSide spawn_commander(uint8_t side, const std::string& model_id, const std::string& api_key,
                        const std::string& base_url, bool image_input);
LlmSide spawn_commander(CommanderConfig config);

// The thread body; ends when a channel closes or the stop flag is set.
void run_commander(LlmCommander c);

// Keeps the history within HISTORY_LIMIT: removes the oldest message after the system one,
// and tool results left at its place with it.
void trim_history(std::vector<nlohmann::json>& history);

// The user message of an observation, with the picture part when given.
nlohmann::json user_message(const std::string& observation_text, const std::optional<std::string>& picture_base64);

// The request body: keys ascending, compact.
std::string chat_body(const std::string& model_id, const std::vector<nlohmann::json>& history);

}  // namespace vesk::llm_link
