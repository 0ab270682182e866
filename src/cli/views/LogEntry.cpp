/*
 * Turns raw log lines, which may or may not be JSON, into table lines, JSON or YAML. LogLines
 * holds the state: a line that cannot hold a key goes straight to plain printing, any other is
 * parsed, passed through the key stream and then written according to what was withheld. That
 * stream remembers a key begun on earlier lines, so the lines of one stream must go to one
 * LogLines in the order they came. A line that does not parse is kept as its own message rather
 * than dropped.
 */
#include "cli/views/LogEntry.h"

#include <array>
#include <charconv>
#include <memory>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/base/YamlText.h"
#include "cli/client/EventStream.h"
#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "contracts/grammars/LogVocabulary.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

// Asked only after LogQueryLanguage has no severity for the word; each number goes through
// LevelOf, so it must lie on that scale.
constexpr std::array<std::pair<std::string_view, int>, 5> kJavaLevels{{
    {"severe", 17},
    {"config", 5},
    {"fine", 5},
    {"finer", 1},
    {"finest", 1},
}};

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact and no locale
// plays a part.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A log line is UTF-8 text: a malformed byte is read as U+FFFD, so that the line around it still
// reads as the JSON it is. The streams hand on lines decoded so; a line from elsewhere is decoded here.
json::Value ParsedLine(std::string_view line) {
    if (text::IsValidUtf8(line)) return json::Parse(line);
    return json::Parse(text::ToValidUtf8(std::string(line)));
}

