// Whether a written variable or secret reaches one deployment. Made once per change, it reads what
// the change needs to know of the project (the integrations' own values of that name, the
// transfers), then is asked about each deployment in turn, reading only what the first rule that
// decides needs: the version a deployment runs, the values set in its environment, the project's
// default secret (each environment's values and that secret once a change). Deployments left out
// because something else gives them the key get a note, printed once at the end.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/kit/ValueReach.h"

namespace duvran::cli {

class Session;
class Shell;

class ReachRule {
  public:
    // The written value.
    struct Written {
        std::string Project;
        std::string Name;
        // "variables" or "secrets".
        std::string Kind;
        // None for a default value.
        std::optional<std::string> Environment;
        // None for a project value.
        std::optional<std::string> Integration;

        // The kinds of the integrations' own values that must be read.
        std::vector<std::string> HeldKinds() const;
        // Whether a value of that kind set in the deployment's environment stands above this one.
        bool AboveInTheEnvironment(std::string_view kind) const;

        friend bool operator==(const Written&, const Written&) = default;
    };
    // A value an integration holds itself; no environment for its default.
    struct Held {
        std::string Integration;
        std::string Kind;
        std::optional<std::string> Environment;

        friend auto operator<=>(const Held&, const Held&) = default;
    };
    // One note.
    struct Said {
        std::string Sentence;
        std::optional<std::string> Extra;
        std::optional<cli::Fix> Fix;

        friend bool operator==(const Said&, const Said&) = default;
    };

    // Reads the integrations' own values and, for a project value, the transfers; warns about what
    // it couldn't read. The set command, already quoted, is the line that writes this value again
    // (none for a delete).
    static ReachRule Of(Session& session, std::string_view project, std::string_view name,
                        std::string_view kind, const std::optional<std::string>& environment,
                        const std::optional<std::string>& integration,
                        const std::optional<std::string>& setCommand);

    bool Reaches(const ReachedDeployment& deployment);
    void WriteNotes(Shell& shell) const;

    const Written& Value() const { return written_; }
    const std::vector<Said>& Notes() const { return notes_; }
    // The deployments whose version couldn't be read, which it left out, and why the first couldn't.
    const std::vector<ReachedDeployment>& VersionUnread() const { return versionUnread_; }
    const std::optional<CliError>& VersionFailure() const { return versionFailure_; }

  private:
    ReachRule(Session& session, Written written, std::set<Held> held,
              std::set<std::string, std::less<>> transfers, std::optional<std::string> setCommand);

    static std::set<std::string, std::less<>> Transfers(Session& session, std::string_view project,
                                                        std::string_view name);
    bool LeftOut(const ReachedDeployment& deployment, std::string_view source);
    std::optional<std::string> OwnAbove(std::string_view integration, std::string_view environment) const;
    std::optional<std::string> ProjectAbove(std::string_view environment);
    const std::set<std::string, std::less<>>& EnvironmentValues(std::string_view environment);
    bool ProjectSecret();
    std::string InDeployment(const ReachedDeployment& deployment) const;

    Session* session_;
    Written written_;
    std::set<Held> held_;
    std::set<std::string, std::less<>> transfers_;
    std::optional<std::string> setCommand_;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> environmentValues_;
    std::optional<bool> projectSecret_;
    std::vector<Said> notes_;
    std::vector<ReachedDeployment> versionUnread_;
    std::optional<CliError> versionFailure_;
};

}  // namespace duvran::cli
