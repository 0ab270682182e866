/*
 * Hands the argument vector to the program and returns its exit code.
 */
#include "cli/core/Program.h"

int main(int argc, char** argv) { return duvran::cli::Program::Main(argc, argv); }
