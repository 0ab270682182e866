// The entries of a collector configuration by key path: the view the collector rules run on.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "contracts/collector/CollectorNode.h"

namespace duvran::contracts {

struct CollectorEntry {
    const CollectorNode* node = nullptr;  // as written: an alias stays the alias
    std::vector<std::string> path;        // key names from the root; sequence items share their sequence's path
    std::int32_t line = 1;                // the line of the member's key; for an item, its own line

    // The text of the node followed, when that is a scalar.
    const std::string* Text() const {
        const CollectorNode& followed = node->Followed();
        return followed.value ? &*followed.value : nullptr;
    }
    bool StartsWith(std::span<const std::string_view> prefix) const;
};

class CollectorTree {
public:
    using Path = std::initializer_list<std::string_view>;

    // Visits the root followed; a null root is an std::invalid_argument error.
    explicit CollectorTree(const CollectorNode* root);

    const std::vector<CollectorEntry>& Entries() const { return entries_; }
    // The first entry added with this path, or none.
    const CollectorEntry* At(std::span<const std::string_view> path) const;
    const CollectorEntry* At(Path path) const { return At(std::span<const std::string_view>(path.begin(), path.size())); }
    const CollectorEntry* At(const std::vector<std::string>& path) const;
    // Each name directly below the prefix, in order, with the first entry that names it.
    std::vector<std::pair<std::string_view, const CollectorEntry*>> Under(std::span<const std::string_view> prefix) const;
    std::vector<std::pair<std::string_view, const CollectorEntry*>> Under(Path prefix) const {
        return Under(std::span<const std::string_view>(prefix.begin(), prefix.size()));
    }
    // The texts of the items of the sequence at the path (followed).
    std::unordered_set<std::string> Items(Path path) const;

    // The value as written of the node's first member with this name; none unless the node
    // itself (not followed) is a mapping.
    static const CollectorNode* Member(const CollectorNode* node, std::string_view name);
    static std::vector<CollectorMember> Members(const CollectorNode& node, std::unordered_set<std::string_view>& seen);

    static constexpr char kSeparator = '\x1F';

private:
    void Add(const CollectorNode* node, std::vector<std::string> path, std::int32_t line);

    std::vector<CollectorEntry> entries_;
    std::unordered_map<std::string, std::size_t> byPath_;
};

}  // namespace duvran::contracts
