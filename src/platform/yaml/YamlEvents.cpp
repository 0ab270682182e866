/*
 * Reads UTF-8 text as a series of YAML events from libyaml's parser, one for each successful
 * Next(). The character index in each libyaml mark goes through a cursor that yields line, byte
 * column and byte offset. Event texts are views into the libyaml event, which Impl owns until the
 * following Next() frees it. The first error is turned into a sentence with a position and ends
 * the reading; FirstSyntaxError simply reads until the events stop and returns that error, if
 * there was one.
 */
#include "platform/yaml/YamlEvents.h"

#include <yaml.h>

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace duvran::yaml {
namespace {

// libyaml counts characters from 0 and breaks lines at CR, NEL, LS and PS as well as LF. The
// program works in byte offsets and LF lines, so every mark is converted here, once. Marks arrive
// almost in text order, so a cursor that walks from the previous mark costs a few bytes per event.
class MarkCursor {
public:
    explicit MarkCursor(std::string_view text) : text_(text) {}

    // An index past the end stops at the end of the text. In "é: x", character 1 is byte offset 2
    // and so column 3, because the first letter takes two bytes.
    Mark AtCharacter(std::size_t index) {
        while (chars_ < index && offset_ < text_.size()) Forward();
        while (chars_ > index) Backward();
        return Current();
    }

    // For reader errors, which libyaml places by byte. An offset inside a complete character is
    // overshot by Forward and then brought back to that character's first byte.
    Mark AtByte(std::size_t offset) {
        if (offset > text_.size()) offset = text_.size();
        while (offset_ < offset) Forward();
        while (offset_ > offset) Backward();
        return Current();
    }

private:
    static std::size_t Width(unsigned char lead) {
        if (lead < 0xC0) return 1;  // ASCII, or a stray continuation byte taken alone
        if (lead < 0xE0) return 2;
        if (lead < 0xF0) return 3;
        return 4;
    }

    // Needs offset_ to be before the end of the text; the loops that call it see to that.
    void Forward() {
        auto lead = static_cast<unsigned char>(text_[offset_]);
        if (lead == '\n') {
            ++line_;
            lineStart_ = offset_ + 1;
        }
        std::size_t width = Width(lead);
        // A sequence cut short by the end, or by a byte that starts another character, is one
        // character as far as it goes.
        std::size_t step = 1;
        while (step < width && offset_ + step < text_.size() &&
               (static_cast<unsigned char>(text_[offset_ + step]) & 0xC0) == 0x80)
            ++step;
        offset_ += step;
        ++chars_;
    }

    // Only ever walks back over characters the parser has decoded, so they are valid UTF-8.
    void Backward() {
        if (offset_ == 0) {
            // Lets the loop in AtCharacter end at the start of the text instead of running on.
            chars_ = 0;
            return;
        }
        --offset_;
        // A UTF-8 character has at most three continuation bytes, hence the limit.
        for (int i = 0; i < 3 && offset_ > 0 && (static_cast<unsigned char>(text_[offset_]) & 0xC0) == 0x80; ++i) --offset_;
        --chars_;
        if (text_[offset_] == '\n') {
            --line_;
            // Having stepped back over a line feed, the cursor must look for the start of the line
            // that it ended. In "a\nb\n", going back over the second line feed at offset 3 finds
            // the first at 1, so the line starts at 2.
            const void* found = offset_ == 0 ? nullptr : memrchr(text_.data(), '\n', offset_);
            lineStart_ = found == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) + 1;
        }
    }

    Mark Current() const {
        return Mark{line_, static_cast<std::int32_t>(offset_ - lineStart_ + 1), offset_};
    }

    std::string_view text_;
    // The number of characters before offset_. It, offset_, line_ and lineStart_ describe one
    // place and must change together.
    std::size_t chars_ = 0;
    std::size_t offset_ = 0;
    std::int32_t line_ = 1;
    std::size_t lineStart_ = 0;
};

// A null from libyaml, meaning not written, becomes an empty view.
std::string_view View(const yaml_char_t* text) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// Takes the length because a scalar can hold a NUL, from the escape "\0", where the other overload
// would cut it short.
std::string_view View(const yaml_char_t* text, std::size_t length) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text), length);
}

