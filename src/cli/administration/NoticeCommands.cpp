/*
 * Builds the set, get and delete verbs of the notice and runs them against the hub. AddTo hangs
 * the commands into the tree, and each command's action gets a Session and goes to SetNotice,
 * GetNotice or DeleteNotice. All three check the hub's release before they touch the notice, and
 * the two that write print the target server first. Set checks its own options earlier still, so a
 * mistyped level or time costs no request. Get and delete treat a 404 as "no notice", apart from
 * other failures.
 */
#include "cli/administration/NoticeCommands.h"

#include <stdexcept>
#include <tuple>
#include <utility>
#include <variant>

#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/HttpStatus.h"
#include "cli/client/Routes.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/NoticeSpec.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using contracts::DuvranJson;
using contracts::NoticeLevel;
using contracts::NoticeSpec;
using contracts::NoticeStatus;

// The kind that the written line of set and delete, and the record of a delete, carry.
constexpr std::string_view kNoticeKind = "notice";
// The hub keeps a notice from this release on.
constexpr HubRelease kNotice{2026, 2, 3};

// Folds only the first argument, so the second must already be in lower case: "WARN" equals
// "warn", but nothing would equal "Warn".
bool EqualsAscii(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The shared answer of get and delete to a 404. It goes to the error stream, so standard output
// stays empty for a script that reads it.
int NoNotice(Session& call) {
    call.Shell.Error.WriteLine("No notice is set.");
    return ExitCodes::kNotFound;
}

// An empty option counts as not given.
std::optional<std::string> Given(const cmdline::ParseResult& parse, const Verb::TextOption& option) {
    return CommonOptions::ReadGiven(parse, option);
}

// Holds shared pointers because the action in Set keeps a copy of this struct and runs after Set
// has returned. The command and the action then refer to the same option objects, which is how the
// parse result finds their values.
struct NoticeFlags {
    std::shared_ptr<Verb::TextArgument> Text;
    std::shared_ptr<Verb::TextOption> Level;
    std::shared_ptr<Verb::TextOption> From;
    std::shared_ptr<Verb::TextOption> Until;
};

// Fills a spec from the options, then has StoredRecord write it. The body replaces the whole spec:
// a level or time left out now isn't carried over from the notice that was there.
int SetNotice(Session& call, const cmdline::ParseResult& parse, const NoticeFlags& flags) {
    Shell& shell = call.Shell;
    // The level and the times are the words' own: refused before the first request.
    NoticeSpec spec;
    spec.text = parse.GetValue(*flags.Text);
    // TryLevel is called only for a level that was given; without one the spec keeps its default
    // level.
    if (auto level = Given(parse, *flags.Level); level && !NoticeCommands::TryLevel(*level, spec.level)) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "'" + *level + "' isn't a level: write --level as info or warn."));
    }
    // One now for both ends, so that "--from 2h --until 4h" is two hours long.
    const Moment now = shell.Clock.Now();
    // TryMoment must fill this whenever it returns false, since the loop dereferences it without a
    // check.
    std::optional<CliError> refusal;
    // Each option is tied to the spec field it fills. An option left out leaves its field empty,
    // which PrintNotice words as "when it was set" or "until it is deleted".
    for (auto [option, name, end] : {std::tuple{flags.From.get(), "--from", &spec.from},
                                     std::tuple{flags.Until.get(), "--until", &spec.until}}) {
        const auto text = Given(parse, *option);
        if (!text) continue;
        Moment moment{};
        if (!Arguments::TryMoment(*text, name, now, moment, refusal)) return shell.Fail(*refusal);
        *end = DateTimeOffset{moment, 0};
    }
    // A separate variable that hides the outer refusal, which belongs to the times alone.
    // Returning here keeps an older hub from being sent a notice.
    if (auto refusal = call.RequireHub(kNotice, "duvran notice set")) return shell.Fail(*refusal);
    TargetLine::PrintServer(call);
    // Written over the notice as read, so that one set by somebody else meanwhile isn't replaced unseen.
    const ApiResponse reply = StoredRecord::Put(
        call, Routes::kNotice, RecordShape::Of("notice", {}), StoredRecord::Absent::NotFoundOrForbidden,
        [body = DuvranJson::Write(spec, DuvranJson::Strict)](
            const StoredRecord&) -> std::variant<std::string, CliError> { return body; });
    return call.PrintWritten(
        reply, RecordShape::Of("notice", {}),
        [&call](const ApiResponse& written) {
            const std::optional<std::string> details[] = {Written::Revision(written.Revision)};
            // Only a 201 means there was no notice before; any other status that gets here reads
            // as updated.
            Written::Line(call, kNoticeKind, "", written.Status == 201 ? "created" : "updated", details);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<NoticeSpec>>);
}

// Prints the table form of the notice. A document without a spec prints the defaults of an empty
// one instead of failing.
void PrintNotice(Session& call, std::string_view body) {
    const auto notice = DuvranClient::Read<contracts::Document<NoticeSpec>>(body);
    const NoticeSpec spec = notice.spec.value_or(NoticeSpec{});
    // Taken from the hub's status, not worked out from the two times and the local clock. A status
    // that is missing or can't be read shows as "no", and the rest of the notice still prints.
    bool showing = false;
    if (notice.status) {
        try {
            showing = DuvranJson::Read<NoticeStatus>(*notice.status, DuvranJson::Lenient).showing;
        } catch (const json::JsonError&) {
            showing = false;
        }
    }
    // Stays empty when the document names nobody, so the lookup then gets an empty list.
    std::vector<std::string> actors;
    if (notice.updatedBy) actors.push_back(*notice.updatedBy);
    const ActorEmails emails = ActorEmails::Read(call, actors);

    Detail detail;
    detail.Add("text", spec.text.value_or(""));
    detail.Add("level", spec.level == NoticeLevel::warn ? "warn" : "info");
    detail.Add("from", spec.from ? Cells::Time(spec.from->utc) : "when it was set");
    detail.Add("until", spec.until ? Cells::Time(spec.until->utc) : "until it is deleted");
    detail.Add("showing", showing ? "yes" : "no");
    detail.Add("set by", emails.Of(notice.updatedBy));
    detail.Add("updated", Cells::Stated(notice.updatedAt));
    detail.Write(call.Shell.Out);
}

