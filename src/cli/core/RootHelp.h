// The help of the program itself: its description, usage, options and every root command under
// fixed headings; for any other command, the standard help with that command's wording of --env.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/cmdline/HelpAction.h"
#include "platform/cmdline/HelpLayout.h"

namespace duvran::cli {

class CommonOptions;

class RootHelp final : public cmdline::Action {
  public:
    struct Heading {
        std::string_view Title;
        std::span<const std::string_view> Commands;

        friend bool operator==(const Heading& a, const Heading& b) {
            return a.Title == b.Title &&
                   std::equal(a.Commands.begin(), a.Commands.end(), b.Commands.begin(), b.Commands.end());
        }
    };
    static std::span<const Heading> Headings();

    explicit RootHelp(CommonOptions& common) : common_(&common) {}

    bool ClearsParseErrors() const override { return true; }
    int Invoke(const cmdline::ParseResult& parse, const cmdline::InvocationSettings& settings) const override;

    // Throws std::logic_error when a heading names a command the root lacks (a fault of the tree).
    static std::string Text(const cmdline::Command& root, int width);
    static cmdline::HelpRow CommandRow(const cmdline::Command& root, std::string_view name);

  private:
    CommonOptions* common_;
    cmdline::HelpAction standard_;
};

}  // namespace duvran::cli
