/*
 * Prints the help of the root command from a fixed table of headings and hands the help of any
 * other command to the standard action. Invoke makes that choice. Text lays out the root page:
 * description, usage, options, then one section per heading, with rows that CommandRow finds by
 * name among the root's subcommands. The table holds names only, so labels and descriptions come
 * from the live command tree, and a name that does not match exactly one command ends in an
 * exception.
 */
#include "cli/core/RootHelp.h"

#include <stdexcept>
#include <vector>

#include "cli/options/CommonOptions.h"

namespace duvran::cli {

namespace {

using namespace std::string_view_literals;

// Each list gives the order of the rows under its heading. A new root command shows up in this
// help only once its name is added to a list, and a name left here after its command is gone makes
// Text throw.
constexpr std::array kGettingStarted{"login"sv,  "logout"sv,   "whoami"sv,  "context"sv,
                                     "get"sv,    "describe"sv, "create"sv,  "delete"sv,
                                     "rename"sv, "search"sv,   "version"sv, "completion"sv};
constexpr std::array kDevelop{"init"sv,  "dev"sv, "kamelets"sv, "validate"sv, "diff"sv,
                              "apply"sv, "run"sv, "invoke"sv,   "export"sv};
constexpr std::array kDeployAndRun{"versions"sv, "deploy"sv,  "promote"sv,  "rollback"sv, "stop"sv,
                                   "start"sv,    "restart"sv, "undeploy"sv, "status"sv,   "logs"sv,
                                   "problems"sv, "metrics"sv, "traces"sv,   "trace"sv,    "activity"sv};
constexpr std::array kConfiguration{"project"sv, "env"sv, "variable"sv, "secret"sv};
constexpr std::array kEventsAndData{"channel"sv, "events"sv,   "deadletters"sv,
                                    "reader"sv,  "entities"sv, "entitystore"sv};
constexpr std::array kApis{"api"sv, "subscription"sv, "gateway"sv};
constexpr std::array kAgents{"agent"sv};
constexpr std::array kAccess{"user"sv, "apikey"sv, "member"sv, "role"sv, "provider"sv, "mapping"sv};
constexpr std::array kAdministration{"settings"sv, "platform"sv,   "certificates"sv,
                                     "audit"sv,    "forwarding"sv, "notice"sv};

// The spans point at the constexpr arrays above, which live as long as the program, so Headings
// can hand them out freely. The size is spelled out: a tenth heading needs the 9 changed too.
constexpr std::array<RootHelp::Heading, 9> kHeadings{{
    {"Getting started", kGettingStarted},
    {"Develop", kDevelop},
    {"Deploy and run", kDeployAndRun},
    {"Configuration", kConfiguration},
    {"Events and data", kEventsAndData},
    {"APIs", kApis},
    {"Agents", kAgents},
    {"Access", kAccess},
    {"Administration", kAdministration},
}};

}  // namespace

std::span<const RootHelp::Heading> RootHelp::Headings() {
    return kHeadings;
}

// Returns 0 for the root even when there is no output to write to; otherwise the result is that of
// the standard help.
int RootHelp::Invoke(const cmdline::ParseResult& parse, const cmdline::InvocationSettings& settings) const {
    const auto& command = parse.Innermost().GetCommand();
    // Compared by address, not by name, so a nested command that shares the root's name still gets
    // the standard help.
    if (&command == &parse.RootCommand()) {
        if (settings.Out != nullptr) settings.Out->Write(Text(command, settings.Width));
        return 0;
    }
    // Must come before the standard help runs, because the shared options are given this command's
    // wording here and the help then prints it.
    common_->DescribeFlagsOf(command);
    return standard_.Invoke(parse, settings);
}

std::string RootHelp::Text(const cmdline::Command& root, int width) {
    using cmdline::HelpLayout;
    std::string out = "Description:\n";
    HelpLayout::WriteIndented(out, root.Description(), width);
    out.append("\nUsage:\n  ").append(root.Name()).append(" [command] [options]\n\n");

    std::vector<const cmdline::OptionBase*> all;
    // Borrowed pointers: the root keeps ownership of its options and must outlive this call.
    for (const auto& option : root.Options()) all.push_back(option.get());
    const auto options = HelpLayout::OptionRows(all);
    out.append("Options:\n");
    HelpLayout::WriteRows(out, options, HelpLayout::LabelWidth(options), width);
    out.push_back('\n');

    // Two passes: all rows are built first, because the label column has to fit the widest label
    // of every section. If the widest labels of two sections are 12 and 17, both are written with
    // 17, so descriptions line up down the page. The options above keep a width of their own.
    std::vector<std::vector<cmdline::HelpRow>> sections;
    int labelWidth = 0;
    for (const auto& heading : kHeadings) {
        // This reference is good only until the next emplace_back, which may move the sections; it
        // is not used beyond its own round of the loop.
        auto& rows = sections.emplace_back();
        for (auto name : heading.Commands) rows.push_back(CommandRow(root, name));
        labelWidth = std::max(labelWidth, HelpLayout::LabelWidth(rows));
    }
    for (std::size_t index = 0; index < kHeadings.size(); ++index) {
        out.append(kHeadings[index].Title).append(":\n");
        HelpLayout::WriteRows(out, sections[index], labelWidth, width);
        out.push_back('\n');
    }
    return out;
}

// Goes on searching after a match, so that a second command with the same name is noticed and
// throws instead of being hidden by the first.
cmdline::HelpRow RootHelp::CommandRow(const cmdline::Command& root, std::string_view name) {
    const cmdline::Command* found = nullptr;
    for (const auto& command : root.Subcommands()) {
        if (command->Name() != name) continue;
        if (found != nullptr) throw std::logic_error("the root has two commands named " + std::string(name));
        found = command.get();
    }
    if (found == nullptr) throw std::logic_error("the root has no command named " + std::string(name));
    return {cmdline::HelpLayout::CommandLabel(*found), std::string(found->Description())};
}

}  // namespace duvran::cli
