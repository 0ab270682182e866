/*
 * Turns a failed request into the CliError a command prints: an exit code, a message, further
 * lines and commands to run next. For a hub reply, From takes its wording from the first source
 * that has one: Own for cases worded here, the hub's detail, then Fallback by status. Code picks
 * the exit code separately, and lines about waiting are added when that code is kUnavailable.
 * Failures without a usable reply are built through Transport or directly, and say whether a write
 * may have taken effect where that is in doubt. InCommand, RevealRefused and UnreadableAfterWrite
 * adapt an error to the command that met it.
 */
#include "cli/client/ApiFailure.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "cli/base/Shell.h"
#include "cli/client/Url.h"
#include "cli/output/ByteSizes.h"
#include "cli/output/Cells.h"
#include "cli/output/ShellWords.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

using contracts::ApiError;

constexpr int kUnavailable = ExitCodes::kUnavailable;

// Each pairs a sentence with the command it introduces, kept here so that different failures give
// the same advice in the same words.
const Fix kAdminSettingsFix{"Ask a platform admin to run:", "duvran settings get"};
const Fix kGrantsFix{"To see your grants, run:", "duvran whoami"};
const Fix kBackendLogsFix{std::string(HubWrites::kRunAgain) + " To check the backend's logs, run:",
                          "duvran platform logs backend"};
const Fix kVersionsFix{"To compare the CLI and server versions, run:", "duvran version"};
const Fix kAddressFix{"To check the address, run:", "duvran context show"};

// With a 422 these mean that the input itself was wrong, so the exit code is kBadInput instead of
// kRefused. The size must match the list: a larger one would add empty entries, which an empty
// code would match.
constexpr std::array<std::string_view, 11> kValidationCodes = {
    "invalid_body",     "invalid_spec",           "route_invalid",
    "digest_mismatch",  "dependency_not_allowed", "content_range_malformed",
    "reason_too_long",  "reason_malformed",       "origin_too_long",
    "origin_malformed", "blob_too_large"};
// Codes sent with a 409 although no document changed meanwhile. They exit as refused, so a caller
// doesn't take them for a revision conflict.
constexpr std::array<std::string_view, 7> kNoConflictCodes = {
    "credential_not_issued",         "prefix_taken",
    "certificate_order_running",     "certificate_failure_limit",
    "certificate_weekly_limit",      "dead_letter_holds_no_event",
    "dead_letter_reader_not_reading"};
// From leaves out the details of these codes. Some have already gone into the message, as Reveal
// does with the environment names.
constexpr std::array<std::string_view, 8> kUnprintedDetailCodes = {
    "budget_exceeded",         "verb_unknown",      "reveal_not_allowed",
    "file_too_large",          "rule_loosens",      "networks_servers_behind",
    "networks_exclude_caller", "break_glass_closed"};

// A missing code is in no list.
template <std::size_t N>
bool In(const std::array<std::string_view, N>& codes, const std::optional<std::string>& code) {
    return code && std::find(codes.begin(), codes.end(), *code) != codes.end();
}

std::optional<std::string> CodeOf(const std::optional<ApiError>& refusal) {
    return refusal ? refusal->code : std::nullopt;
}

bool HasCode(const std::optional<ApiError>& refusal, std::string_view code) {
    return refusal && refusal->code && *refusal->code == code;
}

// Empty for no refusal, no detail and an empty detail alike, so callers need a single test.
std::string DetailOf(const std::optional<ApiError>& refusal) {
    return refusal && refusal->detail ? *refusal->detail : std::string();
}

std::vector<std::string> DetailsOf(const std::optional<ApiError>& refusal) {
    if (!refusal) return {};
    return contracts::TextsOf(refusal->details);
}

std::string NoReason(int status) {
    return "Request failed with status " + std::to_string(status) + ": no reason given.";
}

// The message and the advice under it, before an exit code and the hub's details are added.
struct Worded {
    std::string message;
    ApiFailure::Next next;
};

