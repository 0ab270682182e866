/*
 * Builds the node tree of each YAML document from the reader's events and answers lookups on the
 * finished tree. The loader keeps open collections on a stack of frames and their children on one
 * shared pending stack; when a collection ends, its children move as one run into the document's
 * child list, so a node needs just a start and a count. Node texts are copied into the document's
 * arena, which lets the anchors and key sets hold views of them. Limits are checked as the events
 * arrive, and the first error discards all documents.
 */
#include "platform/yaml/YamlNodes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace duvran::yaml {

// Copies the text into the open block while it fits. With 1000 bytes left, a text of 2000 opens a
// new block of 16384 and gives up the 1000, while one of 5000, being over a quarter block, gets a
// block of exactly its size and leaves the 1000 in use.
std::string_view TextArena::Keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > left_) {
        std::size_t size = text.size() > kBlock / 4 ? text.size() : kBlock;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        char* block = blocks_.back().get();
        if (size != kBlock) {
            // A large text gets a block of its own; the current block stays open for small ones.
            std::memcpy(block, text.data(), text.size());
            return {block, text.size()};
        }
        next_ = block;
        left_ = size;
    }
    std::memcpy(next_, text.data(), text.size());
    std::string_view kept(next_, text.size());
    next_ += text.size();
    left_ -= text.size();
    return kept;
}

// An alias isn't followed here: its id gives an empty span, as a mapping's does, so pass the id
// through Followed first.
std::span<const NodeId> Document::Items(NodeId sequence) const {
    const Node& node = nodes_[sequence];
    if (node.kind != NodeKind::Sequence) return {};
    return std::span<const NodeId>(children_).subspan(node.first, node.count);
}

// Checks neither kind nor index: the node must be a mapping and the index below PairCount. With
// first at 10, pair 2 has its key at 14 and its value at 15.
Pair Document::PairAt(NodeId mapping, std::size_t index) const {
    const Node& node = nodes_[mapping];
    return Pair{children_[node.first + 2 * index], children_[node.first + 2 * index + 1]};
}

// Keys are compared after following aliases, but the value's id is returned as it stands, so it
// may be an alias that the caller still has to follow.
NodeId Document::Member(NodeId mapping, std::string_view key) const {
    const Node& node = nodes_[mapping];
    if (node.kind != NodeKind::Mapping) return kNoNode;
    for (std::uint32_t i = 0; i + 1 < node.count; i += 2) {
        const Node& k = nodes_[Followed(children_[node.first + i])];
        if (k.kind == NodeKind::Scalar && k.value == key) return children_[node.first + i + 1];
    }
    return kNoNode;
}

std::string AliasesRepeatTooMuch(std::int64_t maxValues) {
    return "Aliases repeat more than " + std::to_string(maxValues) + " values. Write the values out where they're used.";
}

namespace {

std::string DuplicateKey(std::string_view key) {
    return "The key '" + std::string(key) + "' is written twice in one mapping. Write each key once.";
}

std::string UndefinedAlias(std::string_view name) {
    return "The alias *" + std::string(name) + " refers to no anchor before it. Define &" + std::string(name) +
           " first, or write the value out where it's used.";
}

struct Anchor {
    NodeId node;
    std::int64_t span;  // the values the anchored node stands for, itself included
};

}  // namespace

class Loader {
public:
    Loader(std::string_view text, const LoadLimits& limits) : text_(text), reader_(text), limits_(limits) {}

    LoadResult Run() {
        LoadResult result;
        std::uint32_t events = 0;
        while (reader_.Next()) {
            const Event& e = reader_.Current();
            // The stop is looked at on events 4096, 8192 and so on, before the event is taken.
            std::optional<Error> error =
                ++events % kEventsBetweenStopChecks == 0 && limits_.stop.stop_requested()
                    ? Limit(e.start, "stopped")
                    : Take(e, result.documents);
            if (error) {
                result.documents.clear();
                result.error = std::move(error);
                return result;
            }
        }
        if (reader_.Failure()) {
            result.documents.clear();
            result.error = reader_.Failure();
        }
        return result;
    }

private:
    using KeySet = std::unordered_set<std::string_view>;

