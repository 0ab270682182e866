// The reach of a channel's retention: a channel's publishers pick up its retention only when they
// start again, so after a write the user learns which deployments publish into it, and which of the
// channel's own deployments restart by themselves on the version the write built.
#include <set>
#include <unordered_map>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/Routes.h"
#include "cli/events/ChannelCommands.h"
#include "cli/kit/ValueChange.h"
#include "cli/kit/ValueReaders.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

// Compared with a deployment's version to tell one that follows new builds from one pinned to a
// version.
constexpr std::string_view kLatest = "latest";

// The publishers of the channel, grouped by project in order of first appearance; none when the
// channel list can't be read.
using NameSet = std::set<std::string, std::less<>>;
using PublisherGroups = std::vector<std::pair<std::string, NameSet>>;

// An empty result means that the channel has no publishers, while none means that the list
// couldn't be read; the caller prints different messages for the two. For a channel in project
// shop, the publishers "orders", "billing/invoices" and "shop/returns" give shop with orders and
// returns, then billing with invoices.
std::optional<PublisherGroups> ReadPublishers(Session& session, std::string_view project,
                                              std::string_view name) {
    PublisherGroups groups;
    // Maps a project to its index in the groups. An index stays valid when the vector grows, where
    // a pointer or reference to a group would not.
    std::unordered_map<std::string, std::size_t> groupOf;
    const ApiResponse reply = ValueReaders::Each<contracts::ChannelRow>(
        session, Routes::Channels(project), [&](contracts::ChannelRow& row) {
            // The route lists all channels of the project, so the others are passed over here.
            if (row.name != name || !row.publishers) return;
            for (const std::string& publisher : contracts::Present(*row.publishers)) {
                auto [owner, integration] = ChannelCommands::PublisherOf(project, publisher);
                // The owner is copied as the key and moved only afterwards, when a new group needs
                // it. The set drops a publisher that is named twice, also when it appears once
                // with and once without its project.
                const auto [at, added] = groupOf.try_emplace(owner, groups.size());
                if (added) groups.emplace_back(std::move(owner), NameSet{});
                groups[at->second].second.insert(std::move(integration));
            }
        });
    if (!reply.Ok()) return std::nullopt;
    return groups;
}

// For lines that carry names or versions, which pass through TerminalText::Visible before they are
// printed.
void WriteLine(console::TextWriter& lines, std::string_view line) {
    lines.WriteLine(TerminalText::Visible(line));
}

}  // namespace

// Runs after the write is done, so it returns nothing and turns a failed read of the publishers
// into a warning. The environments are read once and shared by all searches below.
void ChannelCommands::WriteRetentionReach(Session& session, std::string_view project, std::string_view name,
                                          const std::optional<std::string>& builtVersion,
                                          std::string_view words) {
    console::TextWriter& lines = session.Lines();
    // An unreadable list of environments reaches nothing: no deployment can be looked for.
    ValueChange::EnvironmentEntries environments = ValueChange::Environments(session, std::nullopt);
    environments.Unread = false;

    bool restarting = false;
    if (builtVersion) {
        // All three conditions are needed for a restart on the new version: a deployment pinned to
        // a version keeps it, and a stopped one isn't running.
        const Reach own =
            ValueChange::Reached(session, project, environments, [name](const ReachedDeployment& d) {
                return d.Name == name && d.Version == kLatest && d.State == contracts::DesiredState::started;
            });
        for (const ReachedDeployment& deployment : own.Deployments) {
            WriteLine(lines, "Deployment " + deployment.Id() + " follows latest and restarts on " +
                                 *builtVersion + ".");
        }
        restarting = !own.Deployments.empty();
    }

    const std::string channel = std::string(project) + "/" + std::string(name);
    const std::optional<PublisherGroups> groups = ReadPublishers(session, project, name);
    if (!groups) {
        session.Shell.Warn(
            "Couldn't read the publishers of channel '" + channel +
                "': the deployments that get the new retention aren't listed.",
            {Fix{"To see why, run:", ShellWords::Line({"duvran", "get", "channels", "--project", project})}});
        return;
    }

    // Gathered over all projects before anything is listed, because the heading states the total.
    std::vector<ReachedDeployment> found;
    for (const auto& [owner, publishers] : *groups) {
        // Named here, not captured as the binding: clang 14 takes no structured binding in a capture.
        const auto& names = publishers;
        const Reach reach =
            ValueChange::Reached(session, owner, environments,
                                 [&names](const ReachedDeployment& d) { return names.contains(d.Name); });
        // Warns per project and goes on, so one unreadable place doesn't hide the deployments
        // found elsewhere.
        ValueChange::WarnUnreadable(session.Shell, reach);
        found.insert(found.end(), reach.Deployments.begin(), reach.Deployments.end());
    }
    if (found.empty()) {
        lines.WriteLine("No deployment publishes into this channel.");
        return;
    }
    WriteLine(lines, Publish(found.size(), words));
    for (const std::string& row : ValueChange::Rows(found)) WriteLine(lines, row);
    // The first sentence appears only when the channel's own deployments were reported as
    // restarting above, to keep readers from taking the publishers as restarted too.
    WriteLine(lines, std::string(restarting ? "No publisher restarted. " : "") +
                         (found.size() == 1 ? "To restart it now, run:" : "To restart them now, run:"));
    // One command per deployment, with project and environment spelled out so that it doesn't
    // depend on the current ones: "duvran restart shop/orders --env dev".
    for (const ReachedDeployment& deployment : found) {
        WriteLine(lines,
                  "  " + ShellWords::Line({"duvran", "restart", deployment.Project + "/" + deployment.Name,
                                           "--env", deployment.Environment}));
    }
}

std::pair<std::string, std::string> ChannelCommands::PublisherOf(std::string_view defaultProject,
                                                                 std::string_view publisher) {
    const std::size_t slash = publisher.find('/');
    // Exactly one slash splits: "shop/orders" gives shop and orders. With default project shop,
    // "orders" and "a/b/c" both stay whole as names in shop.
    if (slash != std::string_view::npos && publisher.find('/', slash + 1) == std::string_view::npos)
        return {std::string(publisher.substr(0, slash)), std::string(publisher.substr(slash + 1))};
    return {std::string(defaultProject), std::string(publisher)};
}

std::string ChannelCommands::Publish(std::size_t count, std::string_view words) {
    const std::string what(words);
    if (count == 1)
        return "1 deployment publishes into this channel and gets " + what + " at its next start:";
    return std::to_string(count) + " deployments publish into this channel and get " + what +
           " at their next start:";
}

}  // namespace duvran::cli
