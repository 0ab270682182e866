// A browser for sign-in tests, named to the program by DUVRAN_BROWSER: a small script that plays
// the user's browser, visiting the approval page's answer address (which the test hub points
// straight at the listener) once the script has exited, as a browser that opens a tab does.
#pragma once

#include <string>

#include "support/TempDir.h"

namespace duvran::testing {

class ScriptedBrowser {
  public:
    ScriptedBrowser();

    // The script's path, for DUVRAN_BROWSER.
    const std::string& Program() const { return program_; }
    // The visits of its next start, one word each: "right" the page address as given, "wrong" it
    // with another state, "favicon" a request without a query, "silent" a connection that sends
    // nothing; "fail" makes the browser exit with 3 at once.
    void Plan(const std::string& steps) const;
    // Waits until the visits are over; the reply of a visit by its number ("(none)" without one).
    std::string Reply(int visit) const;
    // Whether it was started (since the last Forget).
    bool Ran() const;
    void Forget() const;

  private:
    TempDir dir_;
    std::string program_;
};

}  // namespace duvran::testing
