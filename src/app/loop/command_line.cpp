/*
 * One left-to-right scan in which the token after `--shot` is taken unread, so `--shot --shot a`
 * yields the path `--shot`.
 */
#include "app/loop/command_line.h"

namespace vesk::app {

std::optional<std::string> shot_path_from_args(std::span<const std::string> args) {
    std::optional<std::string> path;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--shot") continue;
        if (i + 1 < args.size()) {
            path = args[i + 1];
            ++i;
        } else {
            path.reset();
        }
    }
    return path;
}

}  // namespace vesk::app
