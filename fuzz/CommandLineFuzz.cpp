// libFuzzer target for the command-line parser over the program's real command tree: the input is
// a command line (words separated by NUL bytes). Every line parses; a line the run would refuse is
// refused with a printed usage error of exit code 2, before any action runs; a line it would run is
// typed again (Paging::Again) so that a POSIX shell reads it back as words, each quoted where it
// must be, which the parser reads as the same tokens. (A word "--name=value" comes back as two words,
// unless its value would be read otherwise on its own, as "-x.yaml" would where a file is taken: that
// is how the line is typed again.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/Shell.h"
#include "cli/base/UsageRefusal.h"
#include "cli/core/Client.h"
#include "cli/core/CommandTree.h"
#include "cli/output/Paging.h"
#include "platform/cmdline/Parser.h"

using namespace duvran;
using namespace duvran::cli;

namespace {

// Output goes nowhere: only what the run does with it counts.
class Discard final : public console::TextWriter {
  public:
    void Write(std::string_view) override {}
};

Shell& TheShell() {
    static Shell shell = [] {
        ShellParts parts;
        parts.Out = std::make_unique<Discard>();
        parts.Error = std::make_unique<Discard>();
        parts.In = std::make_unique<console::StringReader>("");
        parts.ConfigDirectory = "/nonexistent/duvran";
        parts.CurrentDirectory = "/";
        return Shell(std::move(parts));
    }();
    return shell;
}

std::vector<std::string> Words(std::string_view input) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= input.size() && !input.empty()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        words.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The words of a line Paging::Again typed, read as a POSIX shell reads them: "duvran" first, then
// words one blank apart, each made of bare characters, '...' (taken as it stands), "..." (which
// must hold nothing a shell still expands there) and \' (a quote between two single-quoted parts).
std::vector<std::string> Untyped(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::string word;
        while (at < line.size() && line[at] != ' ') {
            const char c = line[at++];
            if (c == '\'') {
                const std::size_t end = line.find('\'', at);
                if (end == std::string_view::npos) std::abort();  // a quote never closed
                word.append(line.substr(at, end - at));
                at = end + 1;
            } else if (c == '"') {
                const std::size_t end = line.find('"', at);
                if (end == std::string_view::npos) std::abort();
                const std::string_view inside = line.substr(at, end - at);
                if (inside.find_first_of("$`\\!") != std::string_view::npos) std::abort();
                word.append(inside);
                at = end + 1;
            } else if (c == '\\') {
                if (at >= line.size() || line[at] != '\'') std::abort();  // only \' is written
                word.push_back(line[at++]);
            } else {
                word.push_back(c);
            }
        }
        words.push_back(std::move(word));
        if (at < line.size()) {
            ++at;
            if (at >= line.size() || line[at] == ' ') std::abort();  // words stand one blank apart
        }
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static BuiltTree tree = CommandTree::Build(TheShell());
    Shell& shell = TheShell();
    const std::vector<std::string> words = Words(std::string_view(reinterpret_cast<const char*>(data), size));
    const cmdline::ParseResult parse = cmdline::Parser::Parse(*tree.Root, words);
    UsageRefusal::Help(parse);
    if (!parse.Errors().empty() || parse.GetAction() == nullptr) {
        if (Client::RunCommand(parse, *tree.Options, shell) != ExitCodes::kUsage) std::abort();
        return 0;
    }
    std::vector<std::string> again = Untyped(Paging::Again(parse));
    if (again.empty() || again.front() != "duvran") std::abort();
    again.erase(again.begin());
    const cmdline::ParseResult read = cmdline::Parser::Parse(*tree.Root, again);
    const auto& typed = parse.Tokens();
    const auto& back = read.Tokens();
    if (back.size() != typed.size()) std::abort();
    for (std::size_t index = 0; index < typed.size(); ++index) {
        if (back[index].Text != typed[index].Text || back[index].Kind != typed[index].Kind) std::abort();
    }
    return 0;
}
