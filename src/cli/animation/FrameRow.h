// One row of an animation frame (characters with one style letter each), and the frame and scene
// built from such rows.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace duvran::cli::animation {

// A refused argument of a programming call, naming the argument.
class ArgumentRefused : public std::invalid_argument {
  public:
    ArgumentRefused(const std::string& message, std::string argument)
        : std::invalid_argument(message), argument_(std::move(argument)) {}
    const std::string& Argument() const { return argument_; }

  private:
    std::string argument_;
};

// Style letters: ' ' the terminal's own colour, 'o' orange, 'b' blue, 'i' bold blue, 'w' bold;
// any other letter is blue.
struct FrameRow {
    std::u32string Chars;
    std::string Styles;

    // Throws ArgumentRefused (argument "styles") when the two differ in length.
    FrameRow(std::u32string chars, std::string styles);

    // One space with no style.
    static const FrameRow& Empty();

    bool operator==(const FrameRow&) const = default;
};

struct Frame {
    std::vector<FrameRow> Rows;
    int Milliseconds = 0;
};

using Scene = std::vector<Frame>;

}  // namespace duvran::cli::animation
