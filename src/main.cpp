#include "platform/broken_pipe.h"
#include "app/loop/program.h"

int main(int argc, char** argv) {
    vesk::platform::ignore_broken_pipes();
    return vesk::app::run_program(argc, argv);
}
