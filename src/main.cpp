#include "platform/broken_pipe.h"
#include "platform/freed_memory.h"
#include "app/loop/program.h"

int main(int argc, char** argv) {
    (void)vesk::platform::keep_freed_memory();
    vesk::platform::ignore_broken_pipes();
    return vesk::app::run_program(argc, argv);
}
