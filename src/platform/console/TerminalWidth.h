// How many columns and rows a terminal has: the window's size on a terminal, unlimited width
// otherwise. Behind a small interface so that help layouts can be tested at a fixed width.
#pragma once

#include <limits>
#include <optional>

namespace duvran::console {

struct WindowSize {
    int Columns = 0;
    int Rows = 0;
};

// The size of the window of the terminal behind the descriptor; none when it is no terminal or
// the terminal gives 0 for either.
std::optional<WindowSize> WindowSizeOf(int fd);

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
