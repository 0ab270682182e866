/*
 * Makes commands, arguments and options with their arity, aliases and place set, so that callers
 * give little more than a name and a description. The public factories are thin layers over
 * MakeOption and MakeArgument, apart from Named, which builds a command, and Number, which
 * attaches a parser. That parser runs later, during parsing, and goes through WholeNumber to
 * ReadWholeNumber, reporting a bad word as an error on the result.
 */
#include "cli/options/Verb.h"

#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

// The range runs from TAB to CR, codes 9 to 13, so line feed, vertical tab and form feed count
// too. Comparing characters directly keeps the answer independent of the locale.
bool IsNumberBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// T decides the value type the option yields: bool for Flag, std::string for Text and a vector of
// strings for Values. Arity is left as the option's constructor sets it, and Values changes it
// afterwards.
template <class T>
std::shared_ptr<cmdline::Option<T>> MakeOption(cmdline::SymbolText name, cmdline::SymbolText description,
                                               std::initializer_list<cmdline::SymbolText> aliases,
                                               cmdline::Place place) {
    auto option = std::make_shared<cmdline::Option<T>>(std::move(name), std::move(description));
    for (const auto& alias : aliases) option->AddAlias(alias);
    option->SetPlace(place);
    return option;
}

// Here the template parameter is the whole argument type, not its value type as in MakeOption, and
// the arity is fixed at construction.
template <class Argument>
std::shared_ptr<Argument> MakeArgument(cmdline::SymbolText name, cmdline::SymbolText description,
                                       cmdline::ArgumentArity arity, cmdline::Place place) {
    auto argument = std::make_shared<Argument>(std::move(name), std::move(description), arity);
    argument->SetPlace(place);
    return argument;
}

}  // namespace

std::shared_ptr<cmdline::Command> Verb::Named(cmdline::SymbolText name, cmdline::SymbolText description,
                                              std::initializer_list<cmdline::SymbolText> aliases) {
    auto command = std::make_shared<cmdline::Command>(std::move(name), std::move(description));
    for (const auto& alias : aliases) command->AddAlias(alias);
    return command;
}

std::shared_ptr<Verb::TextArgument> Verb::Required(cmdline::SymbolText name, cmdline::SymbolText description,
                                                   Place place) {
    return MakeArgument<TextArgument>(std::move(name), std::move(description), cmdline::kExactlyOne, place);
}

std::shared_ptr<Verb::TextArgument> Verb::Optional(cmdline::SymbolText name, cmdline::SymbolText description,
                                                   Place place) {
    return MakeArgument<TextArgument>(std::move(name), std::move(description), cmdline::kZeroOrOne, place);
}

std::shared_ptr<Verb::TextsArgument> Verb::Many(cmdline::SymbolText name, cmdline::SymbolText description,
                                                Place place) {
    return MakeArgument<TextsArgument>(std::move(name), std::move(description), cmdline::kZeroOrMore, place);
}

std::shared_ptr<Verb::TextsOption> Verb::Values(cmdline::SymbolText name, cmdline::SymbolText description,
                                                Place place,
                                                std::initializer_list<cmdline::SymbolText> aliases) {
    auto option =
        MakeOption<std::vector<std::string>>(std::move(name), std::move(description), aliases, place);
    // The arity asks for at least one value, and the next call lets more than one word follow a
    // single flag, so "--set a=1 b=2" can give two values.
    option->SetArity(cmdline::kOneOrMore);
    option->SetManyPerToken(true);
    return option;
}

std::shared_ptr<Verb::TextsOption> Verb::Numbers(cmdline::SymbolText name, cmdline::SymbolText description) {
    return Values(std::move(name), std::move(description), Place::Number);
}

std::shared_ptr<Verb::TextOption> Verb::Text(cmdline::SymbolText name, cmdline::SymbolText description,
                                             std::initializer_list<cmdline::SymbolText> aliases) {
    return MakeOption<std::string>(std::move(name), std::move(description), aliases, Place::Value);
}

std::shared_ptr<Verb::FlagOption> Verb::Flag(cmdline::SymbolText name, cmdline::SymbolText description,
                                             std::initializer_list<cmdline::SymbolText> aliases) {
    // A switch's only words are "true" and "false": it has no place of its own to read others by.
    return MakeOption<bool>(std::move(name), std::move(description), aliases, Place::Undeclared);
}

// Doesn't use MakeOption, because it needs its own parser; it takes no aliases either.
std::shared_ptr<Verb::NumberOption> Verb::Number(cmdline::SymbolText name, cmdline::SymbolText description,
                                                 std::string expected) {
    // The name is copied here, not moved, because the parser below still needs it for its message.
    auto option = std::make_shared<NumberOption>(name, std::move(description));
    // The lambda owns its name and expected text, since it runs after this function has returned.
    // It checks only that the word is a whole number: a maximum mentioned in expected is wording
    // and isn't compared here.
    option->SetParser([name = std::move(name), expected = std::move(expected)](
                          cmdline::OptionResult& result) { return WholeNumber(result, name, expected); });
    option->SetPlace(Place::Number);
    return option;
}

// An empty result means either no word or a malformed one; the error on the result tells them
// apart. For "ten" given to --limit the message reads "'ten' isn't a whole number. Give --limit
// the number of lines to read, at most 5,000."
std::optional<std::int32_t> Verb::WholeNumber(cmdline::SymbolResult& result, std::string_view name,
                                              std::string_view expected) {
    if (result.Tokens().empty()) return std::nullopt;
    // With several words the last one counts and the earlier ones aren't checked. The empty test
    // above is what makes back() valid.
    const std::string& token = result.Tokens().back();
    if (auto number = ReadWholeNumber(token)) return number;
    result.AddError("'" + token + "' isn't a whole number. Give " + std::string(name) + " " +
                    std::string(expected) + ".");
    return std::nullopt;
}

std::optional<std::int32_t> Verb::ReadWholeNumber(std::string_view text) {
    while (!text.empty() && IsNumberBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsNumberBlank(text.back())) text.remove_suffix(1);
    // Blanks are already off both ends, so " 42" arrives here as "42". A failed parse is returned
    // as it is, and WholeNumber turns it into the error.
    return text::ParseInt32(text);
}

}  // namespace duvran::cli
