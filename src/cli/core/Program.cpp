#include "cli/core/Program.h"

#include <cstdio>

#include "contracts/grammars/DuvranVersion.h"

namespace duvran::cli {

int Program::Main(int argc, char** argv) {
    // The command tree and its runner arrive with the command-line layer; until then the program
    // answers only for its version.
    (void)argv;
    std::printf("duvran %s\n", contracts::DuvranVersion::Version().c_str());
    return argc > 1 ? 2 : 0;
}

}  // namespace duvran::cli
