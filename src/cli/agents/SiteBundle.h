// The one-time site bundle of an agent: the files the hub composes to install the agent on its site,
// its credential among them. The hub returns it once, so it is written whole or not at all, into
// owner-only files that no name sent by the hub can place outside the chosen folder; then where it
// went and how to install it are printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CleanUps.h"
#include "cli/base/CliError.h"
#include "cli/base/HubWrites.h"
#include "contracts/api/AgentBodies.h"
#include "platform/files/Files.h"

namespace duvran::cli {

class Session;
class Shell;

struct SiteBundle {
    // The bundle as the hub sent it, and why its files can't be written, when they can't: a name
    // that isn't a plain file name, a value that isn't text, or no file at all.
    struct Reply {
        contracts::AgentBundle Bundle;
        std::optional<std::string> Unfit;
        // A member beside the files did not read: the bundle is written all the same, and the
        // command ends as the unreadable reply that says the change was applied.
        bool Unread = false;
        // The reply held no files at all: there is no bundle to write.
        bool Missing = false;
    };

    // The reply's body read leniently, its files first and apart from the rest, so that a member
    // that doesn't read never costs the bundle; a file whose value isn't text makes the bundle unfit
    // rather than the reply unreadable. Throws json::JsonError for a reply that holds no files at
    // all (a body that isn't JSON, not an object, or without "files").
    static Reply Read(std::string_view body);

    // A bundle the hub has issued, from its answer until its files are on disk: however the run ends
    // meanwhile (an abandon, or a stop that cuts the body as it arrives or the lines printed before
    // it), whatever of it is on disk is taken away and the run says that it was not saved and how to
    // issue it again. Armed once the status of the hub's answer is in; given up once the bundle is
    // saved, or its failure is to be said.
    class Guard {
      public:
        // `agentId` names the agent in the command that issues the bundle again: its name until the
        // reply gives the ID.
        Guard(Shell& shell, std::string_view name, std::string_view agentId,
              const std::optional<std::string>& outDir);
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        // Registers the clean-up with the run's abandon: the hub took the write. Once is enough: the
        // status of its answer arms it before the body, the whole answer finds it armed.
        void Arm();
        // Whether the hub's answer said it took the write.
        bool Armed() const { return static_cast<bool>(held_); }
        // Drops the clean-up unsaid, for an answer whose end is said otherwise.
        void Disarm() noexcept { held_.GiveUp(); }
        // The command that issues a new bundle for the agent.
        Fix Reissue() const;
        // The agent's ID as the reply gives it (ignored when empty), taken with the abandon held
        // off, so that the words it says name it.
        void Identify(std::string_view agentId);

      private:
        friend struct SiteBundle;
        Shell& shell_;
        std::string name_;
        std::string agentId_;
        std::optional<std::string> outDir_;
        std::vector<std::string> created_;
        files::FileSet written_;
        bool begun_ = false;
        CleanUps::Held held_;  // last: it takes away what the members above name
    };

    // Writes the bundle into `outDir` (when given and not empty) or "./<name>", prints the "Wrote"
    // line, the command that issues a new one and the next steps on the session's lines; on failure
    // nothing is left on disk and the refusal is returned: exit 2 for a folder that can't be written,
    // Unusable for a bundle whose files can't be.
    static std::optional<CliError> TryWrite(Session& session, Guard& guard, const Reply& reply,
                                            std::string_view host, bool hubNetwork);

    // Not empty, not "." or "..", and without "/" or NUL: a name that stays inside its folder.
    static bool PlainName(std::string_view name);
    // Exit 2 before anything is asked or written, for a name that can't be the bundle folder.
    static std::optional<CliError> FolderRefusal(std::string_view name,
                                                 const std::optional<std::string>& outDir);

    // "Wrote <shown>/<first>, <second>, ...".
    static std::string Wrote(const contracts::AgentBundle& bundle, std::string_view shown);
    static std::vector<std::string> NextSteps(const contracts::AgentBundle& bundle, std::string_view host,
                                              bool hubNetwork, std::string_view shown);
    // The end of a write the hub took whose bundle can't be used (no files, or files that can't be
    // written): the change was applied (exit 6), and `agent credentials` issues a new bundle. Said as
    // "Bundle of agent '<name>' not saved to '<shown>': <reason>" when the files can't be written.
    static CliError Unusable(const HubWrites& writes, const Reply& reply, std::string_view name,
                             const std::optional<std::string>& outDir);
    // The bundle the run's end cut off before it was written (`begun` false), or while it was
    // written, taken away whole: said with the command that issues it again.
    static CliError Cut(std::string_view name, std::string_view agentId,
                        const std::optional<std::string>& outDir, bool begun);
    // "Bundle of agent '<name>' not saved to '<shown>': <reason>" with the command that issues it again.
    static CliError Unwritten(std::string_view name, std::string_view agentId, std::string_view shown,
                              std::string_view reason);
    static std::string WhyUnwritten(std::string_view directory, const files::FileFailure& failure);
    // The installer named in a Windows bundle's script, or the empty text.
    static std::string InstallerName(std::string_view text);
};

}  // namespace duvran::cli
