#pragma once
// The command port: a thread "connect-ipc" per listening TCP port on 127.0.0.1 that serves
// one module at a time in strict alternation: one state line out, one command line in, the
// parsed commands handed to the game. The game offers states without waiting into a slot
// that holds one (a full slot drops the offer) and takes the command lists without waiting.
// Destroying the port wakes the thread wherever it waits (the state slot, a blocked accept,
// a module that never answers) and joins it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command/command.h"
#include "connector/connector_state.h"
#include "core/result.h"
#include "core/smart_ptr.h"
#include "core/thread_start.h"

namespace vesk::connector {

// The longest module line taken, in bytes before its line feed. A longer one is read to its
// end and dropped with a warning: an answer without commands; the connection stays.
inline constexpr size_t MAX_COMMAND_LINE = 1u << 20;

class CommandPort {
public:
    // Binds "127.0.0.1:{port}" (port 0: any free one) and starts the thread; the program stops,
    // naming the thread, when it cannot be started.
    static Result<std::unique_ptr<CommandPort>> listen(const std::string& address, const ThreadStart& start = start_thread);
    ~CommandPort();
    CommandPort(const CommandPort&) = delete;
    CommandPort& operator=(const CommandPort&) = delete;

    uint16_t port() const { return port_; }
    // Offers a state; dropped when the slot is still full or the thread has ended.
    void send_state(ConnectorState state);
    // Every command list waiting, joined in arrival order.
    std::vector<Command> drain_commands();
    // A module is connected (from its accept to the end of its connection).
    bool module_connected() const;

private:
    CommandPort() = default;
    void serve();
    std::optional<ConnectorState> wait_state();
    bool serve_module(int fd);

    int listen_fd_ = -1;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable state_ready_;
    std::optional<ConnectorState> slot_;
    std::deque<std::vector<Command>> batches_;
    int client_fd_ = -1;  // the connected module, for the wake-up at close
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace vesk::connector