// Words a refused reveal by the number of environments. For "a" and "b" the message ends in "a,
// b." and the command keeps a placeholder; for one, its name is put in the command as a shell
// word. A fix is set in each case, which RevealRefused relies on.
Worded Reveal(std::span<const std::string> environments, bool forDefault) {
    std::string list;
    for (const std::string& environment : environments) {
        if (!list.empty()) list += ", ";
        list += environment;
    }
    Worded worded;
    if (environments.empty()) {
        worded.message = forDefault
                             ? "Can't reveal a default secret: an environment doesn't allow secret reveals."
                             : "Secret reveals aren't allowed in this environment.";
    } else {
        worded.message = (forDefault ? "Can't reveal a default secret: secret reveals aren't allowed in "
                                     : "Secret reveals aren't allowed in ") +
                         list + ".";
    }
    if (environments.size() == 1) {
        worded.next.Fix =
            Fix{"Ask a platform admin to run:",
                "duvran env set " + ShellWords::Word(environments[0]) + " --allow-secret-reveal=true"};
    } else {
        worded.next.Fix = Fix{environments.empty() ? "Ask a platform admin to run:"
                                                   : "Ask a platform admin to run it for each:",
                              "duvran env set <environment> --allow-secret-reveal=true"};
    }
    return worded;
}

