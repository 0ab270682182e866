// A map from text keys to values that keeps its entries in the order they were first added; a
// later value under the same key replaces the earlier one in place. The maps of records use it, so
// members are written back in the order they were read (JSON objects have their own, json::Object).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // A copy builds its own index when it needs one.
    OrderedMap(const OrderedMap& other) : entries_(other.entries_) {}
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(const OrderedMap& other) {
        if (this != &other) {
            entries_ = other.entries_;
            index_.reset();
        }
        return *this;
    }
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    void Reserve(std::size_t count) { entries_.reserve(count); }
    void Clear() {
        entries_.clear();
        index_.reset();
    }

    // A scan while the map is small; past that a hash index, built once and kept up by Append,
    // so that filling a large map key by key stays linear.
    V* Find(std::string_view key) {
        if (entries_.size() > kIndexFrom) {
            if (!index_) BuildIndex();
            auto it = index_->find(key);
            return it == index_->end() ? nullptr : &entries_[it->second].second;
        }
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
        if (index_) index_->emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }

    // Takes the key's entry out, the others keeping their order; false when there was none. The
    // positions after it move, so the index is dropped and built again when next needed.
    bool Remove(std::string_view key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != key) continue;
            entries_.erase(it);
            index_.reset();
            return true;
        }
        return false;
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

  private:
    static constexpr std::size_t kIndexFrom = 16;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Index = std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>>;

    void BuildIndex() {
        index_ = std::make_unique<Index>();
        index_->reserve(entries_.size() * 2);
        // A key appended twice through Append keeps its first place, as a scan would find it.
        for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
    }

    std::vector<Entry> entries_;
    // Behind a pointer: most maps are small and never build one.
    std::unique_ptr<Index> index_;
};

}  // namespace duvran::json
