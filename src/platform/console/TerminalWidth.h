// How many columns standard output has: the window's width on a terminal, unlimited otherwise.
// Behind a small interface so that help layouts can be tested at a fixed width.
#pragma once

#include <limits>

namespace duvran::console {

// The width of output that nobody reads on a window (a file, a pipe): nothing is wrapped.
inline constexpr int kUnlimitedWidth = std::numeric_limits<int>::max();

class ITerminalWidth {
  public:
    virtual ~ITerminalWidth() = default;
    // Columns of the window, or kUnlimitedWidth.
    virtual int Width() const = 0;
};

// Asks the terminal behind standard output each time; unlimited when standard output is
// redirected or the terminal does not say.
class StandardOutputWidth final : public ITerminalWidth {
  public:
    int Width() const override;
};

class FixedWidth final : public ITerminalWidth {
  public:
    explicit FixedWidth(int width) : width_(width) {}
    int Width() const override { return width_; }

  private:
    int width_;
};

}  // namespace duvran::console
