// vesk_fake_llm_pilot: the tests' scripted chat-completions provider as a process, for whole-game
// runs against a language-model commander. It lists one text model, answers every chat request
// as the scripted hopper pilot (tests/llm_link/hopper_pilot.h) and prints its base address
// ("http://127.0.0.1:<port>/api/v1") as the first line of its output. Runs until it is ended.
//
// vesk_fake_llm_pilot [--model ID] [--side N] [--launch-after FILE]
//   --launch-after: the loaded hopper is launched only once FILE exists (relative to the
//                   working folder), e.g. the picture that must show the boarded hopper first.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "llm_link/fake_llm_server.h"
#include "llm_link/hopper_pilot.h"

namespace {

using json = nlohmann::json;

std::atomic<bool> ended{false};

void on_end(int) { ended = true; }

struct Options {
    std::string model = "vendor/commander";
    int side = 0;
    std::string launch_after;
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--model") o.model = v;
        else if (a == "--side") o.side = std::stoi(v);
        else if (a == "--launch-after") o.launch_after = v;
        else return std::nullopt;
    }
    if (argc % 2 == 0) return std::nullopt;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> opts = parse(argc, argv);
    if (!opts) {
        std::fprintf(stderr, "usage: vesk_fake_llm_pilot [--model ID] [--side N] [--launch-after FILE]\n");
        return 64;
    }
    ::signal(SIGTERM, on_end);
    ::signal(SIGINT, on_end);

    vesk::test::FakeLlmServer server;
    server.script("/api/v1/models", {{200, json{{"data", {{{"id", opts->model}, {"context_length", 131072}}}}}.dump()}});
    std::mutex launch_mutex;
    bool launched = false;
    server.respond([&](const vesk::test::FakeRequest& req) -> std::optional<vesk::test::FakeAnswer> {
        if (!req.target.ends_with("/chat/completions")) return std::nullopt;
        const json body = json::parse(req.body, nullptr, false);
        const auto obs = vesk::test::last_observation(body);
        if (!obs) return vesk::test::FakeAnswer{200, vesk::test::WAIT_REPLY};
        const bool allowed = opts->launch_after.empty() || std::filesystem::exists(opts->launch_after);
        std::lock_guard lock(launch_mutex);
        const json calls = vesk::test::pilot_calls(*obs, opts->side, allowed, launched);
        for (const auto& call : calls) {
            if (call[0] == "hopper_launch") launched = true;
            std::fprintf(stderr, "fake LLM pilot (tick %s): %s %s\n", obs->value("tick", json()).dump().c_str(),
                         call[0].get<std::string>().c_str(), call[1].dump().c_str());
        }
        return vesk::test::FakeAnswer{200, vesk::test::chat_reply(calls)};
    });
    std::printf("%s/api/v1\n", server.base().c_str());
    std::fflush(stdout);
    while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