    struct Frame {
        NodeId node;
        std::size_t childStart;  // where its children begin on the pending stack
        std::int64_t valuesAtStart;
        std::unique_ptr<KeySet> keys;  // made once a mapping has many keys; its merge key apart
        bool merged = false;           // whether the keys held a merge key
    };

    static constexpr std::size_t kLinearKeys = 16;
    // Events read between two looks at the caller's stop.
    static constexpr std::uint32_t kEventsBetweenStopChecks = 4096;

    std::optional<Error> Limit(Mark at, std::string message) const {
        return Error{at, at, std::move(message), true};
    }

    // An id is an index, so it holds while the node list grows; a reference to a node doesn't
    // outlast the next Add.
    NodeId Add(Node&& node) {
        auto id = static_cast<NodeId>(doc_->nodes_.size());
        doc_->nodes_.push_back(std::move(node));
        return id;
    }

    // Whether the node about to be added to the innermost collection is a mapping key.
    bool NextIsKey() const {
        if (frames_.empty()) return false;
        const Frame& frame = frames_.back();
        // Keys and values alternate, so an even number of children means a key comes next: after
        // "a: 1" there are 2. Ask before Place, which adds the node and turns the answer around.
        return doc_->nodes_[frame.node].kind == NodeKind::Mapping && (pending_.size() - frame.childStart) % 2 == 0;
    }

    // The id is pushed before the duplicate check, which counts on the new key being the last
    // pending entry.
    std::optional<Error> Place(NodeId id, bool isKey) {
        if (frames_.empty()) {
            if (doc_->root_ == kNoNode) doc_->root_ = id;
            return std::nullopt;
        }
        pending_.push_back(id);
        if (isKey && limits_.refuseDuplicateKeys) return CheckDuplicate(id);
        return std::nullopt;
    }

    // A plain "<<" is the merge key, which no quoted "<<" repeats: keys are the same when their texts
    // are and both or neither are merge keys.
    static bool IsMergeKey(const Node& key) { return key.IsPlain() && key.value == "<<"; }

    // Compares the new key with the earlier ones of the innermost mapping. Up to 16 keys are
    // compared one by one; after that the earlier ones go into a hash set, so the work doesn't
    // grow with the square of the key count.
    std::optional<Error> CheckDuplicate(NodeId key) {
        const Node& keyNode = doc_->nodes_[doc_->Followed(key)];
        if (keyNode.kind != NodeKind::Scalar) return std::nullopt;
        Frame& frame = frames_.back();
        std::string_view text = keyNode.value;
        const bool merge = IsMergeKey(keyNode);
        // The new key is pending but its value isn't, so the sum rounds up: at the 17th key 33
        // entries are pending, and (33 + 1) / 2 is 17.
        std::size_t keys = (pending_.size() - frame.childStart + 1) / 2;
        if (!frame.keys && keys <= kLinearKeys) {
            // Stops short of the last entry, which is the new key itself.
            for (std::size_t i = frame.childStart; i + 1 < pending_.size(); i += 2) {
                const Node& other = doc_->nodes_[doc_->Followed(pending_[i])];
                if (other.kind == NodeKind::Scalar && other.value == text && IsMergeKey(other) == merge)
                    return Limit(doc_->nodes_[key].start, DuplicateKey(text));
            }
            return std::nullopt;
        }
        if (!frame.keys) {
            frame.keys = std::make_unique<KeySet>(kLinearKeys * 4);
            for (std::size_t i = frame.childStart; i + 1 < pending_.size(); i += 2) {
                const Node& other = doc_->nodes_[doc_->Followed(pending_[i])];
                if (other.kind != NodeKind::Scalar) continue;
                if (IsMergeKey(other)) {
                    frame.merged = true;
                } else {
                    frame.keys->insert(other.value);
                }
            }
        }
        // The exchange tells whether a merge key came before and records this one in the same
        // step, as the insert does for other keys.
        const bool repeated = merge ? std::exchange(frame.merged, true) : !frame.keys->insert(text).second;
        if (repeated) return Limit(doc_->nodes_[key].start, DuplicateKey(text));
        return std::nullopt;
    }

