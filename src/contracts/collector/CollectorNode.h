// The nodes of a collector configuration as read from its document, each with where it stands in
// the configuration's text, and the configuration itself.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "contracts/collector/TextLines.h"

namespace duvran::contracts {

enum class CollectorNodeKind { Scalar = 0, Sequence = 1, Mapping = 2, Alias = 3 };

enum class CollectorScalarStyle { Plain = 0, SingleQuoted = 1, DoubleQuoted = 2, Literal = 3, Folded = 4 };

struct CollectorNode;

struct CollectorPair {
    const CollectorNode* key;
    const CollectorNode* value;
};

// A member of a mapping, merged members included: its key's text and its value.
struct CollectorMember {
    std::string_view key;
    const CollectorNode* keyNode;
    const CollectorNode* value;  // as written: an alias stays the alias
};

struct CollectorNode {
    CollectorNodeKind kind = CollectorNodeKind::Scalar;
    CollectorScalarStyle style = CollectorScalarStyle::Plain;  // scalars; Plain for the other kinds
    Position start;
    Position end;  // just after the node
    std::optional<std::string> anchor;
    std::optional<std::string> value;      // scalars: the text as read ("" when empty); none for the other kinds
    std::string alias;                     // alias nodes: the anchor name referred to
    const CollectorNode* target = nullptr;  // alias nodes: the anchored node; none when it lies outside the collector
    std::vector<CollectorPair> pairs;      // mappings: every member in order, merge keys included
    std::vector<const CollectorNode*> items;

    bool IsPlain() const { return kind == CollectorNodeKind::Scalar && style == CollectorScalarStyle::Plain; }
    bool AnchorOutside() const { return kind == CollectorNodeKind::Alias && target == nullptr; }
    bool IsMerge() const { return IsPlain() && value == "<<"; }
    // The anchored node of an alias with a target, else the node itself.
    const CollectorNode& Followed() const { return kind == CollectorNodeKind::Alias && target != nullptr ? *target : *this; }

    // The members of the node followed (none unless it is a mapping), each value followed. A
    // mapping's own keys come first; merged mappings add the keys not yet seen, in order.
    std::vector<CollectorMember> Members() const;
    // The value (followed) of the first member with this key, or none.
    const CollectorNode* Member(std::string_view name) const;
};

// The nodes of one document's collector; they refer to each other by address.
using CollectorNodes = std::deque<CollectorNode>;

struct CollectorConfiguration {
    std::string text;             // documents: cut out of the document and dedented; whole text: the text
    const CollectorNode* root = nullptr;
    std::int32_t firstLine = 1;   // the document line on which the text begins
    std::shared_ptr<const CollectorNodes> nodes;  // keeps root and everything under it
};

}  // namespace duvran::contracts

namespace duvran::contracts {

// Appends the members of a mapping (taken as written) whose keys are not in `seen`, adding them
// to it: its own keys first, then those of its merge keys' mappings in order.
void AppendMembers(const CollectorNode& mapping, std::unordered_set<std::string_view>& seen,
                   std::vector<CollectorMember>& out);

}  // namespace duvran::contracts
