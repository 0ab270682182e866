// The question a change asks before it touches a production environment. The hub's mark decides:
// production asks, not production (also an environment the hub doesn't have) goes on, and a mark
// that couldn't be read stops unless --yes answers for it, since a question must not be skipped
// because a read failed.
#pragma once

#include <string_view>

#include "cli/output/Confirmation.h"

namespace duvran::cli {

class Session;

struct ProductionQuestion {
    // Where the mark leaves the command before any question: production asks; otherwise the command
    // goes on (not production, or an unreadable mark that `yes` answers for) or stops with the
    // refusal printed.
    struct Marked {
        bool Asks = false;
        Confirmation::Stop Stop;
    };
    // The first step alone, for a command that has work to do between it and the question.
    static Marked Screen(Session& session, std::string_view environment, bool yes);
    // Production: the consequence (none when empty) and the question through Confirmation (--yes accepts, no
    // terminal is refused, a declined answer stops with 0). Unknown without `yes`: the read's refusal with
    // the fix "To confirm, run:" and the typed command followed by " -y".
    static Confirmation::Stop Ask(Session& session, std::string_view environment,
                                  std::string_view consequence, std::string_view question, bool yes);
};

}  // namespace duvran::cli