// Valid JSON that is not an object, such as 42, gives nothing, just as malformed text does.
std::optional<json::Value> ParsedObject(std::string_view line) {
    try {
        json::Value value = ParsedLine(line);
        if (value.IsObject()) return value;
    } catch (const json::JsonError&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> LogColumns::AgentOf(const std::optional<std::string>& id) const {
    if (!id) return std::nullopt;
    if (AgentNames) {
        const auto found = AgentNames->find(*id);
        if (found != AgentNames->end()) return found->second;
    }
    return id;
}

LogEntry LogEntry::Unread(std::string_view line) {
    LogEntry entry;
    entry.Message = std::string(line);
    return entry;
}

std::optional<std::string> LogEntry::Text(const json::Value& element, std::string_view name) {
    if (!element.IsObject()) return std::nullopt;
    const json::Value* member = element.AsObject().Find(name);
    if (member == nullptr) return std::nullopt;
    if (member->IsString()) {
        const std::string_view text = member->AsString();
        if (text.empty()) return std::nullopt;
        return std::string(text);
    }
    // Taken from the number's text rather than a double, so a long numeric id loses no digits.
    if (member->IsNumber()) return std::string(std::string_view(member->AsNumberText()));
    if (member->IsBool()) return std::string(member->AsBool() ? "true" : "false");
    return std::nullopt;
}

std::optional<Moment> LogEntry::TimeOf(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::string kept = *text;
    const std::size_t point = kept.find('.');
    if (point != std::string::npos) {
        std::size_t end = point + 1;
        while (end < kept.size() && kept[end] >= '0' && kept[end] <= '9') ++end;
        // Keeps the point and seven digits: the nine digits of ".123456789Z" lose two, leaving
        // ".1234567Z" with the zone in place.
        if (end - point - 1 > 7) kept.erase(point + 8, end - point - 8);
    }
    return ParseIsoMoment(kept);
}

LogEntry LogEntry::Parse(std::string_view line) {
    const std::optional<json::Value> parsed = ParsedObject(line);
    if (!parsed) return Unread(line);
    return Of(*parsed);
}

LogEntry LogEntry::Of(const json::Value& parsed) {
    if (parsed.IsString()) return Unread(parsed.AsString());
    if (!parsed.IsObject()) return Unread(Records::Compact(parsed));
    LogEntry entry;
    entry.Service = Text(parsed, "service.name");
    entry.Time = TimeOf(Text(parsed, "_time"));
    entry.Id = Text(parsed, "_id");
    entry.Level = LogLevels::Of(parsed);
    const std::optional<std::string> project = Text(parsed, "duvran.project.name");
    entry.Integration = contracts::LogResource::IntegrationOf(
        entry.Service ? std::optional<std::string_view>(*entry.Service) : std::nullopt,
        project ? std::optional<std::string_view>(*project) : std::nullopt);
    entry.Source = Text(parsed, "camel.routeId");
    entry.Agent = Text(parsed, "duvran.agent.id");
    entry.Message = Text(parsed, "_msg").value_or("");
    return entry;
}

std::string LogEntry::Write(const LogColumns& columns, bool late) const {
    std::string text = Cells::Clock(Time);
    text += ' ';
    text += Level;
    // "INFO" gets one blank here; a word longer than five is left whole and pushes the rest of the
    // line to the right.
    if (Level.size() < 5) text.append(5 - Level.size(), ' ');
    text += ' ';
    bool first = true;
    auto part = [&](std::string_view value) {
        if (!first) text += "  ";
        text += value;
        first = false;
    };
    if (late) part("late");
    if (columns.Integration && Integration && !Integration->empty()) part(*Integration);
    if (columns.Source && Source && !Source->empty()) part(*Source);
    if (columns.Agent) {
        if (auto agent = columns.AgentOf(Agent); agent && !agent->empty()) part(*agent);
    }
    part(Message);
    // Made visible once over the finished line, so names, level and message are all covered,
    // wherever they came from.
    return TerminalText::Visible(std::move(text));
}

std::string LogLevels::Of(const json::Value& element) {
    if (const auto number = LogEntry::Text(element, "severity_number")) {
        // A sign, a point or an exponent, as in "9.0", fails this test, and a number too large for
        // int fails in from_chars; both then fall back to "severity_text", as does a severity
        // without a level.
        const bool digits = !number->empty() && number->find_first_not_of("0123456789") == std::string::npos;
        int severity = 0;
        if (digits) {
            const auto [end, error] =
                std::from_chars(number->data(), number->data() + number->size(), severity);
            if (error == std::errc() && end == number->data() + number->size()) {
                if (const auto level = contracts::LogQueryLanguage::LevelOf(severity)) return Upper(*level);
            }
        }
    }
    return Name(LogEntry::Text(element, "severity_text"));
}

std::string LogLevels::Name(const std::optional<std::string>& text) {
    return TerminalText::Visible(Word(text));
}

std::string LogLevels::Word(const std::optional<std::string>& text) {
    if (!text || text->empty()) return "-";
    std::optional<int> severity = contracts::LogQueryLanguage::SeverityOf(*text);
    if (!severity) {
        for (const auto& [word, number] : kJavaLevels) {
            if (SameWord(word, *text)) severity = number;
        }
    }
    if (severity) {
        if (const auto level = contracts::LogQueryLanguage::LevelOf(*severity)) return Upper(*level);
    }
    return Upper(*text);
}

// The position in LevelNames is the rank, so reordering that list changes it, and 6 ranks after
// the named levels only while the list has no more than six names.
int LogLevels::Order(std::string_view level) {
    if (level == "-") return 7;
    const auto& names = contracts::LogQueryLanguage::LevelNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameWord(names[i], level)) return static_cast<int>(i);
    }
    return 6;
}

// Malformed JSON does not fail here: the line becomes a string value, which LogEntry::Of turns
// back into the message, so later steps can work on a node in both cases.
json::Value LogOutput::Node(std::string_view line) {
    try {
        return ParsedLine(line);
    } catch (const json::JsonError&) {
        return json::Value::String(text::ToValidUtf8(std::string(line)));
    }
}

std::optional<std::string> LogOutput::IdOf(std::string_view line) {
    const std::optional<json::Value> parsed = ParsedObject(line);
    if (!parsed) return std::nullopt;
    return LogEntry::Text(*parsed, "_id");
}

std::string LogOutput::Format(std::string_view line, OutputFormat format, const LogColumns& columns,
                              bool late, bool terminal) {
    // Each call starts with a fresh LogLines, so a key spread over several lines is not followed
    // from one call to the next; a stream needs one LogLines throughout.
    return LogLines(format, terminal).Format(line, columns, late);
}

