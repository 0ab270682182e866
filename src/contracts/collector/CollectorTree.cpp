/*
 * Flattens a configuration's node tree into a list of entries in depth-first order, each with its
 * key path, and indexes that list by path. The constructor does all the filling through Add; the
 * lookups afterwards only read. At goes through the index, while Under scans the list and relies
 * on its order. Both hand out pointers or views into the tree's own entries, so their results must
 * not outlive the tree.
 */
#include "contracts/collector/CollectorTree.h"

#include <stdexcept>

namespace duvran::contracts {
namespace {

// Builds the index key: the path [a, b] becomes "a", kSeparator, "b". Add and the At lookups share
// it, so a stored path and a requested one are spelled alike whether their parts are strings or
// views.
template <typename Names>
std::string Joined(const Names& names) {
    std::string joined;
    bool first = true;
    for (const auto& name : names) {
        if (!first) joined += CollectorTree::kSeparator;
        joined += name;
        first = false;
    }
    return joined;
}

}  // namespace

bool CollectorEntry::StartsWith(std::span<const std::string_view> prefix) const {
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (path[i] != prefix[i]) return false;
    }
    return true;
}

CollectorTree::CollectorTree(const CollectorNode* root) {
    if (root == nullptr) throw std::invalid_argument("a collector tree needs a root");
    // Depth first without recursion: aliases are followed, so a text may reach deeper than it is
    // written. Each step adds its entry and then its children's steps, first child on top.
    struct Step {
        const CollectorNode* node;  // as written
        std::vector<std::string> path;
        std::int32_t line;
        bool isRoot;
    };
    std::vector<Step> pending;
    pending.push_back(Step{root, {}, root->start.line, true});
    std::vector<Step> children;
    while (!pending.empty()) {
        Step step = std::move(pending.back());
        pending.pop_back();
        // The root itself gets no entry. When the root is a sequence, its items are still added,
        // with an empty path, so readers of the entries must allow for one.
        if (!step.isRoot) Add(step.node, step.path, step.line);
        const CollectorNode& node = step.node->Followed();
        children.clear();
        if (node.kind == CollectorNodeKind::Mapping) {
            std::unordered_set<std::string_view> seen;
            for (const CollectorMember& member : Members(node, seen)) {
                std::vector<std::string> path = step.path;
                // "::" is the collector's own key delimiter: "exporters::otlp" at the top is [exporters, otlp].
                std::string_view key = member.key;
                // For "a::b" the first pass finds the delimiter at 1 and adds "a"; the second
                // starts at 3, finds none and adds "b". A key without "::" adds itself as a single
                // part.
                for (std::size_t at = 0;;) {
                    std::size_t cut = key.find("::", at);
                    path.emplace_back(key.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
                    if (cut == std::string_view::npos) break;
                    at = cut + 2;
                }
                children.push_back(Step{member.value, std::move(path), member.keyNode->start.line, false});
            }
        } else if (node.kind == CollectorNodeKind::Sequence) {
            for (const CollectorNode* item : node.items) children.push_back(Step{item, step.path, item->start.line, false});
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(std::move(*child));
    }
}

void CollectorTree::Add(const CollectorNode* node, std::vector<std::string> path, std::int32_t line) {
    // Must run before the next line, which moves the path away and changes the size used as the
    // index. A repeated path keeps its first index, so a sequence wins over its items, which share
    // its path. Indexes also stay valid while the vector grows, as pointers would not.
    byPath_.try_emplace(Joined(path), entries_.size());
    entries_.push_back(CollectorEntry{node, std::move(path), line});
}

const CollectorEntry* CollectorTree::At(std::span<const std::string_view> path) const {
    auto found = byPath_.find(Joined(path));
    return found == byPath_.end() ? nullptr : &entries_[found->second];
}

const CollectorEntry* CollectorTree::At(const std::vector<std::string>& path) const {
    auto found = byPath_.find(Joined(path));
    return found == byPath_.end() ? nullptr : &entries_[found->second];
}

std::vector<std::pair<std::string_view, const CollectorEntry*>> CollectorTree::Under(std::span<const std::string_view> prefix) const {
    std::vector<std::pair<std::string_view, const CollectorEntry*>> names;
    std::unordered_set<std::string_view> met;
    for (const CollectorEntry& entry : entries_) {
        if (entry.path.size() <= prefix.size() || !entry.StartsWith(prefix)) continue;
        std::string_view name = entry.path[prefix.size()];
        // The first entry to name a part can lie deeper than one level: with only the key "a::b"
        // at the top, an empty prefix gives "a" with the entry for [a, b].
        if (met.insert(name).second) names.emplace_back(name, &entry);
    }
    return names;
}

std::unordered_set<std::string> CollectorTree::Items(Path path) const {
    std::unordered_set<std::string> texts;
    const CollectorEntry* entry = At(path);
    if (entry == nullptr) return texts;
    const CollectorNode& sequence = entry->node->Followed();
    if (sequence.kind != CollectorNodeKind::Sequence) return texts;
    for (const CollectorNode* item : sequence.items) {
        const CollectorNode& followed = item->Followed();
        // Items without a scalar value are left out, and equal texts collapse into one.
        if (followed.value) texts.insert(*followed.value);
    }
    return texts;
}

const CollectorNode* CollectorTree::Member(const CollectorNode* node, std::string_view name) {
    if (node == nullptr || node->kind != CollectorNodeKind::Mapping) return nullptr;
    std::unordered_set<std::string_view> seen;
    for (const CollectorMember& member : Members(*node, seen)) {
        if (member.key == name) return member.value;
    }
    return nullptr;
}

std::vector<CollectorMember> CollectorTree::Members(const CollectorNode& node, std::unordered_set<std::string_view>& seen) {
    std::vector<CollectorMember> members;
    AppendMembers(node, seen, members);
    return members;
}

}  // namespace duvran::contracts
