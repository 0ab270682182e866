// One log line of the hub's log store: read into a `LogEntry`, written as one terminal line with the
// columns a command shows, its level named, and printed in the run's output format.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cli/output/OutputFormat.h"
#include "contracts/json/KeyWithholding.h"
#include "platform/json/Value.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Session;
struct ServerSentEvent;
class LogLines;

struct LogColumns {
    bool Integration = false;
    bool Source = false;  // the route
    bool Agent = false;
    // Agent document id to agent name; ids without a name are shown as they are.
    std::optional<std::map<std::string, std::string, std::less<>>> AgentNames;

    std::optional<std::string> AgentOf(const std::optional<std::string>& id) const;
    bool operator==(const LogColumns&) const = default;
};

struct LogEntry {
    std::optional<Moment> Time;
    std::optional<std::string> Id;
    std::string Level = "-";
    std::optional<std::string> Integration;
    std::optional<std::string> Source;
    std::optional<std::string> Agent;
    std::optional<std::string> Service;
    std::string Message;

    static LogEntry Parse(std::string_view line);
    static LogEntry Unread(std::string_view line);
    // The entry of a line already parsed: `parsed` is its JSON, or a JSON string holding a line that
    // isn't JSON (LogOutput::Node).
    static LogEntry Of(const json::Value& parsed);
    // A string member when not empty; a number or a boolean as written; nothing otherwise.
    static std::optional<std::string> Text(const json::Value& element, std::string_view name);
    // ISO 8601 with fractions beyond seven digits dropped; UTC when the text names no zone.
    static std::optional<Moment> TimeOf(const std::optional<std::string>& text);
    // The clock, the level padded to five, then the shown parts joined by two blanks; terminal-safe.
    std::string Write(const LogColumns& columns, bool late) const;

    bool operator==(const LogEntry&) const = default;
};

struct LogLevels {
    // The upper-case level word of a line: from "severity_number" when it names a level, else from
    // "severity_text".
    static std::string Of(const json::Value& element);
    // The level word made terminal-safe, as a line shows it.
    static std::string Name(const std::optional<std::string>& text);
    // The level word as the writer gave it, upper-cased but not yet made terminal-safe: for a table
    // header, which upper-cases and makes safe itself, so an escape isn't upper-cased with it.
    static std::string Word(const std::optional<std::string>& text);
    // trace 0 .. fatal 5, another word 6, "-" 7.
    static int Order(std::string_view level);
};

struct LogOutput {
    // The text of one line in the output format, line end included. As JSON the line is kept byte
    // for byte, but on a terminal (`terminal`), where it is made terminal-safe: a JSON line is
    // written again with printed JSON's escapes, any other line as terminal-safe text.
    static std::string Format(std::string_view line, OutputFormat format, const LogColumns& columns,
                              bool late, bool terminal = false);
    static std::optional<std::string> IdOf(std::string_view line);
    // The line's JSON, or a JSON string holding a line that isn't JSON.
    static json::Value Node(std::string_view line);
    // The handler of a followed stream: lines whose "_id" is among `printed` are skipped. The lines
    // go on the stream of `lines` when given (a page printed before it), else on one of its own.
    static std::function<void(const ServerSentEvent&)> Tail(Session& session,
                                                            const std::set<std::string>* printed,
                                                            LogColumns columns, LogLines* lines = nullptr);
};

// The lines of one log stream, printed one by one in one output format: a private key in a line is
// withheld (left out of json and yaml, shown as TerminalText::kWithheld in a table), and so is a key
// its writer spread over several lines, in the same member of each, from its begin line through its
// end line or as many lines as the longest key has. A line that holds no begin marker, and follows no
// begun key, is printed as LogOutput::Format prints it, byte for byte as JSON.
class LogLines {
  public:
    LogLines(OutputFormat format, bool terminal);

    // The text to print for the line, line end included; empty when nothing of it is left to print.
    std::string Format(std::string_view line, const LogColumns& columns, bool late);
    // The line read for cells of the caller's own table, its keys shown as the mark.
    LogEntry Entry(std::string_view line);

  private:
    // Whether the line may hold what is withheld: a begin marker, written out or escaped, or any
    // line while a key begun before goes on.
    bool MayHoldKey(std::string_view line) const;

    OutputFormat format_;
    bool terminal_;
    contracts::KeyStream keys_;
};

}  // namespace duvran::cli
