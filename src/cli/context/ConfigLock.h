// The lock of the configuration folder, held around every read-modify-write of "config.yaml" and
// "credentials": a run reads the file again once it holds the lock and writes before it lets go,
// so two runs at once never lose each other's change. The lock is a file of its own in the folder
// (".lock", owner-only, never removed) locked with flock, which the system lets go when the process
// ends however it ends. Nothing slow happens while it is held: no hub request, no keyring call.
#pragma once

#include <string>
#include <string_view>

namespace duvran::cli {

class ConfigLock {
  public:
    static constexpr std::string_view kFileName = ".lock";

    // Creates the folder (owner-only) when missing and takes the lock, waiting for another run as
    // long as "positions.yaml" is waited for. A thread that already holds the folder's lock holds
    // it once more. Throws files::FileError naming the lock file when it stays held or can't be
    // made.
    explicit ConfigLock(const std::string& configurationDirectory);
    ~ConfigLock();
    ConfigLock(const ConfigLock&) = delete;
    ConfigLock& operator=(const ConfigLock&) = delete;

  private:
    std::string directory_;
};

}  // namespace duvran::cli
