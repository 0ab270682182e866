// The option objects nearly every command uses, shared by identity across the tree and read back
// by the same objects; the check of --output; the per-command wording of --env.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

class CommonOptions {
  public:
    using Switch = cmdline::Option<bool>;
    using Text = cmdline::Option<std::string>;
    using Texts = cmdline::Option<std::vector<std::string>>;
    using Number = cmdline::Option<std::optional<std::int32_t>>;

    static constexpr std::array<std::string_view, 3> Formats{"table", "json", "yaml"};

    CommonOptions();
    CommonOptions(const CommonOptions&) = delete;
    CommonOptions& operator=(const CommonOptions&) = delete;

    // Recursive: added to the root, valid on every command below it.
    const std::shared_ptr<Text> Context;
    const std::shared_ptr<Text> Server;
    const std::shared_ptr<Text> Project;
    const std::shared_ptr<Text> Env;
    const std::shared_ptr<Text> Output;
    const std::shared_ptr<Switch> NoHeaders;
    const std::shared_ptr<Switch> Quiet;
    const std::shared_ptr<Switch> NoColor;
    // Added by each command that uses them.
    const std::shared_ptr<Text> Reason;
    const std::shared_ptr<Text> Origin;
    const std::shared_ptr<Switch> NoOrigin;
    const std::shared_ptr<Switch> Yes;
    const std::shared_ptr<Switch> DryRun;
    const std::shared_ptr<Texts> File;
    const std::shared_ptr<Texts> Labels;
    const std::shared_ptr<Text> OutDir;

    // The eight recursive options, in the order the root adds them.
    std::vector<std::shared_ptr<cmdline::OptionBase>> Recursive() const;

    // A command whose -o also takes "csv".
    void AcceptCsv(const cmdline::Command& command);
    bool AcceptsCsv(const cmdline::Command& command) const;
    // A command's own wording of --env, shown in its help.
    void DescribeEnv(const cmdline::Command& command, cmdline::SymbolText description);
    // Puts the command's wording of --env (or the common one) on the shared option object.
    void DescribeFlagsOf(const cmdline::Command& command);

    // Each gives the option's value only when the option is on the line; otherwise false, absent
    // or empty. The default of --output is therefore not seen here.
    static bool Read(const cmdline::ParseResult& parse, const Switch& option);
    static std::optional<bool> ReadFlag(const cmdline::ParseResult& parse, const Switch& option);
    static std::optional<std::int32_t> Read(const cmdline::ParseResult& parse, const Number& option);
    static std::optional<std::string> Read(const cmdline::ParseResult& parse, const Text& option);
    // As Read, with an empty value counted as not given.
    static std::optional<std::string> ReadGiven(const cmdline::ParseResult& parse, const Text& option);
    static std::vector<std::string> Read(const cmdline::ParseResult& parse, const Texts& option);
    // An argument's text when it stands on the line; none otherwise, also for an empty default.
    static std::optional<std::string> Read(const cmdline::ParseResult& parse,
                                           const cmdline::Argument<std::string>& argument);

    // Whether the run changes something: the innermost command carries --reason and the action is
    // not the help.
    bool Writes(const cmdline::ParseResult& parse) const;
    // The innermost command result of the parse that holds the given result.
    static const cmdline::CommandResult& Reached(const cmdline::SymbolResult& result);
    // The validator of --output.
    void RefuseWhatIsNoFormat(cmdline::OptionResult& result) const;

  private:
    std::vector<const cmdline::Command*> csv_;
    std::vector<std::pair<const cmdline::Command*, cmdline::SymbolText>> envDescriptions_;
};

}  // namespace duvran::cli
