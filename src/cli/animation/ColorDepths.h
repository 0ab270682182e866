// How many colours the terminal shows, read from the environment snapshot.
#pragma once

#include <string>

#include "platform/console/Environment.h"

namespace duvran::cli::animation {

struct ColorDepths {
    static constexpr int None = 0;
    static constexpr int Basic = 1;       // the eight basic colours
    static constexpr int Palette256 = 2;  // the 256-colour palette
    static constexpr int TrueColor = 3;   // 24-bit colour

    static int FromVariables(const console::Variables& variables);
};

}  // namespace duvran::cli::animation
