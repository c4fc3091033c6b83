#include "lib/program.h"

int main(int argc, char** argv) { return vesk::lib::run_program(argc, argv); }
