/*
 * Runs the turn loop of a language-model player on a worker thread. run_commander waits for an
 * observation, appends it to a chat history, posts the whole history through request_chat and lets
 * take_answer turn the reply's tool calls into commands. A turn that is not stopped ends with one
 * batch sent, empty when the request failed. The history belongs to the worker alone; the other
 * side shares only the two channels and the stop flag. Shutdown sets the flag, closes the
 * observation channel and then joins, in that order.
 */
#include "llm_link/commander.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "core/log.h"
#include "files/json_read.h"
#include "files/text.h"
#include "llm_link/http_client.h"
#include "llm_link/proxy.h"
#include "llm_link/tools.h"

namespace vesk::llm_link {

// Becomes the first message of the history, which trimming and resets leave in place. The text
// spells out observation keys and tool names literally, so a rename in either has to be matched
// here. Its 40 m for 0.0007 deg implies about 57 km per degree, which ties the figure to the
// planet's size.
const char* const SYSTEM_PROMPT =
    "You command a robot colony in Tessarin, an RTS on Vesk. GOAL: build economy from ONE robot, grow an "
    "army, destroy ALL enemy robots. You act ONLY via tools. OBSERVATION JSON: tick; "
    "my_count/enemy_count; my_ids; my_centroid [lon,lat]; enemy_centroid [lon,lat] or null (FOG: enemy "
    "visible only within 700 m of your units); res {energy,metal,regolith}; factory_metal; queue (pending "
    "robot orders); my_buildings [[kind,lon,lat,done]] (done 1=ready 0=building); deposits "
    "[[index,lon,lat,kind,amount]]; hoppers "
    "[{faction,state,lon,lat,alt_m,fuel_kg,passengers,eta_s,pad_idx}]; hopper_boardable_ids; deny "
    "[tick,reason] = your LAST rejected build (reason in Russian). UNITS: workers auto-mine and haul near "
    "the colony by themselves; buildings construct themselves once placed. A guard/idle status is NORMAL "
    "- do not micro-manage workers. HOPPER PRIORITY (do this BEFORE the economy checklist whenever your "
    "hopper exists): ready state=0 + passengers=0 + hopper_boardable_ids -> in the SAME response you MUST "
    "call select for 3 boardable ids and then hopper_board with its pad_idx; do not stop after select, "
    "and NEVER launch in this turn. Ready state=0 + passengers>0 -> hopper_launch exactly once to "
    "lon=current hopper lon+2.0 degrees (wrap at 180), same lat. Flying state=1 -> WAIT. Wild-landed "
    "state=2 + passengers>0 -> hopper_unload. EVERY TURN follow this checklist and do the FIRST matching "
    "step (1-2 tool calls max): 1. deny has a NEW tick -> retry the SAME building kind at a point shifted "
    "~40 m (0.0007 deg) from the rejected spot. 2. No MainBase: pick the closest Regolith deposit; if it "
    "is farther than 400 m from my_centroid -> select my_ids then move_to a point ~150 m from that "
    "deposit (walk first, build later); else build MainBase 100-250 m from the deposit (NOT on it). 3. "
    "MainBase done, no Reactor -> build Reactor ~40 m from MainBase. 4. Reactor done, no Extractor -> "
    "build Extractor EXACTLY on a Regolith deposit lon/lat from deposits (must be within 250 m of "
    "MainBase). 5. Extractor done, no Fabricator -> build Fabricator ~40 m from MainBase. 6. Fabricator "
    "done, no TessFactory -> build TessFactory ~40 m from MainBase. 7. TessFactory done and queue < 2 -> "
    "produce count 4 (one robot costs 20 metal; NO auto-production exists). 8. my_count >= 12 and "
    "enemy_centroid not null -> select all my_ids EXCEPT the 3 lowest, then move_to ~300 m BEFORE "
    "enemy_centroid; robots shoot only while STANDING - after that do not move them. 9. TessFactory done "
    "and my_count >= 8 and no Warehouse -> build Warehouse ~50 m from MainBase. 10. Nothing matches -> "
    "answer exactly WAIT with no tool calls. HARD BANS: never demolish (only if YOU misplaced a building "
    "this very turn); never move workers away from the colony; never build outside 250 m of MainBase "
    "(except MainBase itself); never repeat a rejected point without shifting; keep buildings 30-60 m "
    "apart.";

namespace {

using json = nlohmann::json;

// The side log: appended to, never truncated; a failed open or write is ignored.
class SideLog {
public:
    // The stream creates a missing file but not missing directories; without the directory the
    // open fails and no line is kept.
    explicit SideLog(const std::string& path) : out_(path, std::ios::app | std::ios::binary) {}
    template <class... Args>
    void line(fmt::format_string<Args...> f, Args&&... args) {
        // A stream that failed once stays failed, so after one bad write the later lines are
        // skipped too.
        if (!out_) return;
        out_ << fmt::format(f, std::forward<Args>(args)...) << '\n';
        // Flushing after each line lets the log be followed while the thread is still waiting for
        // an answer.
        out_.flush();
    }

private:
    std::ofstream out_;
};

// What one request came to: either `body` is set, or `failure` holds the text and the two flags
// tell the loop how to treat it.
struct Outcome {
    std::optional<json> body;    // the answer on success
    std::string failure;         // the failure text otherwise
    bool reset_history = false;  // a 400: the service refused the chat as it stands
    bool refused = false;        // the answer ran past the size limit: dropped, not failed
};

// Sends the complete history and sorts the reply by checks in a fixed order: transport failure,
// HTTP status, size, then JSON. The status comes before the size, so an oversized error page is
// still reported by its status.
Outcome request_chat(const LlmCommander& c, const std::vector<json>& history, SideLog& log) {
    HttpRequest r;
    r.method = "POST";
    r.url = c.chat_url;
    r.headers = {{"Authorization", "Bearer " + c.api_key},
                 {"User-Agent", USER_AGENT},
                 {"HTTP-Referer", PRODUCT_SITE},
                 {"X-Title", X_TITLE},
                 {"Content-Type", "application/json"}};
    r.body = chat_body(c.model_id, history);
    r.timeout_s = c.timeout_s;
    r.proxy = c.proxy;
    // A raw pointer is enough because `c` holds a share of the flag for as long as the request
    // runs.
    r.stop = c.stop.get();
    auto answer = http_send(r);
    if (!answer) return {std::nullopt, answer.error().text};
    if (answer->status >= 400) {
        log.line("  HTTP-{}-BODY: {}", answer->status, utf8_prefix(answer->body, ERROR_BODY_CHARS));
        // Only 400 asks for a history reset. A 429 or 500 says nothing against the chat itself, so
        // the messages are kept for the next turn.
        return {std::nullopt, network_error_text(fmt::format("status {}", answer->status)), answer->status == 400};
    }
    if (answer->body_cut)
        return {std::nullopt, fmt::format("ответ модели больше {} МиБ — отброшен", CHAT_BODY_LIMIT_MIB), false, true};
    auto body = read_json_body(answer->body);
    if (!body) return {std::nullopt, network_error_text(body.error().to_string())};
    return {std::move(*body), {}};
}

// Step through one answer: its text to the log, its tool calls into the batch, and the answer
// with one result per call into the history. An answer with too many calls runs the first
// MAX_TOOL_CALLS and stays out of the history, as a refused answer does.
void take_answer(const LlmCommander& c, const json& body, std::vector<json>& history, Batch& batch, SideLog& log) {
    auto& warn_log = log::target("vesk::llm_link");
    json message = nullptr;
    if (body.is_object() && body.contains("choices") && body["choices"].is_array() && !body["choices"].empty() &&
        body["choices"][0].is_object() && body["choices"][0].contains("message"))
        message = body["choices"][0]["message"];
    // An answer that only calls tools may carry null content, so a missing or non-string text is
    // passed over.
    if (message.is_object() && message.contains("content") && message["content"].is_string()) {
        std::string say(savegame::trim_unicode_space(message["content"].get_ref<const std::string&>()));
        if (!say.empty()) {
            // Keeps a reply of several lines on one log line.
            std::replace(say.begin(), say.end(), '\n', ' ');
            log.line("  SAY: {}", log_excerpt(say));
        }
    }
    // Points into the local `message`, which therefore must stay unmoved until the loop below is
    // done.
    const json* calls = message.is_object() && message.contains("tool_calls") && message["tool_calls"].is_array()
                            ? &message["tool_calls"]
                            : nullptr;
    const size_t count = calls != nullptr ? calls->size() : 0;
    // With 20 calls the loop runs indices 0 to 15, and neither the answer nor any result enters
    // the history. Keeping the answer with only 16 results would leave four calls unanswered,
    // which chat services reject.
    const bool too_many = count > MAX_TOOL_CALLS;
    if (too_many) {
        const std::string text =
            fmt::format("ответ модели: {} вызовов инструментов, выполнены первые {}", count, MAX_TOOL_CALLS);
        log.line("  LIMIT: {}", text);
        warn_log.warn("LLM {}: {}", c.model_id, text);
    } else {
        // A copy, not a move, since `calls` still points into `message`. It has to precede the
        // tool results, which refer back to it.
        history.push_back(message);
    }
    for (size_t i = 0; i < std::min(count, MAX_TOOL_CALLS); ++i) {
        const json& call = (*calls)[i];
        std::string name;
        // Stays null when the arguments are missing, not a string or not valid JSON; the call is
        // still handed on with that null.
        json args = nullptr;
        if (call.is_object() && call.contains("function") && call["function"].is_object()) {
            const json& f = call["function"];
            if (f.contains("name") && f["name"].is_string()) name = f["name"].get<std::string>();
            // The arguments arrive as a string that itself holds JSON, hence the second parse.
            if (f.contains("arguments") && f["arguments"].is_string()) {
                auto parsed = files::parse_json(f["arguments"].get_ref<const std::string&>());
                if (parsed) args = std::move(*parsed);
            }
        }
        log.line("  TOOL: {} {}", log_excerpt(name), log_excerpt(args.dump(-1, ' ', false, json::error_handler_t::replace)));
        // Adds to the batch only; nothing is carried out before the batch leaves this thread at
        // the end of the turn.
        execute_tool_call(batch, name, args);
        if (too_many) continue;
        const bool has_id = call.is_object() && call.contains("id") && call["id"].is_string();
        // The id pairs this result with its call in the answer above. The content is a fixed text,
        // because the effect shows only in a later observation.
        history.push_back({{"role", "tool"},
                           {"tool_call_id", has_id ? call["id"].get<std::string>() : std::string()},
                           {"content", TOOL_RESULT_TEXT}});
    }
    // Some services report an error inside a reply with a success status. It is only warned about
    // and does not undo the calls already taken.
    if (body.is_object() && body.contains("error") && body["error"].is_object() && body["error"].contains("message") &&
        body["error"]["message"].is_string())
        warn_log.warn("LLM {}: {}", c.model_id, log_excerpt(body["error"]["message"].get_ref<const std::string&>()));
}

}  // namespace

CommanderThread::CommanderThread(std::thread t, std::shared_ptr<std::atomic<bool>> stop,
                                 std::shared_ptr<ChannelState<LlmObservation>> observations)
    : thread_(std::move(t)), stop_(std::move(stop)), observations_(std::move(observations)) {}

CommanderThread& CommanderThread::operator=(CommanderThread&& o) noexcept {
    // The old thread must be joined first: assigning to a std::thread that is still joinable
    // terminates the process.
    stop_and_join();
    thread_ = std::move(o.thread_);
    stop_ = std::move(o.stop_);
    observations_ = std::move(o.observations_);
    return *this;
}

CommanderThread::~CommanderThread() { stop_and_join(); }

// Can be called repeatedly and on a moved-from object: the pointers are checked, and a joined or
// moved-from thread is not joinable.
void CommanderThread::stop_and_join() {
    // The flag goes up before the channel closes, because recv still hands out a waiting
    // observation after closing; the worker then sees the flag and quits instead of starting
    // another request.
    if (stop_) stop_->store(true);
    // Wakes a worker blocked in recv. Without this the join below could wait forever.
    if (observations_) observations_->close();
    if (thread_.joinable()) thread_.join();
}

std::string chat_url_for(std::string_view base_url) {
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    // A base ending in "/v1//" gives "/v1/chat/completions". Only slashes are stripped here, not
    // white space.
    return fmt::format("{}/chat/completions", base_url);
}

// The number is formatted as an integer, so side 1 gives "llm_side1.log"; the path is relative to
// the working directory.
std::string side_log_path(uint8_t side) { return fmt::format("works/bench/llm_side{}.log", side); }

void trim_history(std::vector<json>& history) {
    auto is_tool = [](const json& m) { return m.is_object() && m.contains("role") && m["role"] == "tool"; };
    // Suppose 13 messages start with system, an answer with two calls, and its two results.
    // Erasing the answer leaves 12, and the inner loop then removes both results, leaving 10. A
    // result without its call would make the service refuse the chat.
    while (history.size() > HISTORY_LIMIT) {
        history.erase(history.begin() + 1);
        while (history.size() >= 2 && is_tool(history[1])) history.erase(history.begin() + 1);
    }
}

// Without a picture the content is a plain string; with one it becomes an array of a text part and
// an image part.
json user_message(const std::string& observation_text, const std::optional<std::string>& picture_base64) {
    if (!picture_base64) return {{"role", "user"}, {"content", observation_text}};
    json parts = json::array();
    parts.push_back({{"type", "text"}, {"text", observation_text}});
    // The picture travels inline as a data URL, so the service has nothing to fetch.
    parts.push_back({{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64," + *picture_base64}}}});
    return {{"role", "user"}, {"content", std::move(parts)}};
}

std::string chat_body(const std::string& model_id, const std::vector<json>& history) {
    json body = {{"model", model_id}, {"messages", history}, {"tools", build_llm_tools()}, {"temperature", TEMPERATURE}};
    // Invalid UTF-8 is replaced; by default dump would throw, and an exception leaving the worker
    // thread would end the process.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

void run_commander(LlmCommander c) {
    auto& warn_log = log::target("vesk::llm_link");
    SideLog log(c.log_path);
    log.line("=== START model={} ===", c.model_id);
    std::vector<json> history{{{"role", "system"}, {"content", SYSTEM_PROMPT}}};
    for (;;) {
        auto obs = c.observations.recv();
        // None means the channel is closed and empty. The flag is checked as well, since an
        // observation may have been waiting when the channel closed.
        if (!obs || c.stop->load()) return;
        while (auto newer = c.observations.try_recv()) obs = std::move(newer);

        const std::string text = observation_json(*obs);
        log.line("tick {}: OBS {}", obs->tick, text);
        // A picture stays in the history and is sent again with each request until trimming or a
        // reset removes its message.
        history.push_back(user_message(text, c.image_input ? obs->screenshot : std::nullopt));
        // Trimming comes before the request, so at most HISTORY_LIMIT messages are sent; the
        // answer and its results may exceed that until the next turn.
        trim_history(history);

        Batch batch;
        Outcome outcome = request_chat(c, history, log);
        // A stop makes the transfer fail, so this check precedes the logging and keeps a shutdown
        // from being reported as a request error.
        if (c.stop->load()) return;
        // Only the system prompt survives; the observation just sent goes too, and the next turn
        // starts from a fresh one.
        if (outcome.reset_history) history.resize(1);
        if (!outcome.body) {
            // A parser's complaint quotes the body back: only an excerpt goes to the logs.
            const std::string failure = log_excerpt(outcome.failure);
            log.line("  HTTP-ERR: {}", failure);
            if (outcome.refused)
                warn_log.warn("LLM {}: {}", c.model_id, failure);
            else
                warn_log.warn("LLM {}: запрос не удался: {}", c.model_id, failure);
        } else {
            take_answer(c, *outcome.body, history, batch, log);
        }
        // The batch channel is unbounded, so false can only mean that the receiving end is gone,
        // and the thread ends.
        if (!c.batches.try_send(std::move(batch))) return;
    }
}

LlmSide spawn_commander(CommanderConfig config) {
    // One slot is enough: with send_replacing a newer observation pushes out the one still
    // waiting. Batches are unbounded instead, so that no commands are dropped while the receiver
    // is slow.
    auto [obs_tx, obs_rx] = make_channel<LlmObservation>(1);
    auto [batch_tx, batch_rx] = make_channel<Batch>(0);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    LlmCommander c{std::move(obs_rx),
                   std::move(batch_tx),
                   config.log_path.empty() ? side_log_path(config.side) : config.log_path,
                   config.model_id,
                   chat_url_for(config.base_url),
                   config.api_key,
                   config.image_input,
                   config.proxy,
                   config.timeout_s,
                   stop};
    // Taken before `obs_tx` is moved away below, which would leave it without a state. The
    // thread's owner needs it to close the channel.
    auto obs_state = obs_tx.state();
    std::thread t(run_commander, std::move(c));
    LlmSide side;
    side.observations = std::move(obs_tx);
    side.batches = std::move(batch_rx);
    side.model_id = config.model_id;
    side.image_input = config.image_input;
    side.side = config.side;
    side.worker = CommanderThread(std::move(t), std::move(stop), std::move(obs_state));
    return side;
}

LlmSide spawn_commander(uint8_t side, const std::string& model_id, const std::string& api_key,
                        const std::string& base_url, bool image_input) {
    // The empty log path selects the default file of the side.
    return spawn_commander(CommanderConfig{side, model_id, api_key, base_url, image_input, resolve_llm_proxy(), {},
                                           CHAT_TIMEOUT_S});
}

}  // namespace vesk::llm_link
