// The YAML event reader: each event of a UTF-8 text with its start and end in that text (1-based
// lines and byte columns, 0-based byte offsets), anchors, tags, scalar styles and flow flags.
// It checks syntax only; the node tree and its limits are in YamlNodes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::yaml {

// A place in the text. Lines are counted at line feeds only; the column counts bytes from the
// start of the line, so a column and an offset always fall between two characters.
struct Mark {
    std::int32_t line = 1;
    std::int32_t column = 1;
    std::size_t offset = 0;

    bool operator==(const Mark&) const = default;
};

enum class EventType {
    StreamStart,
    StreamEnd,
    DocumentStart,
    DocumentEnd,
    MappingStart,
    MappingEnd,
    SequenceStart,
    SequenceEnd,
    Scalar,
    Alias,
};

enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

// One event. The texts are views into the reader and stay valid until its next move.
struct Event {
    EventType type = EventType::StreamStart;
    Mark start;
    Mark end;
    std::string_view anchor;  // the anchor written on a node; for an alias, the name it refers to
    std::string_view tag;     // the node's tag as resolved from its handle ("tag:yaml.org,2002:str", "!x", "!"); empty when none is written
    std::string_view value;   // a scalar's text after unescaping and folding
    ScalarStyle style = ScalarStyle::Plain;
    bool flow = false;      // a mapping or sequence written with brackets
    bool implicit = false;  // a document start without "---" or a document end without "..."
};

// A text that can't be read, or one the loader refuses. The message is a sentence without a
// position: the marks say where.
struct Error {
    Mark start;
    Mark end;
    std::string message;
    bool limit = false;  // refused by the loader (a limit, an alias or a key it does not take) rather than by the syntax

    bool operator==(const Error&) const = default;
};

inline constexpr std::string_view kUnclosedFlowMessage = "A '[' or '{' isn't closed. Close it with ']' or '}'.";

class EventReader {
public:
    // The text must outlive the reader. It is read as UTF-8 whatever it starts with.
    explicit EventReader(std::string_view text);
    ~EventReader();
    EventReader(EventReader&&) noexcept;
    EventReader& operator=(EventReader&&) noexcept;
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    // Moves to the next event. False after the stream's end or at an error (then Failure() says which).
    bool Next();
    const Event& Current() const;
    const std::optional<Error>& Failure() const;
    // Where the last event began (line 1, column 1 before the first), for failures that belong to
    // no position of their own.
    Mark LastStart() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The first syntax error of the text, reading events only (no limits, no node tree).
std::optional<Error> FirstSyntaxError(std::string_view text);

}  // namespace duvran::yaml
