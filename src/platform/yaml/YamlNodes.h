// The YAML node tree: every document of a text loaded from the event reader, with the positions,
// styles, tags and anchors of its nodes, under limits the caller chooses. Converting nodes to JSON
// values is not done here.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/yaml/YamlEvents.h"

namespace duvran::yaml {

enum class NodeKind { Scalar, Sequence, Mapping, Alias };

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = std::numeric_limits<NodeId>::max();

struct Node {
    NodeKind kind = NodeKind::Scalar;
    ScalarStyle style = ScalarStyle::Plain;  // scalars; Plain for the other kinds
    bool flow = false;                       // mappings and sequences written with brackets
    Mark start;
    Mark end;                 // just after the node; a collection ends where its end event ends
    // The texts live in the node's document and stay valid as long as it does, moved or not.
    std::string_view value;   // scalars: the text as read
    std::string_view tag;     // as written (resolved from its handle); empty when none is written
    std::string_view anchor;  // the anchor written on the node; an alias: the anchor it refers to
    NodeId target = kNoNode;  // an alias: the anchored node (none only when self-aliases are let through)
    std::uint32_t first = 0;  // collections: the range of their children in the document
    std::uint32_t count = 0;  // sequences: items; mappings: keys and values alternating

    bool IsScalar() const { return kind == NodeKind::Scalar; }
    bool IsMapping() const { return kind == NodeKind::Mapping; }
    bool IsSequence() const { return kind == NodeKind::Sequence; }
    bool IsAlias() const { return kind == NodeKind::Alias; }
    // Neither quoted nor a block: the form whose text may read as a number, boolean or null.
    bool IsPlain() const { return kind == NodeKind::Scalar && style == ScalarStyle::Plain; }
};

struct Pair {
    NodeId key;
    NodeId value;
};

// Keeps the texts of a document's nodes in a few large blocks, whose addresses never change.
class TextArena {
public:
    std::string_view Keep(std::string_view text);

private:
    static constexpr std::size_t kBlock = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

class Document {
public:
    Document() = default;
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    NodeId Root() const { return root_; }
    const Node& operator[](NodeId id) const { return nodes_[id]; }
    std::size_t NodeCount() const { return nodes_.size(); }

    // An alias's anchored node, any other node itself.
    NodeId Followed(NodeId id) const {
        const Node& node = nodes_[id];
        return node.kind == NodeKind::Alias && node.target != kNoNode ? node.target : id;
    }
    std::span<const NodeId> Items(NodeId sequence) const;
    std::size_t PairCount(NodeId mapping) const { return nodes_[mapping].count / 2; }
    Pair PairAt(NodeId mapping, std::size_t index) const;
    // The value of the first key (followed) that is a scalar with this text, or kNoNode.
    NodeId Member(NodeId mapping, std::string_view key) const;

    Mark Start() const { return start_; }
    Mark End() const { return end_; }
    bool ExplicitStart() const { return explicitStart_; }
    bool ExplicitEnd() const { return explicitEnd_; }

private:
    friend class Loader;
    std::vector<Node> nodes_;
    std::vector<NodeId> children_;
    TextArena texts_;
    NodeId root_ = kNoNode;
    Mark start_;
    Mark end_;
    bool explicitStart_ = false;
    bool explicitEnd_ = false;
};

// Decides where a document may use aliases when they aren't allowed everywhere. It sees the events
// of each document in order, and the loader refuses the aliases it does not accept.
class AliasGate {
public:
    virtual ~AliasGate() = default;
    virtual void StartDocument() = 0;
    virtual void StartCollection(bool mapping) = 0;
    virtual void EndCollection() = 0;
    virtual void Scalar(std::string_view value) = 0;
    // An alias comes next: whether it may stand here.
    virtual bool AcceptAlias() = 0;
    // At the end of a document in which aliases were accepted: whether that document may hold them.
    virtual bool DocumentAcceptsAliases() const = 0;
};

inline constexpr std::string_view kAliasRefusedMessage =
    "Aliases aren't allowed in a document. Write the value out where it's used.";
inline constexpr std::string_view kSelfAliasMessage =
    "An alias refers to the list or mapping it's in. Write the value out where it's used.";
inline constexpr std::string_view kNonScalarKeyMessage = "a mapping key must be plain text, not a sequence or a mapping.";
inline constexpr std::string_view kFileNestingMessage =
    "Lists and mappings are nested more than 1000 levels deep. Use fewer levels.";
inline constexpr std::string_view kDocumentNestingMessage =
    "A document can nest lists and mappings at most 64 levels deep. Use fewer levels.";

struct LoadLimits {
    // The most mappings and sequences open at once; the next one is refused with the message.
    int maxDepth = 1000;
    std::string_view depthMessage = kFileNestingMessage;
    // The most values that aliases may repeat in one document, counting every value an alias stands for.
    std::int64_t maxAliasValues = 100000;
    bool refuseDuplicateKeys = true;
    bool refuseNonScalarKeys = false;
    // An alias inside the collection its anchor is on. When let through, its node has no target.
    bool refuseSelfAliases = true;
    bool aliasesAllowed = true;
    // Consulted when aliases aren't allowed everywhere; without one every alias is refused.
    AliasGate* aliasGate = nullptr;
    // Looked at every few thousand events: once requested, the load ends with an error, and the
    // caller that gave it tells that from a fault of the text by asking the token.
    std::stop_token stop;

    static LoadLimits ForFiles() { return {}; }
    static LoadLimits ForDocuments(AliasGate* gate) {
        LoadLimits limits;
        limits.maxDepth = 64;
        limits.depthMessage = kDocumentNestingMessage;
        limits.aliasesAllowed = false;
        limits.aliasGate = gate;
        return limits;
    }
};

// The documents of a text, or the first error; a refused text gives no documents at all.
struct LoadResult {
    std::vector<Document> documents;
    std::optional<Error> error;

    bool Ok() const { return !error.has_value(); }
};

LoadResult Load(std::string_view text, const LoadLimits& limits = {});

std::string AliasesRepeatTooMuch(std::int64_t maxValues);

}  // namespace duvran::yaml