// Holds the cases whose wording here takes precedence over the hub's detail. None means that From
// goes on to the detail and then to Fallback. 401 and 403 are answered in full here, so they don't
// reach Fallback.
std::optional<Worded> Own(std::string_view loginCommand, int status, const std::optional<ApiError>& refusal) {
    switch (status) {
        case 401:
            return Worded{std::string(Shell::kKeyRejected),
                          {std::nullopt, Fix{std::string(Shell::kLogInAgain), std::string(loginCommand)}}};
        case 403: {
            if (HasCode(refusal, "reveal_not_allowed")) return Reveal(DetailsOf(refusal), false);
            if (HasCode(refusal, "break_glass_closed")) {
                return Worded{
                    "This emergency account's API key can't be used: no break-glass window is open, or "
                    "this address isn't allowed.",
                    {std::nullopt,
                     Fix{"To open one, run on a hub host:", "duvran-backend breakglass enable --hours <n>"}}};
            }
            std::string detail = DetailOf(refusal);
            if (!detail.empty()) {
                Worded worded{detail, {}};
                auto code = CodeOf(refusal);
                // A more specific code than "forbidden" has a reason other than missing grants, so
                // its detail stands without that advice.
                if (!code || *code == "forbidden") worded.next.Fix = kGrantsFix;
                return worded;
            }
            // A body that reads as a refusal comes from the hub's own permission check; with none
            // at all, the request may have been stopped earlier, by address.
            if (refusal) return Worded{"You don't have permission to do this.", {std::nullopt, kGrantsFix}};
            return Worded{
                "Request refused (403) with no reason: the hub's allowed networks may not include this "
                "computer's address.",
                {std::nullopt, kAdminSettingsFix}};
        }
        case 422: {
            auto details = DetailsOf(refusal);
            // Needs exactly one detail, taken to be the version. The message quotes it, so From
            // doesn't print it a second time.
            if (HasCode(refusal, "version_exists") && details.size() == 1 && !details[0].empty()) {
                auto wording = ApiFailure::VersionExists(details[0]);
                return Worded{wording.Message, {wording.Line, std::nullopt}};
            }
            // "platform" gets an answer of its own because it is set by a flag and isn't a verb;
            // other unknown verbs keep the hub's detail.
            if (HasCode(refusal, "verb_unknown") &&
                std::find(details.begin(), details.end(), "platform") != details.end()) {
                return Worded{"Verb 'platform' doesn't exist: platform admin is set on a user or an API key.",
                              {std::nullopt, Fix{"To make a user a platform admin, run:",
                                                 "duvran user set <id|email> --platform-admin=true"}}};
            }
            if (HasCode(refusal, "read_too_large")) return Worded{"Too much data to read at once.", {}};
            return std::nullopt;
        }
        case 504:
            if (HasCode(refusal, "read_timeout")) return Worded{"Read timed out.", {}};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Reached when neither Own nor the hub's detail gave a message, so the status is all there is to
// go by.
Worded Fallback(int status, const std::optional<RetryWait>& retryAfter) {
    switch (status) {
        case 404:
            return {"Not found. Check the name and the environment.", {}};
        case 409:
        case 412:
            return {"The document changed since it was read. Read it again and repeat the change.", {}};
        case 429:
            // The wait itself is left to WhenUnavailable, which From calls for a 429; without one,
            // the general advice to wait stands in.
            if (retryAfter) return {"Too many requests to the server.", {}};
            return {"Too many requests to the server.",
                    {std::string(HubWrites::kWaitThenRunAgain), std::nullopt}};
        case 503:
            return {"The server isn't ready.", {}};
        case 507:
            return {"The server is out of storage.",
                    {"Ask an operator to free disk space on the hub.", std::nullopt}};
        default:
            // Of the statuses not listed above, 418 leads to the version check, 302 to the address
            // check and 500 to the backend's logs.
            if (status >= 400 && status <= 499) return {NoReason(status), {std::nullopt, kVersionsFix}};
            // A redirect was answered by a server, so running the command again changes nothing: the
            // address is what to look at.
            if (status < 400) return {NoReason(status), {std::nullopt, kAddressFix}};
            return {NoReason(status), {std::nullopt, kBackendLogsFix}};
    }
}

// The error must already have its Extra and Fixes lists, even if empty; both are dereferenced
// unchecked.
void Add(CliError& error, const ApiFailure::Next& next) {
    if (next.Sentence && !next.Sentence->empty()) error.Extra->push_back(*next.Sentence);
    if (next.Fix) error.Fixes->push_back(*next.Fix);
}

ApiFailure::Next WhenUnavailable(const std::optional<ApiError>& refusal,
                                 const std::optional<RetryWait>& retryAfter) {
    // A detail from the hub already says what is wrong, so neither a wait nor a note on writes is
    // added. Only the general code "unavailable" gets a hint for the operator.
    if (!DetailOf(refusal).empty()) {
        if (HasCode(refusal, "unavailable")) {
            return {std::nullopt,
                    Fix{"If it keeps failing, ask an operator to run:", "duvran-backend doctor"}};
        }
        return {};
    }
    const std::string nothing(HubWrites::kNothingWritten);
    // A wait too long to count with is shown in the digits the server sent.
    if (retryAfter && retryAfter->IsTooLong()) {
        return {"Retry after " + retryAfter->Digits + " seconds. " + nothing, std::nullopt};
    }
    if (retryAfter) {
        // Rounded up, so that nobody is told to come back too early: 1200 ms gives "2 seconds",
        // and a wait of zero gives "1 second".
        std::int64_t seconds = std::chrono::ceil<std::chrono::seconds>(retryAfter->Wait).count();
        return {"Retry after " + ApiFailure::Counted(std::max<std::int64_t>(seconds, 1), "second") + ". " +
                    nothing,
                std::nullopt};
    }
    return {nothing, std::nullopt};
}

// "Current revision: ..." of a conflict whose body is the current document.
std::optional<std::string> Current(std::string_view body, std::optional<std::string_view> revision) {
    // The line is an extra, so anything unusable (no JSON, no object, a missing member, an
    // unreadable time) gives none and leaves the conflict's own message alone.
    try {
        json::Value root = json::Parse(body);
        if (!root.IsObject()) return std::nullopt;
        const json::Value* updatedBy = root.AsObject().Find("updatedBy");
        const json::Value* updatedAt = root.AsObject().Find("updatedAt");
        if (!updatedBy || !updatedBy->IsString() || !updatedAt || !updatedAt->IsString()) return std::nullopt;
        // The text may carry an offset; the UTC moment is what gets shown.
        auto at = ParseIsoDateTimeOffset(updatedAt->AsString());
        if (!at) return std::nullopt;
        return "Current revision: " + Cells::Revision(revision) + ", updated by " +
               std::string(updatedBy->AsString()) + " at " + Cells::Second(at->utc) + ".";
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// Extra and Fixes stay unset when nothing is given, so code that adds to such an error later has
// to create the lists first.
CliError Transport(std::string message, std::optional<std::string> line, std::optional<Fix> fix) {
    CliError error(kUnavailable, std::move(message));
    if (line) error.Extra = std::vector<std::string>{std::move(*line)};
    if (fix) error.Fixes = std::vector<Fix>{std::move(*fix)};
    return error;
}

std::string Shown(std::string_view server) {
    return Url::ForDisplay(server);
}

// None when the request can't have changed anything, so the warning stays away from plain reads.
std::optional<std::string> MayHaveBeenApplied(bool mayHaveBeenDone) {
    if (!mayHaveBeenDone) return std::nullopt;
    return std::string(ApiFailure::kMayHaveBeenApplied);
}

}  // namespace

// Depends on status and code only, not on the wording. The same status can end differently: a 409
// with "prefix_taken" is refused, one without a code is a conflict.
int ApiFailure::Code(int status, const std::optional<ApiError>& refusal) {
    auto code = CodeOf(refusal);
    switch (status) {
        case 400:
        case 413:
            return ExitCodes::kBadInput;
        case 401:
        case 403:
            return ExitCodes::kAccess;
        case 404:
            return ExitCodes::kNotFound;
        case 409:
            return In(kNoConflictCodes, code) ? ExitCodes::kRefused : ExitCodes::kConflict;
        // A failed If-Match is the same changed revision the hub otherwise answers with 409.
        case 412:
            return ExitCodes::kConflict;
        case 422:
            return In(kValidationCodes, code) ? ExitCodes::kBadInput : ExitCodes::kRefused;
        case 429:
        case 503:
        case 507:
            return kUnavailable;
        case 504:
            // A read that timed out may work later; any other 504 counts as refused and so gets no
            // advice on waiting.
            return code && *code == "read_timeout" ? kUnavailable : ExitCodes::kRefused;
        default:
            return ExitCodes::kRefused;
    }
}

// Uses the list that Code applies to a 422, but doesn't look at a status; the caller has to know
// that it fits.
bool ApiFailure::IsValidation(std::optional<std::string_view> code) {
    return code &&
           std::find(kValidationCodes.begin(), kValidationCodes.end(), *code) != kValidationCodes.end();
}

CliError ApiFailure::From(std::string_view loginCommand, int status, const std::optional<ApiError>& refusal,
                          std::optional<RetryWait> retryAfter) {
    Worded worded;
    // The order decides the wording: a case worded here, then the hub's detail, then the status. A
    // refusal without a detail falls through to Fallback.
    if (auto own = Own(loginCommand, status, refusal)) {
        worded = std::move(*own);
    } else if (std::string detail = DetailOf(refusal); !detail.empty()) {
        worded.message = std::move(detail);
    } else {
        worded = Fallback(status, retryAfter);
    }
    // The three lists are created empty because Add and the loop below dereference them.
    CliError error(Code(status, refusal), std::move(worded.message), std::vector<std::string>{},
                   std::vector<Fix>{}, std::vector<std::string>{});
    // Before the details, so the advice that belongs to the message comes directly after it.
    Add(error, worded.next);
    auto code = CodeOf(refusal);
    bool detailsPrinted =
        !In(kUnprintedDetailCodes, code) && !(status == 422 && code && *code == "no_running_agent");
    if (detailsPrinted) {
        // A message ending in a colon introduces what follows, so its details are listed as
        // commands instead of sentences.
        bool asCommands = !error.Message.empty() && error.Message.back() == ':';
        for (const std::string& detail : DetailsOf(refusal)) {
            // Skips a detail the message already quotes: "Version '1.2.0' is already published."
            // doesn't get another line "1.2.0".
            if (error.Message.find("'" + detail + "'") != std::string::npos) continue;
            (asCommands ? *error.Commands : *error.Extra).push_back(detail);
        }
    }
    // Last, so the waiting advice follows the details. The exit code decides, which covers 429,
    // 503, 507 and a 504 with "read_timeout".
    if (error.ExitCode == kUnavailable) Add(error, WhenUnavailable(refusal, retryAfter));
    return error;
}

// Reads the refusal out of the raw body and leaves the rest to the overload above.
CliError ApiFailure::From(std::string_view loginCommand, int status, std::string_view body,
                          std::optional<std::string_view> revision, std::optional<RetryWait> retryAfter) {
    auto refusal = ApiError::Refusal(body);
    CliError error = From(loginCommand, status, refusal, retryAfter);
    auto code = CodeOf(refusal);
    // A conflict without a code may have the current document as its body, and a line on who
    // changed it last is then added after all the others.
    if (status == 409 && (!code || code->empty())) {
        if (auto line = Current(body, revision)) error.Extra->push_back(std::move(*line));
    }
    return error;
}

ApiFailure::Wording ApiFailure::VersionExists(std::string_view version) {
    std::string v(version);
    return {"Version '" + v + "' is already published.",
            "Set another with --version " + v + ", or bump it with --bump patch."};
}

// Words the refusal anew for the command at hand. The exit code of the given error is kept, while
// its lines, commands and fixes are replaced so that none of the old advice remains.
CliError ApiFailure::RevealRefused(const CliError& error, const std::optional<ApiError>& refusal,
                                   bool forDefault) {
    Worded worded = Reveal(DetailsOf(refusal), forDefault);
    CliError refused = error;
    refused.Message = std::move(worded.message);
    refused.Extra = std::vector<std::string>{};
    refused.Commands = std::vector<std::string>{};
    refused.Fixes = std::vector<Fix>{*worded.next.Fix};
    return refused;
}

// The status is compared first, so the body is parsed for a 422 alone.
bool ApiFailure::TooLarge(int status, std::string_view body) {
    return status == 422 && HasCode(ApiError::Refusal(body), "read_too_large");
}

bool ApiFailure::TooLarge(const ApiResponse& reply) {
    return TooLarge(reply.Status, reply.Body);
}

// A 504 from something in front of the hub has no such code and doesn't count as a timed-out read.
bool ApiFailure::TimedOut(const ApiResponse& reply) {
    return reply.Status == 504 && HasCode(ApiError::Refusal(reply.Body), "read_timeout");
}

Fix ApiFailure::BackendLogs() {
    return kBackendLogsFix;
}

// Adds advice to a read that was too large or took too long; other errors come back unchanged.
// With a time window, narrowing it is the first line. Without one, a timeout puts the backend's
// logs first, and a read that was too large gets nothing more.
CliError ApiFailure::InCommand(const ApiResponse& reply, bool hasWindow) {
    if (!reply.Error) throw std::invalid_argument("response");
    CliError error = *reply.Error;
    bool tooLarge = TooLarge(reply);
    if (!tooLarge && !TimedOut(reply)) return error;
    if (hasWindow) {
        // Errors built by Transport may lack the list, so it is created before the insert.
        if (!error.Extra) error.Extra.emplace();
        error.Extra->insert(error.Extra->begin(), "Narrow the read with --since, or --from and --to.");
    } else if (!tooLarge) {
        if (!error.Fixes) error.Fixes.emplace();
        error.Fixes->insert(error.Fixes->begin(), kBackendLogsFix);
    }
    return error;
}

// Says that nothing was written, because the connection is given up before a request goes out. The
// login command is the fix, as logging in is where the authority can be accepted.
CliError ApiFailure::Untrusted(std::string_view server, std::string_view loginCommand) {
    return Transport(
        "The certificate of " + Shown(server) + " isn't trusted on this machine. " +
            std::string(HubWrites::kNothingWritten),
        std::nullopt,
        Fix{"If the platform authority signed it, to trust that authority, run:", std::string(loginCommand)});
}

CliError ApiFailure::Unreachable(std::string_view server) {
    return Transport("The server at " + Shown(server) + " could not be reached. " +
                         std::string(HubWrites::kNothingWritten),
                     std::nullopt, kAddressFix);
}

// Silence doesn't show whether a write took effect, so the caller passes that on and the warning
// is added when it may have.
CliError ApiFailure::NoAnswer(std::string_view server, Ticks wait, bool mayHaveBeenDone) {
    return Transport("The server at " + Shown(server) + " didn't respond within " + WaitInWords(wait) + ".",
                     MayHaveBeenApplied(mayHaveBeenDone), std::nullopt);
}

// As with no answer, the hub may have acted before the connection closed.
CliError ApiFailure::ReplyEnded(std::string_view server, bool mayHaveBeenDone) {
    return Transport(
        "The server at " + Shown(server) + " closed the connection before its reply was complete.",
        MayHaveBeenApplied(mayHaveBeenDone), std::nullopt);
}

// A web page suggests that another site answers at this address, hence the address check.
CliError ApiFailure::Page(std::string_view server) {
    return Transport("The server at " + Shown(server) + " replied with a web page, not the platform's API.",
                     std::nullopt, kAddressFix);
}

CliError ApiFailure::NotJson(std::string_view server) {
    return Transport("The reply from " + Shown(server) + " isn't the platform's API.", std::nullopt,
                     kAddressFix);
}

// Offers both checks, since a wrong address and a server of another version can each cause this.
CliError ApiFailure::UnreadableReply() {
    CliError error(kUnavailable, "Unexpected reply from the server.");
    error.Fixes = std::vector<Fix>{kAddressFix, kVersionsFix};
    return error;
}

CliError ApiFailure::Oversized(std::string_view record, std::size_t bound) {
    return CliError(kUnavailable, "The server sent a " + std::string(record) + " larger than " +
                                      ByteSizes::Of(static_cast<double>(bound)) + ".");
}

// Three cases: no write took, so it is a plain unreadable reply; a reply already found unusable,
// whose own error is used; or a write that took, which the error has to say so that it isn't
// repeated.
CliError ApiFailure::UnreadableAfterWrite(const HubWrites& writes, std::optional<cli::Fix> next) {
    if (!writes.Took) {
        CliError error = UnreadableReply();
        if (next) {
            if (!error.Fixes) error.Fixes.emplace();
            error.Fixes->push_back(std::move(*next));
        }
        return error;
    }
    if (writes.Unusable) {
        CliError error = *writes.Unusable;
        if (next) {
            if (!error.Fixes) error.Fixes.emplace();
            error.Fixes->push_back(std::move(*next));
        }
        return error;
    }
    CliError error = UnreadableReply();
    error.Extra = std::vector<std::string>{std::string(kApplied)};
    // Replaces the address and version checks, where the two cases above append to them: after a
    // write that took, the next step matters more.
    if (next) error.Fixes = std::vector<cli::Fix>{std::move(*next)};
    return error;
}

CliError ApiFailure::Applied(CliError given) {
    return HubWrites::AfterWriting(std::move(given), true);
}

// Raised before sending, so it exits as a usage error. A line break inside a value would end the
// header early.
CliError ApiFailure::HeaderRefused(std::string_view header) {
    return CliError(ExitCodes::kUsage, "The value for the header '" + std::string(header) +
                                           "' holds a line break or a NUL character, so it can't be sent. "
                                           "Nothing was sent.");
}

CliError ApiFailure::AddressRefused(std::string_view address) {
    return CliError(
        ExitCodes::kUsage, "'" + Shown(address) + "' isn't an http or https address. Nothing was sent.",
        std::vector<std::string>{"Write the server address in full, such as https://hub.example.com."});
}

// By the rules for URLs "." and ".." are resolved away: "a/../b" becomes "b", so a name like this
// would change which resource is addressed.
CliError ApiFailure::DotSegment(std::string_view segment) {
    return CliError(ExitCodes::kUsage,
                    "'" + std::string(segment) +
                        "' can't be sent as a name: in an address it would lead to another "
                        "resource. Nothing was sent.");
}

std::string ApiFailure::WaitInWords(Ticks wait) {
    auto minutes = std::chrono::duration_cast<std::chrono::minutes>(wait);
    // Minutes only when they come out even: 120 s is "2 minutes", but 90 s stays "90 seconds".
    // Anything shorter than a minute is rounded up, so 1500 ms is "2 seconds".
    if (wait >= std::chrono::minutes(1) && minutes == wait) return Counted(minutes.count(), "minute");
    return Counted(std::chrono::ceil<std::chrono::seconds>(wait).count(), "second");
}

// Adds a plain "s" except for 1, so 0 gives "0 seconds"; the noun has to form its plural that way.
std::string ApiFailure::Counted(std::int64_t count, std::string_view noun) {
    std::string text = std::to_string(count) + " " + std::string(noun);
    if (count != 1) text += "s";
    return text;
}

// The count picks both the noun's form and the ending: "1 key ... it is left out", "2 keys ...
// they are left out".
std::string ApiFailure::LeftOut(std::int64_t count, std::string_view noun, std::string_view where,
                                std::string_view without) {
    return "The hub listed " + Counted(count, noun) + " of " + std::string(where) + " without " +
           std::string(without) + ": " + (count == 1 ? "it is" : "they are") + " left out.";
}

}  // namespace duvran::cli
