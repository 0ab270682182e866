/*
 * Turns a failed parse, or a parse that reached a command with nothing to run, into one CliError
 * with the usage exit code. Of tries its sources in a fixed order: an option left without its
 * value, then a group given alone, then the parser's own errors, and the first that applies
 * supplies the message. Path walks the reached commands once for both the example command in
 * Missing and the help fix, so the two name the same place. Everything is computed from the
 * ParseResult passed in, and no state is kept.
 */
#include "cli/base/UsageRefusal.h"

#include <vector>

#include "platform/cmdline/Parser.h"

namespace duvran::cli {

namespace {

using cmdline::SymbolResult;

// An option with no tokens passes as well, so GivenNoValue counts both a bare option and one whose
// tokens merely repeat its own name, such as '--out --out', as lacking a value.
bool AllTokensAre(const cmdline::OptionResult& result, std::string_view name) {
    for (const auto& token : result.Tokens()) {
        if (token != name) return false;
    }
    return true;
}

std::string_view NounOf(std::string_view group) {
    if (group == "get") return "the kind to list";
    if (group == "describe") return "the kind to read";
    if (group == "create") return "the kind to create";
    if (group == "delete") return "the kind to delete";
    return "the command to run";
}

}  // namespace

std::string UsageRefusal::NeedsValue(std::string_view name) {
    return "Option '" + std::string(name) + "' needs a value.";
}

Fix UsageRefusal::Help(const cmdline::ParseResult& parse) {
    return Fix{"To see options, run:", "duvran " + Path(parse) + "--help"};
}

// The walk goes from the innermost command upwards and stops before the root, so the names are
// collected backwards and then appended in reverse. For 'duvran get integrations' the result is
// 'get integrations ', and at the root it is empty; the closing blank lets callers append the next
// word directly.
std::string UsageRefusal::Path(const cmdline::ParseResult& parse) {
    std::vector<const cmdline::CommandResult*> below;
    for (const auto* at = &parse.Innermost(); at->Parent() != nullptr; at = at->Parent()) below.push_back(at);
    std::string path;
    for (auto it = below.rbegin(); it != below.rend(); ++it)
        path.append((*it)->GetCommand().Name()).push_back(' ');
    return path;
}

std::optional<std::string> UsageRefusal::GivenNoValue(const cmdline::ParseResult& parse) {
    for (const auto& error : parse.Errors()) {
        // The kind test must come before the static_cast below, which is valid only for an
        // option's result.
        if (error.Result == nullptr || error.Result->ResultKind() != SymbolResult::Kind::Option) continue;
        const auto& result = static_cast<const cmdline::OptionResult&>(*error.Result);
        // An option with a minimum of 0 may stand without a value, so its error is about something
        // else.
        if (result.GetOption().Arity().Min < 1) continue;
        const auto& typed = result.IdentifierToken();
        const std::string name = typed.empty() ? std::string(result.GetOption().Name()) : typed;
        if (AllTokensAre(result, name)) return name;
    }
    return std::nullopt;
}

std::optional<std::string> UsageRefusal::Missing(const cmdline::ParseResult& parse, std::string_view path) {
    const auto& reached = parse.Innermost();
    if (reached.Parent() == nullptr) return std::nullopt;
    const auto& command = reached.GetCommand();
    // Words left unmatched mean the group was not given alone; Of then reports the parser's error
    // for them.
    if (command.GetAction() != nullptr || !parse.UnmatchedTokens().empty()) return std::nullopt;
    const cmdline::Command* example = nullptr;
    for (const auto& subcommand : command.Subcommands()) {
        if (subcommand->Hidden()) continue;
        if (subcommand->Name() == "integrations" || subcommand->Name() == "integration") {
            example = subcommand.get();
            break;
        }
        // The first visible subcommand is a fallback while the search goes on for the integrations
        // one, which ends it. A group with nothing visible yields no message.
        if (example == nullptr) example = subcommand.get();
    }
    if (example == nullptr) return std::nullopt;
    return "Choose " + std::string(NounOf(command.Name())) + ", such as 'duvran " + std::string(path) +
           std::string(example->Name()) + "'.";
}

CliError UsageRefusal::Of(const cmdline::ParseResult& parse) {
    const auto& errors = parse.Errors();
    std::vector<std::string> extra;
    std::string message;
    if (auto name = GivenNoValue(parse)) {
        message = NeedsValue(*name);
    } else if (auto missing = Missing(parse, Path(parse))) {
        message = std::move(*missing);
    } else {
        const cmdline::ParseError* dashed = nullptr;
        for (const auto& error : errors) {
            if (error.Result == nullptr || error.Result->ResultKind() != SymbolResult::Kind::Argument)
                continue;
            const auto& tokens = error.Result->Tokens();
            // A word with a leading '-' that landed in an argument is reported ahead of the other
            // errors.
            if (!tokens.empty() && !tokens.front().empty() && tokens.front().front() == '-') {
                dashed = &error;
                break;
            }
        }
        const auto unmatched = parse.UnmatchedTokens().size();
        if (dashed != nullptr) {
            message = dashed->Message;
        } else if (unmatched > 0 && unmatched <= errors.size()) {
            // Takes the last errors as one per unmatched token and picks the first of those: with
            // 5 errors and 2 unmatched tokens, that is errors[3]. The bound in the condition keeps
            // the subtraction from wrapping.
            message = errors[errors.size() - unmatched].Message;
        } else if (!errors.empty()) {
            message = errors.front().Message;
            for (std::size_t index = 1; index < errors.size(); ++index)
                extra.push_back(errors[index].Message);
        } else {
            // A line that parsed but reached a command with nothing to run: a group whose
            // subcommands are not there yet.
            message = std::string(cmdline::Parser::kRequiredCommand);
        }
    }
    return CliError(ExitCodes::kUsage, std::move(message),
                    extra.empty() ? std::nullopt : std::optional<std::vector<std::string>>(std::move(extra)),
                    std::vector<Fix>{Help(parse)});
}

}  // namespace duvran::cli
