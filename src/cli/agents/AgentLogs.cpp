// duvran agent logs: the lines an agent writes about itself, read through the log views with the
// reading modes of every log command.
#include "cli/agents/AgentCommands.h"
#include "cli/options/LogFlags.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/views/LogReads.h"
#include "cli/views/LogSearch.h"
#include "cli/views/LogTopErrorsRun.h"

namespace duvran::cli {

namespace {

// The service name every agent logs its own lines under.
constexpr std::string_view kAgentService = "duvran-agent";

}  // namespace

std::shared_ptr<cmdline::Command> AgentCommands::Logs(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("logs", "Show the agent's own log lines.");
    auto agent = AgentArgument();
    command->Add(agent);
    // Every reading mode of the log views, in the order the views list their options.
    const LogFlags& log = options.LogFlags;
    for (const auto& option : std::initializer_list<std::shared_ptr<cmdline::OptionBase>>{
             log.Follow, log.Since, log.From, log.To, log.Level, log.Query, log.CorrelationId, log.Limit,
             log.Before, log.After, log.Histogram, log.Interval, log.TopErrors}) {
        command->Add(option);
    }
    return CommandActions::OnServer(command, options, shell,
                                    [&options, agent](Session& session, const cmdline::ParseResult& parse) {
                                        return PrintLogs(options, session, parse, parse.GetValue(*agent));
                                    });
}

int AgentCommands::PrintLogs(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                             std::string_view agent) {
    // The options are read before the agent is looked up: a slip in them sends nothing.
    if (auto refusal = LogReads::Refusal(options, parse, session.Shell.Clock.Now()))
        return session.Shell.Fail(*refusal);
    Found found = Find(session, agent);
    if (found.Refusal) return session.Shell.Fail(*found.Refusal);
    const LogSource source = LogSourceOf(*found.Agent);
    if (parse.GetValue(*options.LogFlags.TopErrors))
        return LogTopErrorsRun::Run(options.LogTopErrors, session, source);
    return LogReads::Run(options, session, source);
}

LogSource AgentCommands::LogSourceOf(const AgentDocument& agent) {
    LogSource source;
    source.Parameters.emplace_back("agent", agent.id.value_or(""));
    source.Condition = LogSearch::Is("service.name", kAgentService);
    source.Named = "agent '" + NameOf(agent) + "'";
    return source;
}

}  // namespace duvran::cli