    void StartDocument(const Event& e, std::vector<Document>& documents) {
        documents.emplace_back();
        // Adding a document may move the earlier ones in the vector, so the pointer is taken anew
        // each time.
        doc_ = &documents.back();
        // Resource texts run to about one node per 16 bytes; guessing once saves most regrowth.
        if (documents.size() == 1) doc_->nodes_.reserve(std::min<std::size_t>(text_.size() / 16 + 16, 1u << 16));
        doc_->start_ = e.start;
        doc_->explicitStart_ = !e.implicit;
        frames_.clear();
        pending_.clear();
        anchors_.clear();
        values_ = 0;
        repeated_ = 0;
        firstAlias_.reset();
        if (limits_.aliasGate != nullptr) limits_.aliasGate->StartDocument();
    }

    std::optional<Error> EndDocument(const Event& e) {
        doc_->end_ = e.end;
        doc_->explicitEnd_ = !e.implicit;
        // The gate is asked once more when it has seen the whole document; a refusal is reported
        // at the first alias it had accepted.
        if (firstAlias_ && limits_.aliasGate != nullptr && !limits_.aliasGate->DocumentAcceptsAliases())
            return Limit(*firstAlias_, std::string(kAliasRefusedMessage));
        return std::nullopt;
    }

    std::optional<Error> StartCollection(const Event& e) {
        bool mapping = e.type == EventType::MappingStart;
        // With a limit of 64 the 65th nested collection is refused, since 64 frames are open by
        // then. A negative limit counts as 0 and refuses every collection.
        if (frames_.size() >= static_cast<std::size_t>(limits_.maxDepth < 0 ? 0 : limits_.maxDepth))
            return Limit(e.start, std::string(limits_.depthMessage));
        bool isKey = NextIsKey();
        if (isKey && limits_.refuseNonScalarKeys) return Limit(e.start, std::string(kNonScalarKeyMessage));
        if (limits_.aliasGate != nullptr) limits_.aliasGate->StartCollection(mapping);
        // A name defined again counts from the new node, once it is complete.
        if (!e.anchor.empty()) anchors_.erase(e.anchor);
        Node node;
        node.kind = mapping ? NodeKind::Mapping : NodeKind::Sequence;
        node.flow = e.flow;
        node.start = e.start;
        node.end = e.end;
        node.tag = doc_->texts_.Keep(e.tag);
        node.anchor = doc_->texts_.Keep(e.anchor);
        NodeId id = Add(std::move(node));
        // The collection joins its parent's children before its own frame opens, or it would
        // become its own child. It isn't passed as a key, because the duplicate check compares
        // scalars alone.
        if (auto error = Place(id, false)) return error;
        // The count is recorded before this node is added to it, so the span taken at the end
        // includes the collection itself.
        frames_.push_back(Frame{id, pending_.size(), values_, nullptr, false});
        ++values_;
        return std::nullopt;
    }

    std::optional<Error> EndCollection(const Event& e) {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        if (limits_.aliasGate != nullptr) limits_.aliasGate->EndCollection();
        Node& node = doc_->nodes_[frame.node];
        // Inner collections end first and have already moved their children out of the pending
        // stack, so what lies above childStart is exactly this node's children, in order.
        node.first = static_cast<std::uint32_t>(doc_->children_.size());
        node.count = static_cast<std::uint32_t>(pending_.size() - frame.childStart);
        doc_->children_.insert(doc_->children_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(frame.childStart), pending_.end());
        pending_.resize(frame.childStart);
        node.end = e.end;
        // The anchor is entered at the end because its span isn't known earlier: [1, 2] stands for
        // 3 values, the list and its two items.
        if (!node.anchor.empty()) anchors_[node.anchor] = Anchor{frame.node, values_ - frame.valuesAtStart};
        return std::nullopt;
    }

