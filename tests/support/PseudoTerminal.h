// A pseudo-terminal for tests that need a real terminal: type into it, read what the program
// showed on it.
#pragma once

#include <string>
#include <string_view>

namespace duvran::testing {

class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The program's side: a terminal descriptor.
    int Terminal() const { return slave_; }
    // Sends bytes as if typed on the keyboard.
    void Type(std::string_view bytes);
    // What the program wrote to the terminal (and the terminal echoed): waits for at least `atLeast`
    // bytes, then takes whatever else follows shortly.
    std::string Shown(std::size_t atLeast = 0);
    // Waits until the terminal no longer echoes; false when it never stops.
    bool WaitUntilEchoIsOff();
    bool Echoes() const;
    // Ends the keyboard's side: the program's reads end.
    void HangUp();

  private:
    int master_ = -1;
    int slave_ = -1;
};

}  // namespace duvran::testing
