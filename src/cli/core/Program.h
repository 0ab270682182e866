// The process entry: turns argv into one run and returns its exit code. No failure of any kind
// leaves it as an exception.
#pragma once

namespace duvran::cli {

struct Program {
    static int Main(int argc, char** argv);
};

}  // namespace duvran::cli