    std::optional<Error> TakeScalar(const Event& e) {
        if (limits_.aliasGate != nullptr) limits_.aliasGate->Scalar(e.value);
        ++values_;
        Node node;
        node.kind = NodeKind::Scalar;
        node.style = e.style;
        node.start = e.start;
        node.end = e.end;
        node.value = doc_->texts_.Keep(e.value);
        node.tag = doc_->texts_.Keep(e.tag);
        node.anchor = doc_->texts_.Keep(e.anchor);
        bool isKey = NextIsKey();
        // This views the arena's copy, not the event's text, so it can stay as a key of anchors_
        // after the event is gone.
        std::string_view anchor = node.anchor;
        NodeId id = Add(std::move(node));
        if (!anchor.empty()) anchors_[anchor] = Anchor{id, 1};
        return Place(id, isKey);
    }

    std::optional<Error> TakeAlias(const Event& e) {
        if (!limits_.aliasesAllowed) {
            if (limits_.aliasGate == nullptr || !limits_.aliasGate->AcceptAlias())
                return Limit(e.start, std::string(kAliasRefusedMessage));
            if (!firstAlias_) firstAlias_ = e.start;
        }
        NodeId target = kNoNode;
        auto found = anchors_.find(e.anchor);
        if (found != anchors_.end()) {
            // An alias counts for all it stands for, also in the spans around it, so nested
            // repeats can't slip under the limit: &a [1, 1] spans 3, &b [*a, *a] spans 7, and a
            // later *b takes repeated_ from 6 to 13.
            values_ += found->second.span;
            repeated_ += found->second.span;
            if (repeated_ > limits_.maxAliasValues) return Limit(e.start, AliasesRepeatTooMuch(limits_.maxAliasValues));
            target = found->second.node;
        } else {
            // The name may be on a collection that's still open, whose anchor isn't entered yet,
            // so the frames are searched before the alias is called undefined.
            bool open = false;
            for (const Frame& frame : frames_) open = open || doc_->nodes_[frame.node].anchor == e.anchor;
            if (!open) return Limit(e.start, UndefinedAlias(e.anchor));
            if (limits_.refuseSelfAliases) return Limit(e.start, std::string(kSelfAliasMessage));
        }
        bool isKey = NextIsKey();
        if (isKey && limits_.refuseNonScalarKeys && target != kNoNode &&
            doc_->nodes_[target].kind != NodeKind::Scalar)
            return Limit(e.start, std::string(kNonScalarKeyMessage));
        Node node;
        node.kind = NodeKind::Alias;
        node.start = e.start;
        node.end = e.end;
        node.anchor = doc_->texts_.Keep(e.anchor);
        node.target = target;
        // A self-alias that was let through has no target, so there is no key text to compare and
        // the duplicate check is skipped.
        return Place(Add(std::move(node)), isKey && target != kNoNode);
    }

    std::optional<Error> Take(const Event& e, std::vector<Document>& documents) {
        switch (e.type) {
            case EventType::StreamStart:
            case EventType::StreamEnd: return std::nullopt;
            case EventType::DocumentStart: StartDocument(e, documents); return std::nullopt;
            case EventType::DocumentEnd: return EndDocument(e);
            case EventType::MappingStart:
            case EventType::SequenceStart: return StartCollection(e);
            case EventType::MappingEnd:
            case EventType::SequenceEnd: return EndCollection(e);
            case EventType::Scalar: return TakeScalar(e);
            case EventType::Alias: return TakeAlias(e);
        }
        return std::nullopt;
    }

    std::string_view text_;
    EventReader reader_;
    const LoadLimits& limits_;
    Document* doc_ = nullptr;
    std::vector<Frame> frames_;
    std::vector<NodeId> pending_;
    std::unordered_map<std::string_view, Anchor> anchors_;  // names kept in the document
    std::int64_t values_ = 0;
    std::int64_t repeated_ = 0;
    std::optional<Mark> firstAlias_;
};

LoadResult Load(std::string_view text, const LoadLimits& limits) { return Loader(text, limits).Run(); }

}  // namespace duvran::yaml