std::function<void(const ServerSentEvent&)> LogOutput::Tail(Session& session,
                                                            const std::set<std::string>* printed,
                                                            LogColumns columns, LogLines* lines) {
    std::shared_ptr<LogLines> own;
    if (lines == nullptr) {
        own = std::make_shared<LogLines>(session.Invocation.Format, session.Shell.OutputIsTerminal);
        lines = own.get();
    }
    // The handler holds session by reference and printed and lines as plain pointers, so those
    // must outlive it; own is captured to keep a LogLines made here alive. It is a shared_ptr
    // because std::function needs a copyable callable.
    return [&session, printed, columns = std::move(columns), lines, own](const ServerSentEvent& event) {
        const std::string& line = event.Data;
        if (printed != nullptr && !printed->empty()) {
            const auto id = IdOf(line);
            // A line skipped here does not reach lines and so leaves its key state alone; when a
            // page's LogLines is passed in, that line was already fed to it while the page was
            // printed.
            if (id && printed->contains(*id)) return;
        }
        const std::string text = lines->Format(line, columns, event.Type == "late");
        if (!text.empty()) session.Shell.Out.Write(text);
    };
}

namespace {

// A line as it is printed when nothing of it is withheld.
std::string PlainLine(std::string_view line, OutputFormat format, const LogColumns& columns, bool late,
                  bool terminal) {
    switch (format) {
        case OutputFormat::Json:
            if (terminal && TerminalText::NeedsWritingOut(line)) {
                if (const auto parsed = ParsedObject(line)) return Records::Compact(*parsed) + "\n";
                return TerminalText::Visible(line) + "\n";
            }
            return std::string(line) + "\n";
        case OutputFormat::Yaml:
            // Each line is written as a list of one, so the pieces printed one after another read
            // as a single YAML list.
            return YamlText::Write(json::Value(json::Value::Array{LogOutput::Node(line)}));
        default:
            return LogEntry::Parse(line).Write(columns, late) + "\n";
    }
}

}  // namespace

LogLines::LogLines(OutputFormat format, bool terminal)
    : format_(format), terminal_(terminal), keys_(Records::Withholding(format)) {}

// An open key makes every line suspect, since its middle lines carry no begin marker of their own.
bool LogLines::MayHoldKey(std::string_view line) const {
    return keys_.Open() || Records::MayHoldKey(line);
}

std::string LogLines::Format(std::string_view line, const LogColumns& columns, bool late) {
    if (!MayHoldKey(line)) return PlainLine(line, format_, columns, late, terminal_);
    json::Value node = LogOutput::Node(line);
    // May change node and moves the key state on, so it runs once per line and before anything is
    // printed from node.
    const contracts::Withheld withheld = keys_.Next(node);
    // Empty text tells the caller to print nothing, not even a line end.
    if (withheld == contracts::Withheld::Whole) return {};
    // A line that keeps all it holds prints as PlainLine prints it, without a second read: as JSON,
    // byte for byte as it came; in the table, as its own text where it is no JSON object.
    const bool kept = withheld == contracts::Withheld::Nothing;
    switch (format_) {
        case OutputFormat::Json:
            if (kept) return PlainLine(line, format_, columns, late, terminal_);
            return Records::Compact(node) + "\n";
        case OutputFormat::Yaml:
            return YamlText::Write(json::Value(json::Value::Array{std::move(node)}));
        default:
            if (kept && !node.IsObject()) return LogEntry::Unread(line).Write(columns, late) + "\n";
            return LogEntry::Of(node).Write(columns, late) + "\n";
    }
}

// Shares the key state with Format, so a line goes through one of the two, once. The result of
// Next is not looked at: a line withheld whole would still give an entry here, where Format gives
// empty text.
LogEntry LogLines::Entry(std::string_view line) {
    if (!MayHoldKey(line)) return LogEntry::Parse(line);
    json::Value node = LogOutput::Node(line);
    keys_.Next(node);
    return LogEntry::Of(node);
}

}  // namespace duvran::cli
