/*
 * Turns the events of a YAML text into trees of collector nodes, with the text they were cut from.
 * A stack of open collections tells where the next node lies, and nodes are built for the
 * collector part alone; the rest just moves the stack along. A finished child is attached to the
 * collection on top of the stack, and when the root itself is finished its configuration is made.
 * The end of the document then stores that configuration, so the start, content and end of a
 * document must arrive in that order.
 */
#include "contracts/collector/CollectorReader.h"

#include <algorithm>

#include "platform/yaml/YamlNodes.h"

namespace duvran::contracts {

// Inside is inherited by the whole subtree, keys included. For spec: {collector: {...}}, the top
// mapping holding key "spec" puts its value under spec, and that mapping holding key "collector"
// puts its value inside.
int CollectorPlaceFrame::Next() const {
    if (place == kInside) return kInside;
    if (!isMapping || awaitingKey) return kElsewhere;
    if (place == kTop && key == "spec") return kUnderSpec;
    if (place == kUnderSpec && key == "collector") return kInside;
    return kElsewhere;
}

// Keys and values alternate in a mapping, so one flag is enough to tell them apart. A key without
// text leaves key empty, which matches neither "spec" nor "collector".
void CollectorPlaceFrame::Complete(std::optional<std::string_view> value) {
    if (!isMapping) return;
    if (awaitingKey) {
        key = value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
        awaitingKey = false;
    } else {
        key.reset();
        awaitingKey = true;
    }
}

namespace {

// Read converts the parser's style with a plain cast, so the two enums must keep the same numbers.
static_assert(static_cast<int>(yaml::ScalarStyle::Plain) == static_cast<int>(CollectorScalarStyle::Plain) &&
              static_cast<int>(yaml::ScalarStyle::SingleQuoted) == static_cast<int>(CollectorScalarStyle::SingleQuoted) &&
              static_cast<int>(yaml::ScalarStyle::DoubleQuoted) == static_cast<int>(CollectorScalarStyle::DoubleQuoted) &&
              static_cast<int>(yaml::ScalarStyle::Literal) == static_cast<int>(CollectorScalarStyle::Literal) &&
              static_cast<int>(yaml::ScalarStyle::Folded) == static_cast<int>(CollectorScalarStyle::Folded));

std::string_view TrimEndBlanks(std::string_view line) {
    std::size_t end = line.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

std::int32_t Length(std::string_view line) { return static_cast<std::int32_t>(line.size()); }

}  // namespace

// Splits the text into lines on first use. BlockEnd and Cut are the callers, so a text without a
// collector is not split.
const TextLines& CollectorReader::Lines() {
    if (!lines_) lines_.emplace(text_);
    return *lines_;
}

int CollectorReader::Next() const {
    if (frames_.empty()) return wholeText_ ? kInside : kTop;
    return frames_.back().Next();
}

// The nodes get a new container instead of being cleared, because configurations of earlier
// documents still share the old one. Anchors do not carry over, and resetting current_ makes a
// document without a collector end with a null entry.
void CollectorReader::StartDocument() {
    frames_.clear();
    anchors_.clear();
    nodes_ = std::make_shared<CollectorNodes>();
    root_ = nullptr;
    current_.reset();
    lastEnd_ = Position{};
}

// Nodes point at each other, which works because a deque's emplace_back leaves the addresses of
// existing elements unchanged. The end equals the start until the caller sets it.
CollectorNode* CollectorReader::Make(CollectorNodeKind kind, Position start, std::optional<std::string_view> anchor) {
    if (!nodes_) nodes_ = std::make_shared<CollectorNodes>();
    CollectorNode& node = nodes_->emplace_back();
    node.kind = kind;
    node.start = start;
    node.end = start;
    if (anchor) node.anchor = std::string(*anchor);
    return &node;
}

// A null node is stored too: an anchor defined again outside the collector hides the earlier one
// inside, so a later alias to it gets no target.
void CollectorReader::Register(std::optional<std::string_view> anchor, CollectorNode* node) {
    if (anchor) anchors_[std::string(*anchor)] = node;
}

// A node whose parent collection is inside belongs to a tree already begun; otherwise it is the
// root of a new one.
void CollectorReader::Begin(CollectorNode* node) {
    if (!frames_.empty() && frames_.back().place == kInside) return;
    root_ = node;
}

void CollectorReader::StartCollection(Position start, std::optional<std::string_view> anchor, bool mapping, bool flow) {
    // The place has to be taken before the new frame is pushed, since Next looks at the frame on
    // top, which here is still the parent.
    int place = Next();
    CollectorNode* node = nullptr;
    if (place == kInside) {
        node = Make(mapping ? CollectorNodeKind::Mapping : CollectorNodeKind::Sequence, start, anchor);
        Begin(node);
    }
    Register(anchor, node);
    // A frame is pushed outside the collector as well, with no node, so that keys and nesting stay
    // in step with the events.
    Frame frame;
    frame.place = place;
    frame.isMapping = mapping;
    frame.isFlow = flow;
    frame.node = node;
    frames_.push_back(std::move(frame));
}

void CollectorReader::Scalar(Position start, Position end, std::string_view value, CollectorScalarStyle style,
                             std::optional<std::string_view> anchor) {
    CollectorNode* node = nullptr;
    if (Next() == kInside) {
        node = Make(CollectorNodeKind::Scalar, start, anchor);
        node->style = style;
        node->value = std::string(value);
        bool block = style == CollectorScalarStyle::Literal || style == CollectorScalarStyle::Folded;
        // The parser's end for a literal or folded scalar can lie past its last line of content,
        // so it is worked out from the lines.
        node->end = block ? BlockEnd(start, end) : end;
        Begin(node);
        lastEnd_ = node->end;
    }
    Register(anchor, node);
    Complete(node, value);
}

void CollectorReader::Alias(Position start, Position end, std::string_view name) {
    CollectorNode* node = nullptr;
    if (Next() == kInside) {
        node = Make(CollectorNodeKind::Alias, start, std::nullopt);
        node->end = end;
        node->alias = std::string(name);
        auto found = anchors_.find(node->alias);
        node->target = found == anchors_.end() ? nullptr : found->second;
        Begin(node);
        lastEnd_ = end;
    }
    // An alias gives no key text, so an alias used as a key can't lead to spec or collector.
    Complete(node, std::nullopt);
}

void CollectorReader::EndCollection(Position endEventStart) {
    if (frames_.empty()) return;
    Frame frame = std::move(frames_.back());
    // The frame is popped first so that Complete below sees the parent on top and attaches this
    // collection to it.
    frames_.pop_back();
    if (frame.node != nullptr) {
        // A block collection's own end lies at the next, less indented line; its last child's end is where it stops.
        frame.node->end = frame.isFlow ? Position{endEventStart.line, endEventStart.column + 1} : lastEnd_;
        // Hands the end on to an enclosing block collection, which may close right after this one.
        lastEnd_ = frame.node->end;
    }
    Complete(frame.node, std::nullopt);
}

// Files a finished node with the collection on top of the stack: as the pending key, as the value
// that completes a pair, or as a sequence item. Null nodes come from outside the collector and are
// not attached, but they still switch the parent between key and value.
void CollectorReader::Complete(CollectorNode* node, std::optional<std::string_view> value) {
    if (!frames_.empty()) {
        Frame& frame = frames_.back();
        if (frame.isMapping && frame.awaitingKey) {
            frame.keyNode = node;
        } else if (frame.isMapping) {
            if (frame.node != nullptr && frame.keyNode != nullptr && node != nullptr)
                frame.node->pairs.push_back(CollectorPair{frame.keyNode, node});
            frame.keyNode = nullptr;
        } else if (node != nullptr && frame.node != nullptr) {
            frame.node->items.push_back(node);
        }
        // Has to follow the branches above, which read awaitingKey before this call flips it.
        frame.CollectorPlaceFrame::Complete(value);
    }
    // A scalar or alias root gets here at once, a collection root at its end event, when its
    // children are all attached. Whole-text mode keeps positions as read; Cut moves them to the
    // cut text.
    if (node != nullptr && node == root_) {
        if (wholeText_) {
            auto configuration = std::make_shared<CollectorConfiguration>();
            configuration->text = std::string(text_);
            configuration->root = node;
            configuration->firstLine = 1;
            configuration->nodes = nodes_;
            current_ = std::move(configuration);
        } else {
            current_ = Cut(node);
        }
    }
}

void CollectorReader::EndDocument() {
    // A null first entry counts as well, so in whole-text mode later documents add nothing.
    if (wholeText_ && !configurations_.empty()) return;
    configurations_.push_back(current_);
}

Position CollectorReader::BlockEnd(Position start, Position end) {
    const TextLines& lines = Lines();
    std::string_view first = lines.Line(std::clamp(start.line, 1, lines.LineCount()));
    std::size_t from = std::min(static_cast<std::size_t>(std::max(start.column - 1, 0)), first.size());
    std::size_t indicator = first.find_first_of("|>", from);
    if (indicator != std::string_view::npos) {
        std::size_t headerEnd = first.find_first_of(" \t#", indicator + 1);
        std::string_view header = first.substr(indicator, headerEnd == std::string_view::npos ? std::string_view::npos : headerEnd - indicator);
        // With the "+" indicator, as in "|+", trailing blank lines are part of the value, so the
        // parser's end stands.
        if (header.find('+') != std::string_view::npos) return end;
    }
    // An end in column 1 takes in nothing of its line, so the search begins one line earlier.
    std::int32_t g = std::min(end.line - (end.column == 1 ? 1 : 0), lines.LineCount());
    while (g > start.line && TextLines::IsBlank(lines.Line(g))) --g;
    g = std::max(g, 1);
    return Position{g, Length(lines.Line(g)) + 1};
}

// Cuts the collector's lines out of the document and shifts its nodes to match. a and b are the
// line and column where the cut starts, c and d where it ends.
std::shared_ptr<const CollectorConfiguration> CollectorReader::Cut(CollectorNode* root) {
    const TextLines& lines = Lines();
    std::int32_t count = lines.LineCount();
    std::int32_t a = std::clamp(root->start.line, 1, count), b = root->start.column;
    std::int32_t c = std::clamp(root->end.line, 1, count), d = root->end.column;

    // A comment after the collector's last value on its line belongs to it.
    std::string_view last = lines.Line(c);
    std::string_view rest = last.substr(std::min(static_cast<std::size_t>(std::max(d - 1, 0)), last.size()));
    std::size_t content = rest.find_first_not_of(" \t");
    // The larger value is kept because a block scalar's end may already include trailing blanks
    // that the trimmed length leaves out. Other content after the value, such as the rest of a
    // flow mapping, leaves d alone.
    if (content == std::string_view::npos || rest[content] == '#') d = std::max(d, Length(TrimEndBlanks(last)) + 1);

    std::string_view firstLine = lines.Line(a);
    if (TextLines::IsBlank(firstLine.substr(0, std::min(static_cast<std::size_t>(std::max(b - 1, 0)), firstLine.size())))) {
        // Comment lines right above and below, indented at least as far as the first node, belong to it too.
        std::int32_t top = 0, bottom = 0;
        // Blank lines are passed over without moving top, so they are taken in between comments
        // but not at the outer edge. This loop and the next both measure against the first node's
        // column, so b may change only after them.
        for (std::int32_t n = a - 1; n >= 1; --n) {
            if (TextLines::IsBlank(lines.Line(n))) continue;
            if (!lines.IsCommentFrom(n, b)) break;
            top = n;
        }
        for (std::int32_t n = c + 1; n <= count; ++n) {
            if (TextLines::IsBlank(lines.Line(n))) continue;
            if (!lines.IsCommentFrom(n, b)) break;
            bottom = n;
        }
        if (top != 0) {
            a = top;
            b = static_cast<std::int32_t>(TextLines::Indentation(lines.Line(top))) + 1;
        }
        if (bottom != 0) {
            c = bottom;
            d = Length(TrimEndBlanks(lines.Line(bottom))) + 1;
        }
    }

    TextPiece piece = CollectorText::Piece(lines, Position{a, b}, Position{c, d});
    auto within = [&](Position p) {
        if (p.line == a && piece.isInline) return Position{1, p.column - b + 1};
        std::int32_t indentation = p.line >= 1 && p.line <= count ? static_cast<std::int32_t>(TextLines::Indentation(lines.Line(p.line))) : 0;
        std::int32_t k = std::min(indentation, p.column - 1);
        return Position{p.line - a + 1, p.column - std::min(k, static_cast<std::int32_t>(piece.dedent))};
    };
    // Aliases are not followed, so every node is rebased once.
    std::vector<CollectorNode*> pending{root};
    while (!pending.empty()) {
        CollectorNode* node = pending.back();
        pending.pop_back();
        node->start = within(node->start);
        node->end = within(node->end);
        for (const CollectorPair& pair : node->pairs) {
            // Make created these nodes as non-const, so the cast is allowed; the pointers are
            // const just for readers of the tree.
            pending.push_back(const_cast<CollectorNode*>(pair.key));
            pending.push_back(const_cast<CollectorNode*>(pair.value));
        }
        for (const CollectorNode* item : node->items) pending.push_back(const_cast<CollectorNode*>(item));
    }

    auto configuration = std::make_shared<CollectorConfiguration>();
    configuration->text = std::move(piece.text);
    configuration->root = root;
    configuration->firstLine = a;
    configuration->nodes = nodes_;
    return configuration;
}

std::optional<yaml::Error> CollectorReader::Read() {
    // This first pass applies the limits and refuses a bad text before a handler runs; the events
    // come from a second pass over the same text.
    yaml::LoadResult loaded = yaml::Load(text_, yaml::LoadLimits::ForFiles());
    if (!loaded.Ok()) return loaded.error;
    yaml::EventReader reader(text_);
    auto at = [](const yaml::Mark& mark) { return Position{mark.line, mark.column}; };
    auto anchorOf = [](std::string_view anchor) {
        // An absent anchor arrives as empty text and must become nullopt, or Register would file
        // the node under an empty name.
        return anchor.empty() ? std::nullopt : std::optional<std::string_view>(anchor);
    };
    while (reader.Next()) {
        const yaml::Event& e = reader.Current();
        switch (e.type) {
            case yaml::EventType::StreamStart:
            case yaml::EventType::StreamEnd: break;
            case yaml::EventType::DocumentStart: StartDocument(); break;
            case yaml::EventType::DocumentEnd: EndDocument(); break;
            case yaml::EventType::MappingStart:
            case yaml::EventType::SequenceStart:
                StartCollection(at(e.start), anchorOf(e.anchor), e.type == yaml::EventType::MappingStart, e.flow);
                break;
            case yaml::EventType::MappingEnd:
            case yaml::EventType::SequenceEnd: EndCollection(at(e.start)); break;
            case yaml::EventType::Scalar:
                Scalar(at(e.start), at(e.end), e.value, static_cast<CollectorScalarStyle>(e.style), anchorOf(e.anchor));
                break;
            case yaml::EventType::Alias: Alias(at(e.start), at(e.end), e.anchor); break;
        }
    }
    return reader.Failure();
}

}  // namespace duvran::contracts