int GetNotice(Session& call) {
    if (auto refusal = call.RequireHub(kNotice, "duvran notice get")) return call.Shell.Fail(*refusal);
    const ApiResponse reply = call.HubClient.Get(Routes::kNotice, call.Shell.Stop());
    // Must come before the general check, which would otherwise report a missing notice as a
    // failed request.
    if (reply.Status == HttpStatus::kNotFound) return NoNotice(call);
    if (!reply.Ok()) return call.Fail(reply);
    return call.PrintRead(
        reply,
        [&call](std::string_view body) {
            PrintNotice(call, body);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<NoticeSpec>>);
}

// Asks before it reads or deletes, so a declined question leaves the notice as it was.
int DeleteNotice(Session& call, bool yes) {
    Shell& shell = call.Shell;
    if (auto refusal = call.RequireHub(kNotice, "duvran notice delete")) return shell.Fail(*refusal);
    TargetLine::PrintServer(call);
    const auto answer = Confirmation::Ask(shell, "Deleting the notice takes it off the top of every page.",
                                          "Delete it?", yes);
    if (const auto stop = Confirmation::Stopped(shell, answer); stop.Stopped) return stop.ExitCode;
    // Has to be read now, as the content is gone after the delete. A failed read doesn't stop the
    // delete; the record is then written without the earlier content.
    const auto before = call.ReadBeforeDelete(Routes::kNotice, RecordShape::Of("notice", {}));
    const ApiResponse reply =
        call.HubClient.Send("DELETE", Routes::kNotice, std::nullopt, call.Headers(), shell.Stop());
    // Also the answer when somebody else deleted the notice while the question was open.
    if (reply.Status == HttpStatus::kNotFound) return NoNotice(call);
    if (!reply.Ok()) return call.Fail(reply);
    Written::Line(call, kNoticeKind, "", "deleted");
    Written::Record(call, kNoticeKind, WrittenAddress{"install"}, "deleted",
                    before && before->Ok() ? &*before : nullptr);
    return ExitCodes::kSuccess;
}

}  // namespace

void NoticeCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    // Checked before anything is added, so a missing group leaves the tree unchanged.
    if (!groups.Get || !groups.Delete) throw std::invalid_argument("groups");
    auto notice =
        Verb::Named("notice", "Set, read and delete the notice at the top of every page of the admin UI.");
    // Get and delete are built twice because each command has one name and one place: "notice get"
    // and "get notice" are separate commands that run the same action. Set exists only under
    // notice.
    notice->Add(Set(options, shell));
    notice->Add(Shown(options, shell, "get"));
    groups.Get->Add(Shown(options, shell, "notice"));
    notice->Add(TakenAway(options, shell, "delete"));
    groups.Delete->Add(TakenAway(options, shell, "notice"));
    root.Add(notice);
}

std::shared_ptr<cmdline::Command> NoticeCommands::Set(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Set the notice every page of the admin UI shows at its top.");
    NoticeFlags flags{
        Verb::Required("text", "The line the pages show, of at most 300 characters and on one line.",
                       Verb::Place::Value),
        Verb::Text("--level", "info or warn. Defaults to info."),
        Verb::Text("--from",
                   "When the notice starts showing, as a duration from now such as 2h or a date such as "
                   "2026-11-14T08:00Z. Left out, it shows at once."),
        Verb::Text("--until",
                   "When the notice stops showing, as a duration from now such as 4h or a date such as "
                   "2026-11-14T10:00Z. Left out, it shows until it is deleted.")};
    command->Add(flags.Text);
    command->Add(flags.Level);
    command->Add(flags.From);
    command->Add(flags.Until);
    command->Add(options.Common.Reason);
    // The action captures the flags by value, since the local struct ends with this call.
    return CommandActions::OnServer(
        command, options, shell,
        [flags](Session& call, const cmdline::ParseResult& parse) { return SetNotice(call, parse, flags); });
}

std::shared_ptr<cmdline::Command> NoticeCommands::Shown(TreeOptions& options, Shell& shell,
                                                        cmdline::SymbolText word) {
    auto command = Verb::Named(std::move(word), "Print the notice at the top of every page of the admin UI.");
    return CommandActions::OnServer(
        command, options, shell, [](Session& call, const cmdline::ParseResult&) { return GetNotice(call); });
}

std::shared_ptr<cmdline::Command> NoticeCommands::TakenAway(TreeOptions& options, Shell& shell,
                                                            cmdline::SymbolText word) {
    auto command =
        Verb::Named(std::move(word), "Delete the notice at the top of every page of the admin UI.");
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell, [](Session& call, const cmdline::ParseResult& parse) {
            return DeleteNotice(call, CommonOptions::Read(parse, *call.Options.Common.Yes));
        });
}

bool NoticeCommands::TryLevel(std::string_view text, NoticeLevel& level) {
    if (EqualsAscii(text, "warn")) {
        level = NoticeLevel::warn;
        return true;
    }
    // The level is written even when the text is refused, so callers must go by the result:
    // "error" leaves info behind and returns false, while "Info" leaves info and returns true.
    level = NoticeLevel::info;
    return EqualsAscii(text, "info");
}

}  // namespace duvran::cli
