/*
 * Flattens a mapping and the mappings its merge keys bring in into one member list, where the
 * first occurrence of a key wins. The recursion shares one seen set whose views point into the
 * nodes' own text, so the nodes must outlive it.
 */
#include "contracts/collector/CollectorNode.h"

namespace duvran::contracts {

void AppendMembers(const CollectorNode& mapping, std::unordered_set<std::string_view>& seen,
                   std::vector<CollectorMember>& out) {
    if (mapping.kind != CollectorNodeKind::Mapping) return;
    for (const CollectorPair& pair : mapping.pairs) {
        if (pair.key->IsMerge()) continue;
        const CollectorNode& key = pair.key->Followed();
        // A key that follows to no scalar has no text and is dropped; insert fails for a key
        // already taken, so a merged mapping can't override it.
        if (!key.value || !seen.insert(*key.value).second) continue;
        out.push_back(CollectorMember{*key.value, pair.key, pair.value});
    }
    // Merge keys wait for this second pass, so {<<: *base, a: 1} keeps its own a although the
    // merge is written first.
    for (const CollectorPair& pair : mapping.pairs) {
        if (!pair.key->IsMerge()) continue;
        const CollectorNode& merged = pair.value->Followed();
        if (merged.kind == CollectorNodeKind::Sequence) {
            for (const CollectorNode* item : merged.items) AppendMembers(item->Followed(), seen, out);
        } else {
            AppendMembers(merged, seen, out);
        }
    }
}

std::vector<CollectorMember> CollectorNode::Members() const {
    std::vector<CollectorMember> members;
    std::unordered_set<std::string_view> seen;
    AppendMembers(Followed(), seen, members);
    for (CollectorMember& member : members) member.value = &member.value->Followed();
    return members;
}

const CollectorNode* CollectorNode::Member(std::string_view name) const {
    for (const CollectorMember& member : Members()) {
        if (member.key == name) return member.value;
    }
    return nullptr;
}

}  // namespace duvran::contracts
