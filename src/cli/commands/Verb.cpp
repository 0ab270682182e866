/*
 * Makes the commands, arguments and options that command groups build their trees from. Each
 * factory returns a new shared symbol, which the caller attaches and can keep for looking up its
 * value later. Checks on typed text are installed on the symbol as a validator or parser, and they
 * report a bad token as an error on the parse result instead of throwing.
 */
#include "cli/commands/Verb.h"

#include "platform/cmdline/Parser.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

// True for a space and the character codes 9 to 13, tab to carriage return. The direct comparison
// keeps the locale out of it.
bool IsNumberBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The alias views need to live only for this call, as each is copied into a string.
template <class T>
std::shared_ptr<cmdline::Option<T>> MakeOption(std::string name, std::string description,
                                               std::initializer_list<std::string_view> aliases) {
    auto option = std::make_shared<cmdline::Option<T>>(std::move(name), std::move(description));
    for (auto alias : aliases) option->AddAlias(std::string(alias));
    return option;
}

}  // namespace

std::shared_ptr<cmdline::Command> Verb::Named(std::string name, std::string description,
                                              std::initializer_list<std::string_view> aliases) {
    auto command = std::make_shared<cmdline::Command>(std::move(name), std::move(description));
    for (auto alias : aliases) command->AddAlias(std::string(alias));
    return command;
}

std::shared_ptr<Verb::TextArgument> Verb::Optional(std::string name, std::string description) {
    auto argument =
        std::make_shared<TextArgument>(std::move(name), std::move(description), cmdline::kZeroOrOne);
    // A first token with a leading dash, such as a mistyped option, is reported as unrecognized
    // instead of being taken as the value. A lone "-" is refused too, while a missing or empty
    // token passes.
    argument->AddValidator([](cmdline::ArgumentResult& result) {
        if (result.Tokens().empty()) return;
        const auto& first = result.Tokens().front();
        if (!first.empty() && first.front() == '-') result.AddError(cmdline::Parser::Unrecognized(first));
    });
    return argument;
}

// Unlike Optional, this installs no check for a leading dash.
std::shared_ptr<Verb::TextsArgument> Verb::Many(std::string name, std::string description) {
    return std::make_shared<TextsArgument>(std::move(name), std::move(description), cmdline::kZeroOrMore);
}

std::shared_ptr<Verb::TextsOption> Verb::Values(std::string name, std::string description,
                                                std::initializer_list<std::string_view> aliases) {
    auto option = MakeOption<std::vector<std::string>>(std::move(name), std::move(description), aliases);
    option->SetArity(cmdline::kOneOrMore);
    option->SetManyPerToken(true);
    return option;
}

std::shared_ptr<Verb::TextOption> Verb::Text(std::string name, std::string description,
                                             std::initializer_list<std::string_view> aliases) {
    return MakeOption<std::string>(std::move(name), std::move(description), aliases);
}

std::shared_ptr<Verb::FlagOption> Verb::Flag(std::string name, std::string description,
                                             std::initializer_list<std::string_view> aliases) {
    return MakeOption<bool>(std::move(name), std::move(description), aliases);
}

// The parser runs after this call has returned, so it owns its copies of the name and the expected
// text. That is why name is copied into the option and not moved.
std::shared_ptr<Verb::NumberOption> Verb::Number(std::string name, std::string description,
                                                 std::string expected) {
    auto option = std::make_shared<NumberOption>(name, std::move(description));
    option->SetParser([name, expected = std::move(expected)](cmdline::OptionResult& result) {
        return WholeNumber(result, name, expected);
    });
    return option;
}

// The last token counts when there are several. Blanks at both ends are cut, so " 42 " is read as
// 42, while the error quotes the token as typed. No token and a bad token both return none; the
// added error is what tells them apart.
std::optional<std::int32_t> Verb::WholeNumber(cmdline::SymbolResult& result, std::string_view name,
                                              std::string_view expected) {
    if (result.Tokens().empty()) return std::nullopt;
    const std::string& token = result.Tokens().back();
    std::string_view digits = token;
    while (!digits.empty() && IsNumberBlank(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && IsNumberBlank(digits.back())) digits.remove_suffix(1);
    if (auto number = text::ParseInt32(digits)) return number;
    result.AddError("'" + token + "' isn't a whole number. Give " + std::string(name) + " " +
                    std::string(expected) + ".");
    return std::nullopt;
}

}  // namespace duvran::cli
