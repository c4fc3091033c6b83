#include "lib/broken_pipe.h"
#include "lib/program.h"

int main(int argc, char** argv) {
    vesk::lib::ignore_broken_pipes();
    return vesk::lib::run_program(argc, argv);
}
