#include <cstdio>

#include "core/log.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    vesk::log::target("vesk").info("протокол шины BUS/19");
    std::fprintf(stderr, "vesk: the window and the game come with the platform work; nothing to run yet\n");
    return 0;
}
