/*
 * Holds the memory side of the JSON value tree: texts too long to sit inside a value, the single
 * block that carries an object's members, and the copying, releasing and comparing of values by
 * the kind in their first byte. Set searches through Find and falls back on Append, which grows
 * the block when it is full. Find builds a hash index once an object passes sixteen members; the
 * index stores positions, not addresses, so it outlives a move to a larger block, while Remove and
 * Clear drop it. Pointers and references to members do not outlive such a move.
 */
#include "platform/json/Value.h"

#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <variant>

namespace duvran::json {

namespace value_detail {

char* CopyText(std::string_view text) {
    // Keys and values store the length in 32 bits, so a longer text is refused before anything is
    // allocated. The copy has no terminating zero and is read by that length.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("JSON text too long");
    auto* copy = static_cast<char*>(::operator new(text.size()));
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

void FreeText(char* text) noexcept {
    ::operator delete(text);
}

void WrongKind() {
    throw std::bad_variant_access();
}

}  // namespace value_detail

std::ostream& operator<<(std::ostream& out, const Key& key) {
    return out << key.View();
}

namespace {

// Below this many members a scan is as quick as a hash and costs no memory.
constexpr std::uint32_t kIndexFrom = 16;

std::size_t HashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

// Open addressing over member positions: each slot holds a position plus one, 0 when free. At
// most half the slots are used, so a probe ends soon.
struct ObjectIndex {
    // The slot count minus one. Counts are powers of two, so a hash & mask gives a slot and a step
    // past the last one wraps to 0.
    std::uint32_t mask;
    std::uint32_t used;

    std::uint32_t* Slots() { return reinterpret_cast<std::uint32_t*>(this + 1); }

    static ObjectIndex* Make(std::uint32_t slots) {
        void* memory = ::operator new(sizeof(ObjectIndex) + slots * sizeof(std::uint32_t));
        auto* index = new (memory) ObjectIndex{slots - 1, 0};
        std::memset(index->Slots(), 0, slots * sizeof(std::uint32_t));
        return index;
    }
    static void Free(ObjectIndex* index) noexcept { ::operator delete(index); }
};

// Header of an object's single allocation; the members follow it directly. The first size entries
// are constructed and the rest is raw memory, which Free relies on when it destroys them.
struct Object::Block {
    std::uint32_t size;
    std::uint32_t capacity;
    ObjectIndex* index;

    Member* Members() noexcept { return std::launder(reinterpret_cast<Member*>(this + 1)); }

