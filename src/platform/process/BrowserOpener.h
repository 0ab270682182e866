// Opening an address in the user's browser: DUVRAN_BROWSER when set, otherwise xdg-open, started
// directly (no shell) with its output dropped. Only an absolute http or https address without white
// space or double quotes is ever handed over, checked before anything is started.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/Environment.h"

namespace duvran::process {

struct BrowserOpener {
    // Whether a browser is started for the address; `variables` is the environment snapshot.
    static bool Open(const console::Variables& variables, std::string_view address,
                     const std::stop_token& stop = {});

    // An absolute http or https address (scheme in any case, a host) with no white space, no
    // double quote and no control character.
    static bool Openable(std::string_view address);

    // The words of a DUVRAN_BROWSER value: the whole trimmed value when it names an existing file
    // (a program path with spaces needs no quotes); otherwise split at spaces, where double quotes
    // group words and a pair of them is an empty word.
    static std::vector<std::string> Command(std::string_view text,
                                            const std::function<bool(const std::string&)>& fileExists);
    static std::vector<std::string> PlatformCommand() { return {"xdg-open"}; }

    // Starts the words with the address as one more argument. True when the program exits with 0
    // within `patience`, or is still running then (it is left running); false when it cannot be
    // started, fails, or the stop is requested first.
    static bool Run(const std::vector<std::string>& words, std::string_view address,
                    std::chrono::milliseconds patience = std::chrono::seconds(10),
                    const std::stop_token& stop = {});
};

}  // namespace duvran::process