ScalarStyle StyleOf(yaml_scalar_style_t style) {
    switch (style) {
        case YAML_SINGLE_QUOTED_SCALAR_STYLE: return ScalarStyle::SingleQuoted;
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return ScalarStyle::DoubleQuoted;
        case YAML_LITERAL_SCALAR_STYLE: return ScalarStyle::Literal;
        case YAML_FOLDED_SCALAR_STYLE: return ScalarStyle::Folded;
        default: return ScalarStyle::Plain;
    }
}

// Joins libyaml's two parts: "while parsing a block mapping" and "did not find expected key"
// become "While parsing a block mapping, did not find expected key."
std::string Sentence(const char* context, const char* problem) {
    std::string message;
    if (context != nullptr && *context != '\0') {
        message = context;
        message += ", ";
    }
    message += problem == nullptr ? "the text can't be read" : problem;
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 'a' + 'A');
    if (!message.ends_with('.')) message += '.';
    return message;
}

// Whether nothing but white space and comments follows the offset: what is left open there was
// never closed.
bool OnlyTriviaAfter(std::string_view text, std::size_t offset) {
    // A comment runs to the next CR or LF. An empty rest, or one that ends inside a comment,
    // counts as trivia.
    bool comment = false;
    for (std::size_t i = offset; i < text.size(); ++i) {
        char c = text[i];
        if (comment) {
            if (c == '\n' || c == '\r') comment = false;
            continue;
        }
        if (c == '#') comment = true;
        else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

}  // namespace

struct EventReader::Impl {
    yaml_parser_t parser{};
    yaml_event_t event{};
    // True while event holds memory that must be released, which is from a successful parse until
    // the next move or the destructor.
    bool hasEvent = false;
    // Set at the stream's end or at an error; from then on Next() returns false without calling
    // the parser.
    bool finished = false;
    std::string_view text;
    MarkCursor cursor;
    Event current;
    std::optional<Error> failure;
    Mark lastStart;
    std::vector<bool> openFlow;  // per open collection: written with brackets
    // The number of true entries in openFlow, so the two must change together.
    int flowDepth = 0;

    explicit Impl(std::string_view t) : text(t), cursor(t) {
        if (yaml_parser_initialize(&parser) == 0) throw std::bad_alloc();
        // libyaml reads the caller's text in place, and its parser keeps a pointer to itself, so
        // neither the text nor this Impl may move while reading.
        yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        // Setting the encoding keeps libyaml from guessing it from the first bytes.
        yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
    }

    ~Impl() {
        if (hasEvent) yaml_event_delete(&event);
        yaml_parser_delete(&parser);
    }

    void Fail() {
        // Set before anything can throw, so the parser isn't called again after running out of
        // memory.
        finished = true;
        Error error;
        if (parser.error == YAML_MEMORY_ERROR) throw std::bad_alloc();
        if (parser.error == YAML_READER_ERROR) {
            // A reader error concerns bytes that can't be decoded or aren't allowed, and libyaml
            // gives a byte offset for it rather than a mark.
            error.start = cursor.AtByte(parser.problem_offset);
            error.message = Sentence(nullptr, parser.problem);
        } else {
            bool atKey = parser.error == YAML_SCANNER_ERROR && parser.context != nullptr &&
                         std::strcmp(parser.context, "while scanning a simple key") == 0;
            // For a key without its ':' the scanner has already moved on when it notices, so the
            // context mark, where the key starts, is the useful place.
            error.start = cursor.AtCharacter(atKey ? parser.context_mark.index : parser.problem_mark.index);
            error.message = Sentence(parser.context, parser.problem);
            // libyaml meets the end of the text inside a flow collection as a missing ',' or node.
            if (parser.error == YAML_PARSER_ERROR && flowDepth > 0 && OnlyTriviaAfter(text, error.start.offset)) {
                // Points at the last event read instead of the end of the text: for "a: [1, 2"
                // that is the 2, at column 8.
                error.start = lastStart;
                error.message = std::string(kUnclosedFlowMessage);
            }
        }
        error.end = error.start;
        failure = std::move(error);
    }

    // Sequence and mapping starts carry the same data in libyaml's two union members.
    template <typename Start>
    void StartCollection(EventType type, const Start& start, bool flow) {
        current.type = type;
        current.anchor = View(start.anchor);
        current.tag = View(start.tag);
        current.flow = flow;
        openFlow.push_back(flow);
        flowDepth += flow ? 1 : 0;
    }

    void EndCollection(EventType type) {
        current.type = type;
        // Taking from an empty vector is undefined, so an end without a start leaves the depth
        // alone.
        if (openFlow.empty()) return;
        flowDepth -= openFlow.back() ? 1 : 0;
        openFlow.pop_back();
    }

    bool Next() {
        if (finished) return false;
        if (hasEvent) {
            // Frees the strings that current's views point to. If the parse below fails, current
            // isn't refilled, so its texts must not be read after that.
            yaml_event_delete(&event);
            hasEvent = false;
        }
        if (yaml_parser_parse(&parser, &event) == 0) {
            Fail();
            return false;
        }
        hasEvent = true;
        Event& e = current;
        // Clears the anchor, tag, style and flags of the event before, since each case below sets
        // only the fields it needs.
        e = Event{};
        e.start = cursor.AtCharacter(event.start_mark.index);
        e.end = cursor.AtCharacter(event.end_mark.index);
        lastStart = e.start;
        switch (event.type) {
            case YAML_STREAM_START_EVENT: e.type = EventType::StreamStart; break;
            case YAML_STREAM_END_EVENT:
                e.type = EventType::StreamEnd;
                // This call still returns true, so the caller sees StreamEnd once and gets false
                // from the next call.
                finished = true;
                break;
            case YAML_DOCUMENT_START_EVENT:
                e.type = EventType::DocumentStart;
                e.implicit = event.data.document_start.implicit != 0;
                break;
            case YAML_DOCUMENT_END_EVENT:
                e.type = EventType::DocumentEnd;
                e.implicit = event.data.document_end.implicit != 0;
                break;
            case YAML_ALIAS_EVENT:
                e.type = EventType::Alias;
                e.anchor = View(event.data.alias.anchor);
                break;
            case YAML_SCALAR_EVENT:
                e.type = EventType::Scalar;
                e.anchor = View(event.data.scalar.anchor);
                e.tag = View(event.data.scalar.tag);
                e.value = View(event.data.scalar.value, event.data.scalar.length);
                e.style = StyleOf(event.data.scalar.style);
                break;
            case YAML_SEQUENCE_START_EVENT:
                StartCollection(EventType::SequenceStart, event.data.sequence_start,
                                event.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE);
                break;
            case YAML_SEQUENCE_END_EVENT: EndCollection(EventType::SequenceEnd); break;
            case YAML_MAPPING_START_EVENT:
                StartCollection(EventType::MappingStart, event.data.mapping_start,
                                event.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE);
                break;
            case YAML_MAPPING_END_EVENT: EndCollection(EventType::MappingEnd); break;
            case YAML_NO_EVENT:
                // An empty event ends the reading without setting a failure.
                finished = true;
                return false;
        }
        return true;
    }
};

EventReader::EventReader(std::string_view text) : impl_(std::make_unique<Impl>(text)) {}
EventReader::~EventReader() = default;
EventReader::EventReader(EventReader&&) noexcept = default;
EventReader& EventReader::operator=(EventReader&&) noexcept = default;

bool EventReader::Next() { return impl_->Next(); }
const Event& EventReader::Current() const { return impl_->current; }
const std::optional<Error>& EventReader::Failure() const { return impl_->failure; }
Mark EventReader::LastStart() const { return impl_->lastStart; }

std::optional<Error> FirstSyntaxError(std::string_view text) {
    EventReader reader(text);
    // The events themselves are dropped; reading to the end is needed because libyaml finds an
    // error only when it gets there.
    while (reader.Next()) {
    }
    return reader.Failure();
}

}  // namespace duvran::yaml
