// A map from text keys to values that keeps its entries in the order they were first added; a
// later value under the same key replaces the earlier one in place. JSON objects and the maps of
// records use it, so members are written back in the order they were read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duvran::json {

template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries) Set(entry.first, entry.second);
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    void Reserve(std::size_t count) { entries_.reserve(count); }
    void Clear() { entries_.clear(); }

    // Linear in the number of entries: the maps that travel as JSON are small.
    V* Find(std::string_view key) {
        for (Entry& entry : entries_) {
            if (entry.first == key) return &entry.second;
        }
        return nullptr;
    }
    const V* Find(std::string_view key) const { return const_cast<OrderedMap*>(this)->Find(key); }

    // Replaces the value of an existing key where it stands, else appends.
    V& Set(std::string key, V value) {
        if (V* existing = Find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        return Append(std::move(key), std::move(value));
    }

    // For callers that already know the key is new (a reader walking an object whose keys are
    // unique); skips the search.
    V& Append(std::string key, V value) {
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace duvran::json