    static Block* Make(std::size_t capacity) {
        if (capacity > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("JSON object too large");
        void* memory = ::operator new(sizeof(Block) + capacity * sizeof(Member));
        return new (memory) Block{0, static_cast<std::uint32_t>(capacity), nullptr};
    }
    static void Free(Block* block) noexcept {
        if (block == nullptr) return;
        Member* members = block->Members();
        for (std::uint32_t i = 0; i < block->size; ++i) members[i].~Member();
        if (block->index) ObjectIndex::Free(block->index);
        ::operator delete(block);
    }

    void Insert(std::uint32_t position) noexcept {
        // The name is not compared with those already present: a repeated one takes a later slot
        // on the same probe path, so a lookup still meets the earlier member first. The index must
        // have a free slot, or the loop below would not end.
        std::uint32_t slot =
            static_cast<std::uint32_t>(HashOf(Members()[position].first.View())) & index->mask;
        std::uint32_t* slots = index->Slots();
        while (slots[slot] != 0) slot = (slot + 1) & index->mask;
        slots[slot] = position + 1;
        ++index->used;
    }
    // Sized for twice the members it will hold, so filling it up to its capacity needs no rebuild.
    void BuildIndex(std::uint32_t forMembers) {
        // For 17 members 64 slots are enough; for 40 the count doubles to 128, as 80 are needed.
        std::uint32_t slots = 64;
        while (slots < 2 * static_cast<std::uint64_t>(forMembers)) slots *= 2;
        if (index) ObjectIndex::Free(index);
        index = ObjectIndex::Make(slots);
        for (std::uint32_t i = 0; i < size; ++i) Insert(i);
    }
};

static_assert(sizeof(Object::Entry) == 32);

Object::Object(std::initializer_list<Member> members) {
    Reserve(members.size());
    for (const Member& member : members) Set(member.first, member.second);
}

Object::Object(const Object& other) {
    if (other.empty()) return;
    // The copy gets room for exactly its members and no index; Find builds one when it is first
    // needed.
    block_ = Block::Make(other.size());
    Member* members = block_->Members();
    for (const Member& member : other) {
        new (members + block_->size) Member(member.first, member.second);
        ++block_->size;
    }
}

Object& Object::operator=(const Object& other) {
    if (this != &other) {
        // The copy is complete before the old members go, so if copying throws, this object is
        // unchanged.
        Object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Object& Object::operator=(Object&& other) noexcept {
    if (this != &other) {
        Block::Free(block_);
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

Object::~Object() {
    Block::Free(block_);
}

std::size_t Object::size() const noexcept {
    return block_ ? block_->size : 0;
}
Object::iterator Object::begin() noexcept {
    return block_ ? block_->Members() : nullptr;
}
Object::iterator Object::end() noexcept {
    return block_ ? block_->Members() + block_->size : nullptr;
}
Object::const_iterator Object::begin() const noexcept {
    return const_cast<Object*>(this)->begin();
}
Object::const_iterator Object::end() const noexcept {
    return const_cast<Object*>(this)->end();
}

void Object::Grow(std::size_t capacity) {
    Block* grown = Block::Make(capacity);
    if (block_) {
        Member* from = block_->Members();
        Member* to = grown->Members();
        for (std::uint32_t i = 0; i < block_->size; ++i) {
            new (to + i) Member(std::move(from[i]));
            from[i].~Member();
        }
        grown->size = block_->size;
        // Positions stay the same in the new block, so the index moves over as it is.
        grown->index = std::exchange(block_->index, nullptr);
        // The old members are already destroyed; with size 0, Free only releases the memory.
        block_->size = 0;
        Block::Free(block_);
    }
    block_ = grown;
}

void Object::Reserve(std::size_t count) {
    if (count > (block_ ? block_->capacity : 0)) Grow(count);
}

void Object::Clear() noexcept {
    if (!block_) return;
    Member* members = block_->Members();
    for (std::uint32_t i = 0; i < block_->size; ++i) members[i].~Member();
    block_->size = 0;
    if (block_->index) ObjectIndex::Free(std::exchange(block_->index, nullptr));
}

Value* Object::Find(std::string_view key) {
    if (!block_) return nullptr;
    Member* members = block_->Members();
    if (block_->size > kIndexFrom) {
        if (!block_->index) block_->BuildIndex(block_->size);
        const std::uint32_t mask = block_->index->mask;
        const std::uint32_t* slots = block_->index->Slots();
        // Reaching a free slot proves the name absent: Insert would have put it there or earlier.
        for (std::uint32_t slot = static_cast<std::uint32_t>(HashOf(key)) & mask; slots[slot] != 0;
             slot = (slot + 1) & mask) {
            Member& member = members[slots[slot] - 1];
            if (member.first.View() == key) return &member.second;
        }
        return nullptr;
    }
    for (std::uint32_t i = 0; i < block_->size; ++i) {
        if (members[i].first.View() == key) return &members[i].second;
    }
    return nullptr;
}

Value& Object::Set(Key key, Value value) {
    if (Value* existing = Find(key.View())) {
        *existing = std::move(value);
        return *existing;
    }
    return Append(std::move(key), std::move(value));
}

Value& Object::Append(Key key, Value value) {
    if (!block_ || block_->size == block_->capacity) {
        // Doubling from 4 keeps the cost of an append constant on average. Grow moves the members,
        // so references handed out earlier go stale.
        const std::size_t capacity = block_ ? block_->capacity : 0;
        Grow(capacity < 4 ? 4 : capacity * 2);
    }
    const std::uint32_t position = block_->size;
    Member* member = new (block_->Members() + position) Member(std::move(key), std::move(value));
    ++block_->size;
    // With 64 slots, 32 may be used. The 33rd name makes 2 * 33 = 66, more than 64, so the index
    // is rebuilt for the block's capacity; the rebuild takes in the new member, as size already
    // counts it.
    if (block_->index) {
        // A name appended twice through Append keeps its first place, as a scan would find it.
        if (2 * (static_cast<std::uint64_t>(block_->index->used) + 1) > block_->index->mask + 1) {
            block_->BuildIndex(block_->capacity);
        } else {
            block_->Insert(position);
        }
    }
    return member->second;
}

bool Object::Remove(std::string_view key) {
    if (!block_) return false;
    Member* members = block_->Members();
    std::uint32_t at = 0;
    while (at < block_->size && members[at].first.View() != key) ++at;
    if (at == block_->size) return false;
    // Later members move down one place, which leaves a spare at the end to destroy; if the
    // removed one was last, it is that spare.
    for (std::uint32_t i = at; i + 1 < block_->size; ++i) members[i] = std::move(members[i + 1]);
    members[block_->size - 1].~Member();
    --block_->size;
    // The positions after it moved: the index is built again when next needed.
    if (block_->index) ObjectIndex::Free(std::exchange(block_->index, nullptr));
    return true;
}

bool operator==(const Object& a, const Object& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (!(*x == *y)) return false;
    }
    return true;
}

Value::Value(Array array) {
    auto* held = new Array(std::move(array));
    std::memcpy(bytes_ + 8, &held, sizeof held);
    bytes_[0] = static_cast<unsigned char>(Kind::Array);
}

Value::Value(const Value& other) {
    switch (other.GetKind()) {
        case Kind::Number:
        case Kind::String:
            // An inside text has no memory of its own, so the 16 bytes are the whole value. An
            // outside one needs a second allocation, or both values would free the same text.
            if (other.bytes_[0] & kInside) {
                std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            } else {
                HoldText(other.GetKind(), other.HeldText());
            }
            return;
        case Kind::Array: {
            auto* held = new Array(*other.ArrayPointer());
            std::memcpy(bytes_ + 8, &held, sizeof held);
            bytes_[0] = static_cast<unsigned char>(Kind::Array);
            return;
        }
        case Kind::Object:
            bytes_[0] = other.bytes_[0];
            new (bytes_ + 8) Object(*other.ObjectPointer());
            return;
        case Kind::Undefined:
        case Kind::Null:
        case Kind::Bool:
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            return;
    }
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Value::Release() noexcept {
    switch (GetKind()) {
        case Kind::Number:
        case Kind::String:
            // An inside text points into bytes_ itself and must not be freed.
            if (!(bytes_[0] & kInside)) value_detail::FreeText(const_cast<char*>(HeldText().data()));
            break;
        case Kind::Array:
            delete ArrayPointer();
            break;
        case Kind::Object:
            // The Object lies in these bytes, so it is destroyed but not deleted.
            ObjectPointer()->~Object();
            break;
        case Kind::Undefined:
        case Kind::Null:
        case Kind::Bool:
            break;
    }
    // Undefined owns nothing, so the destructor may run Release again after this without freeing
    // twice.
    bytes_[0] = static_cast<unsigned char>(Kind::Undefined);
}

bool operator==(const Value& a, const Value& b) {
    if (a.GetKind() != b.GetKind()) return false;
    switch (a.GetKind()) {
        case Value::Kind::Undefined:
        case Value::Kind::Null:
            return true;
        case Value::Kind::Bool:
            return a.bytes_[1] == b.bytes_[1];
        case Value::Kind::Number:
        case Value::Kind::String:
            // Compares the spelling, so 1.0 and 1 differ. The bytes past a short text may hold
            // anything, which rules out comparing the raw 16 bytes.
            return a.HeldText() == b.HeldText();
        case Value::Kind::Array:
            return *a.ArrayPointer() == *b.ArrayPointer();
        case Value::Kind::Object:
            return *a.ObjectPointer() == *b.ObjectPointer();
    }
    return false;
}

}  // namespace duvran::json
