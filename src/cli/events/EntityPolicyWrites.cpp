// The write side of the entity-store policies: setting a type's policy (with the refusal of a write
// the environment's budget can't hold) and deleting a type with its entities.
#include <array>
#include <charconv>
#include <climits>
#include <utility>
#include <vector>

#include "cli/base/Durations.h"
#include "cli/client/Routes.h"
#include "cli/events/EntityCommands.h"
#include "cli/events/EventCommands.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/grammars/SizeGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using contracts::EntityStorePolicySpec;
using PolicyDocument = contracts::Document<EntityStorePolicySpec>;

// Both writes pass this kind to Written. PolicyShape spells the same text itself, so a change here
// has to be made there too.
constexpr std::string_view kPolicyKind = "entity-store-policy";
// HTTP 201 Created: SetPolicy says "created" for this status and "updated" for any other status of
// a write that took.
constexpr int kCreated = 201;

// The whole number the text is and nothing else: ASCII digits only, within a signed 64-bit value.
std::optional<std::int64_t> PlainCount(std::string_view text) {
    // The digits test has to come before the parse, because std::from_chars would take a leading
    // minus: "-5" and "12 bytes" are refused here. Empty text needs its own test, since a search
    // in it finds no wrong character.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits alone left, this catches overflow: "9223372036854775807" is read, and one more,
    // "9223372036854775808", gives none instead of a cut value.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The name a person reads in the result line. It joins the environment to the qualified type,
// while the routes and the record address take the project and the plain name apart.
std::string TypeName(std::string_view environment, const Target& target) {
    return std::string(environment) + "/" + target.Qualified();
}

void PrintTarget(const Session& call, const Target& target, const ResolvedEnvironment& environment) {
    TargetLine::Print(call, TargetLine::Compose(call.Server(), target.Project, environment.Value,
                                                std::nullopt, std::nullopt));
}

// The caller must check Stopped and return ExitCode before it sends anything. The stop is a normal
// result, not an exception.
Confirmation::Stop AskInProduction(Session& call, std::string_view environment, const Target& target,
                                   bool yes) {
    const std::string consequence = "This will set the policy of entity type '" + target.Qualified() +
                                    "' in production environment '" + std::string(environment) + "'.";
    return ProductionQuestion::Ask(call, environment, consequence, "Continue?", yes);
}

// The order is fixed: size, history, then age and value size when they are set, and the revision
// last. A policy with maxBytes 0, history 5 and no other limit starts with "maxBytes unlimited"
// and "history 5", followed directly by the revision.
std::vector<std::optional<std::string>> ResultDetails(const EntityStorePolicySpec& policy,
                                                      const std::optional<std::string>& revision) {
    std::vector<std::optional<std::string>> details;
    // Zero or less reads as no limit, the same reading OverBudget uses when it leaves such a
    // policy to the hub's own words.
    details.emplace_back(policy.maxBytes <= 0 ? std::string("maxBytes unlimited")
                                              : "maxBytes " + JsonRows::Bytes(policy.maxBytes));
    details.emplace_back("history " + std::to_string(policy.history));
    // An empty text from Durations::Write means there is no age to show, so the entry is left out
    // rather than printed without a value.
    if (const std::string age = Durations::Write(policy.maxAge); !age.empty())
        details.emplace_back("maxAge " + age);
    if (policy.maxValueBytes > 0)
        details.emplace_back("maxValueBytes " + JsonRows::Bytes(policy.maxValueBytes));
    details.push_back(Written::Revision(revision));
    return details;
}

// The members are shared pointers because the same option objects are added to the command and
// later used as keys to read the parse result. Copying the struct into the action's lambda copies
// the pointers, not the options.
struct PolicyFlags {
    std::shared_ptr<Verb::TextOption> MaxBytes =
        Verb::Text("--max-bytes", "Maximum size the type may take, such as 512MiB.");
    std::shared_ptr<Verb::TextOption> MaxAge =
        Verb::Text("--max-age", "Maximum age of an entity, such as 30d.");
    std::shared_ptr<Verb::NumberOption> History =
        Verb::Number("--history", "Number of past values kept for an entity.", "a whole number");
    std::shared_ptr<Verb::TextOption> MaxValueBytes =
        Verb::Text("--max-value-bytes", "Maximum size of one entity, such as 64KiB.");
};

// Works as read, merge and write: the flags are checked, the environment is resolved, the question
// is asked, the stored policy is read, the given limits are laid over it and the whole policy goes
// back by PUT. A refusal at any of these steps returns before the PUT.
int SetPolicy(Session& call, const cmdline::ParseResult& parse, const PolicyFlags& flags,
              const std::optional<std::string>& text) {
    Shell& shell = call.Shell;
    Target target;
    std::optional<CliError> refusal;
    // TryTarget fills the refusal when it returns false, which is what makes the dereference
    // valid.
    if (!call.TryTarget(text, target, refusal)) return shell.Fail(*refusal);
    EntityCommands::PolicyLimits limits;
    // The flags are checked before the environment is resolved and before the question, so nobody
    // confirms a write that a mistyped size would stop anyway.
    if (auto refused = EntityCommands::Limits(parse.GetValue(*flags.MaxBytes), parse.GetValue(*flags.MaxAge),
                                              parse.GetValue(*flags.History),
                                              parse.GetValue(*flags.MaxValueBytes), limits))
        return shell.Fail(*refused);
    ResolvedEnvironment resolved;
    if (auto refused = call.EnvironmentForWrite("--env", resolved)) return shell.Fail(*refused);
    const std::string& environment = resolved.Value.Value;
    // The set prints its target line for the table format alone, whereas DeletePolicy prints it in
    // whatever format was asked for.
    if (call.Invocation.Format == OutputFormat::Table) PrintTarget(call, target, resolved);
    const bool yes = parse.GetValue(*call.Options.Common.Yes);
    // The question comes before the stored policy is read, so a refusal by the user costs no
    // request to the policy's route.
    if (const auto stop = AskInProduction(call, environment, target, yes); stop.Stopped) return stop.ExitCode;

    // The read and the PUT share this route, so the headers taken from the read belong to the
    // record that is written.
    const std::string route = Routes::EntityPolicy(environment, target.Project.Value, target.Name);
    // Absent::NotFound lets a type without a policy pass as not found instead of as a refusal.
    // That is what makes this command able to create a type as well as change one.
    const StoredRecord read = StoredRecord::Read(
        call, route, EntityCommands::PolicyShape(environment, target), StoredRecord::Absent::NotFound);
    if (read.Refusal()) return shell.Fail(*read.Refusal());
    // The members this program doesn't know go back as they came, so that setting one limit doesn't
    // drop what a newer hub stores beside them.
    EntityStorePolicySpec policy;
    // When nothing is stored, or the document has no spec, the policy keeps its default values and
    // the flags are laid over those.
    if (read.Found()) policy = read.As<PolicyDocument>().spec.value_or(EntityStorePolicySpec{});
    // A flag that wasn't given leaves the stored limit alone. With 1 GiB and history 5 stored,
    // "--history 10" by itself sends maxBytes 1073741824 and history 10.
    if (limits.MaxBytes) policy.maxBytes = *limits.MaxBytes;
    if (limits.MaxAge) policy.maxAge = limits.MaxAge;
    if (limits.History) policy.history = *limits.History;
    if (limits.MaxValueBytes) policy.maxValueBytes = *limits.MaxValueBytes;

    // The PUT carries the full policy, not the changed limits, and takes its headers from the
    // record read above. The read therefore can't be moved after it or dropped.
    const ApiResponse reply = call.HubClient.Send(
        "PUT", route,
        DuvranClient::Json(contracts::DuvranJson::Write(policy, contracts::DuvranJson::Lenient)),
        read.Headers(call), shell.Stop());
    if (!reply.Ok()) {
        // The size passed is that of the merged policy, not of the flag. A write that changes just
        // the history of a 2 GiB type is told as asking for 2 GiB. A refusal OverBudget can't
        // explain falls back to the general failure.
        const auto over = EntityCommands::OverBudget(call, reply, environment, target, policy.maxBytes);
        return shell.Fail(over ? *over : call.Failure(reply));
    }
    // The callback holds the policy, target and environment by reference, so it has to run before
    // SetPolicy returns.
    return call.PrintWritten(
        reply, EntityCommands::PolicyShape(environment, target),
        [&](const ApiResponse& written) {
            // The write took: a reply without a readable document is told with the policy sent.
            EntityStorePolicySpec stored = policy;
            try {
                // The details come from the hub's answer when it can be read, so they show the
                // limits as stored. If the read throws, the assignment hasn't happened and the
                // sent policy is still in place.
                stored =
                    DuvranClient::Read<PolicyDocument>(written.Body).spec.value_or(EntityStorePolicySpec{});
            } catch (const json::JsonError&) {
            }
            const auto details = ResultDetails(stored, written.Revision);
            Written::Line(call, kPolicyKind, TypeName(environment, target),
                          written.Status == kCreated ? "created" : "updated", details);
            // This follows the result line and returns nothing, so the exit code is success
            // whether or not a budget line appears.
            EntityCommands::WriteBudget(call, environment, target.Project.Value);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<PolicyDocument>);
}

// Reads before it asks and asks before it deletes. The uid, the headers and the record printed at
// the end come from that first read, because the policy can't be fetched once the delete took.
int DeletePolicy(Session& call, const cmdline::ParseResult& parse, const std::optional<std::string>& text) {
    Shell& shell = call.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!call.TryTarget(text, target, refusal)) return shell.Fail(*refusal);
    ResolvedEnvironment resolved;
    if (auto refused = call.EnvironmentForWrite("--env", resolved)) return shell.Fail(*refused);
    const std::string& environment = resolved.Value.Value;
    PrintTarget(call, target, resolved);

    const std::string route = Routes::EntityPolicy(environment, target.Project.Value, target.Name);
    // The raw reply is kept beside the StoredRecord made from it, because Written::Record needs it
    // after the delete.
    const ApiResponse read = call.HubClient.Get(route, shell.Stop());
    const StoredRecord stored =
        StoredRecord::Of(call, read, EntityCommands::PolicyShape(environment, target));
    // The lines below use the record without a Found() test, so a missing policy has to end here
    // as a refusal.
    if (stored.Refusal()) return shell.Fail(*stored.Refusal());
    const std::optional<std::string> uid = stored.As<PolicyDocument>().uid;
    // The count only makes the question clearer: with 12 entities it says "also deletes its 12
    // entities", and without a usage row it says "its entities" and goes on.
    const auto usage = EntityCommands::Usage(call, environment, target);
    const std::string count = usage ? "its " + EntityCommands::Entities(usage->entities) : "its entities";
    const std::string consequence = "Deleting entity type '" + target.Qualified() + "' in environment '" +
                                    environment + "' also deletes " + count + ". You can't undo this.";
    const bool yes = parse.GetValue(*call.Options.Common.Yes);
    // Confirmation::Ask is called whatever the environment, while the set goes through
    // ProductionQuestion.
    if (const auto stop =
            Confirmation::Stopped(shell, Confirmation::Ask(shell, consequence, "Delete it?", yes));
        stop.Stopped)
        return stop.ExitCode;

    // The headers come from the record read before the question, not from a fresh read, so they
    // describe what the user was asked about.
    const ApiResponse reply =
        call.HubClient.Send("DELETE", route, std::nullopt, stored.Headers(call), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    Written::Line(call, kPolicyKind, TypeName(environment, target), "deleted");
    // The record shown is the policy as it was read before the delete.
    Written::Record(call, kPolicyKind, WrittenAddress{target.Name, target.Project.Value, environment}, "deleted",
                    &read);
    // The uid is the hub's text, not a checked name: it is quoted like any outside word.
    if (call.Invocation.Format == OutputFormat::Table && uid && !uid->empty())
        shell.Suggest(shell.Out, "To read its entity store events, run:",
                      {"duvran events list --env " + environment + " --family es --record-id " +
                       ShellWords::Word(*uid)});
    return ExitCodes::kSuccess;
}

}  // namespace

// Used for the set's read and its written reply and for the delete's read, so these describe one
// record in the same way. The project is a member of its own, so the name is the plain one, not
// the qualified one.
RecordShape EntityCommands::PolicyShape(std::string_view environment, const Target& target) {
    return RecordShape::Of("entity-store-policy", {.name = target.Name,
                                                   .project = target.Project.Value,
                                                   .environment = std::string(environment)});
}

std::optional<CliError> EntityCommands::Limits(std::string_view maxBytes, std::string_view maxAge,
                                               std::optional<std::int32_t> history,
                                               std::string_view maxValueBytes, PolicyLimits& limits) {
    // Old values are cleared first, so a limit that is set always comes from this call. After a
    // refusal the flags checked earlier may already be filled in, so the caller must not use the
    // limits then.
    limits = {};
    const auto usage = [](std::string message) { return CliError(ExitCodes::kUsage, std::move(message)); };
    if (!maxBytes.empty()) {
        std::int64_t bytes = 0;
        // Zero is refused even though a stored maxBytes of zero means no limit, so this flag can't
        // ask for an unlimited type.
        if (!contracts::SizeGrammar::TryRead(maxBytes, bytes) || bytes <= 0)
            return usage(contracts::SizeGrammar::FlagRefusal(maxBytes, "--max-bytes"));
        limits.MaxBytes = bytes;
    }
    if (!maxValueBytes.empty()) {
        std::int64_t bytes = 0;
        // The policy keeps this limit in 32 bits, so the range is tested before the cast below.
        // The largest value is 2147483647; 2 GiB is 2147483648 bytes, one too many, and is
        // refused.
        if (!contracts::SizeGrammar::TryRead(maxValueBytes, bytes) || bytes < 1 || bytes > INT32_MAX)
            return usage(contracts::SizeGrammar::FlagRefusal(maxValueBytes, "--max-value-bytes"));
        limits.MaxValueBytes = static_cast<std::int32_t>(bytes);
    }
    if (!maxAge.empty()) {
        const auto age = Durations::Parse(maxAge);
        // Text that isn't a duration and a duration of zero or less get the same refusal. The
        // empty test has to stand first, because the second one dereferences the age.
        if (!age || *age <= Ticks::zero()) return usage(Durations::Refusal(maxAge, "--max-age"));
        limits.MaxAge = age;
    }
    if (history) {
        // The option is a number, so "not given" is an empty optional rather than empty text, and
        // an explicit 0 is refused instead of being ignored.
        if (*history < 1) return usage("--history must be 1 or more.");
        limits.History = history;
    }
    return std::nullopt;
}

// Rewords a refusal only when it can name the bytes left, which it reads from the first detail of
// the hub's error. In the other cases it returns none and SetPolicy reports the hub's failure as
// it came.
std::optional<CliError> EntityCommands::OverBudget(Session& call, const ApiResponse& reply,
                                                   std::string_view environment, const Target& target,
                                                   std::int64_t askedBytes) {
    // A policy without a limit has no size to tell: the hub's own words say more.
    if (askedBytes <= 0) return std::nullopt;
    const auto error = DuvranClient::Refusal(reply.Body);
    // The list must be known to hold an item before front() is called on it below.
    if (!error || error->code != "budget_exceeded" || !error->details || error->details->empty())
        return std::nullopt;
    // A null detail turns into empty text, which PlainCount refuses, so it is handled like any
    // other text that isn't a count.
    const auto left = PlainCount(error->details->front().value_or(""));
    if (!left) return std::nullopt;

    // The environment, its budgets and a positive figure may each be missing. The sentence then
    // still reads well, as "of its entity store budget" without a size.
    const auto& spec = call.Environment(environment);
    const std::string budget =
        spec && spec->budgets && spec->budgets->entityStoreBytes > 0
            ? "of its " + JsonRows::Bytes(spec->budgets->entityStoreBytes) + " entity store budget"
            : std::string("of its entity store budget");
    const std::string type = target.Qualified();
    const std::string name(environment);
    std::vector<Fix> fixes;
    // With nothing left there is no size to suggest: FlagSize would give "0", which Limits
    // refuses. With 1073741824 bytes left the command ends in "--max-bytes 1GiB".
    if (*left > 0)
        fixes.push_back({"To lower its max size, run:", "duvran entitystore policy set " + type + " --env " +
                                                            name + " --max-bytes " + FlagSize(*left)});
    fixes.push_back({"To raise the budget, run:", "duvran env set " + name + " --entity-store-bytes <size>"});
    // The exit code is taken from the general failure, so the clearer wording doesn't change what
    // a script sees.
    return CliError(call.Failure(reply).ExitCode,
                    "Entity type '" + type + "' asks for " + JsonRows::Bytes(askedBytes) + ": environment '" +
                        name + "' has " + EventCommands::Size(*left) + " left " + budget + ".",
                    std::nullopt, std::move(fixes));
}

// The result is exact, never rounded, because it goes into a command the user can run and a
// rounded-up size would ask for more than is left.
std::string EntityCommands::FlagSize(std::int64_t bytes) {
    static constexpr std::array<std::pair<std::int64_t, std::string_view>, 4> kUnits{{
        {std::int64_t{1} << 40, "TiB"},
        {std::int64_t{1} << 30, "GiB"},
        {std::int64_t{1} << 20, "MiB"},
        {std::int64_t{1} << 10, "KiB"},
    }};
    // Zero divides evenly by any unit and would come out as "0TiB" without this test.
    if (bytes > 0) {
        // Units run from largest to smallest and the first that divides evenly wins: 3221225472
        // gives "3GiB", 1572864 gives "1536KiB" and 1500 stays "1500".
        for (const auto& [size, unit] : kUnits) {
            if (bytes % size == 0) return std::to_string(bytes / size) + std::string(unit);
        }
    }
    return std::to_string(bytes);
}

std::shared_ptr<cmdline::Command> EntityCommands::PolicySet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Create an entity type in an environment, or change its policy.");
    auto type = EntityCommands::TypeArgument();
    PolicyFlags flags;
    command->Add(type);
    command->Add(flags.MaxBytes);
    command->Add(flags.MaxAge);
    command->Add(flags.History);
    command->Add(flags.MaxValueBytes);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The lambda copies the shared pointers, which keeps the options alive after this function
    // returns. An option read in SetPolicy has to be added to the command above as well.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [type, flags](Session& call, const cmdline::ParseResult& parse) {
                                        return SetPolicy(call, parse, flags, parse.GetValue(*type));
                                    });
}

// Takes no policy flags: the type, the confirmation and the reason are its whole input, and
// DeletePolicy reads the rest from the hub.
std::shared_ptr<cmdline::Command> EntityCommands::PolicyDelete(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("delete", "Delete an entity type and its entities from an environment.");
    auto type = EntityCommands::TypeArgument();
    command->Add(type);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [type](Session& call, const cmdline::ParseResult& parse) {
                                        return DeletePolicy(call, parse, parse.GetValue(*type));
                                    });
}

}  // namespace duvran::cli
