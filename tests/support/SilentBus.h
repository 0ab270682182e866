// A D-Bus address whose listener takes every connection and never says a word, so that a keyring
// reached through it never answers: what a locked keyring's unlock prompt or a hung service looks
// like to a caller. Lives in a private temporary folder; nothing is started.
#pragma once

#include <memory>
#include <string>

namespace duvran::testing {

class SilentBus {
  public:
    SilentBus();
    ~SilentBus();
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS.
    std::string Address() const;
    // The connections taken so far.
    int Connections() const;
    // Waits until at least one connection was taken, at most `seconds`; whether one was.
    bool WaitForConnection(int seconds) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace duvran::testing
