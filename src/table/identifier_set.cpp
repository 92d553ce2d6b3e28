#include "table/identifier_set.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tbeam::table {

namespace {

constexpr std::size_t first_capacity = 1024;  // a power of two

std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

// A slot holds its key's offset in the low bits and a tag of the key's
// hash in the top byte: one word, so that a probe touches one cache line.
// The tag is never 0, and 0 marks an empty slot; it comes from the hash's
// top bits, as its low ones choose the slot.
constexpr int tag_shift = 56;
std::uint64_t tag_of(std::size_t hash) { return static_cast<std::uint64_t>(0x80 | (hash >> (8 * sizeof hash - 7))) << tag_shift; }
constexpr std::uint64_t offset_mask = (std::uint64_t{1} << tag_shift) - 1;

// At most three quarters full, so that a probe stays short.
bool full(std::size_t count, std::size_t capacity) { return 4 * count > 3 * capacity; }

}  // namespace

// The slot that holds `identifier`, or the empty one where it would go:
// linear probing from its hash.
std::size_t IdentifierSet::slot_for(std::string_view identifier, std::size_t hash) const
{
    const std::size_t mask = capacity_ - 1;
    const std::uint64_t tag = tag_of(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) return i;
        if ((slot & ~offset_mask) != tag) continue;
        const std::size_t begin = static_cast<std::size_t>(slot & offset_mask);
        if (keys_.compare(begin, identifier.size(), identifier) == 0 && keys_[begin + identifier.size()] == '\0') return i;
    }
}

// Every key moved to a table of `capacity` slots, a power of two.
void IdentifierSet::rehash(std::size_t capacity)
{
    const std::unique_ptr<std::uint64_t[]> old_slots = std::move(slots_);
    const std::size_t old_capacity = capacity_;
    slots_.reset(new std::uint64_t[capacity]());
    capacity_ = capacity;
    for (std::size_t i = 0; i < old_capacity; ++i) {
        if (old_slots[i] == 0) continue;
        const std::string_view key(keys_.c_str() + (old_slots[i] & offset_mask));
        const std::size_t hash = hash_of(key);
        slots_[slot_for(key, hash)] = old_slots[i];
    }
}

std::size_t IdentifierSet::hash(std::string_view identifier) { return hash_of(identifier); }

std::size_t IdentifierSet::prefetch(std::string_view identifier) const
{
    const std::size_t h = hash_of(identifier);
    if (capacity_ > 0) __builtin_prefetch(&slots_[h & (capacity_ - 1)]);
    return h;
}

void IdentifierSet::reserve(std::size_t count)
{
    // The keys too, at a short identifier's length and its value each: so
    // that filling them copies none; pages never touched cost nothing.
    keys_.reserve(count * 16);
    std::size_t capacity = std::max(first_capacity, capacity_);
    while (full(count, capacity)) capacity *= 2;
    if (capacity != capacity_) rehash(capacity);
}

bool IdentifierSet::find(std::string_view identifier, std::uint32_t& value) const
{
    if (capacity_ == 0) return false;
    const std::size_t slot = slot_for(identifier, hash_of(identifier));
    if (slots_[slot] == 0) return false;
    std::memcpy(&value, keys_.data() + (slots_[slot] & offset_mask) + identifier.size() + 1, sizeof value);
    return true;
}

bool IdentifierSet::insert_hashed(std::string_view identifier, std::size_t hash, std::uint32_t value, std::uint32_t& held)
{
    if (full(count_ + 1, capacity_)) rehash(capacity_ == 0 ? first_capacity : 2 * capacity_);
    const std::size_t slot = slot_for(identifier, hash);
    if (slots_[slot] != 0) {
        std::memcpy(&held, keys_.data() + (slots_[slot] & offset_mask) + identifier.size() + 1, sizeof held);
        return false;
    }
    slots_[slot] = tag_of(hash) | keys_.size();
    keys_.append(identifier);
    keys_ += '\0';
    keys_.append(reinterpret_cast<const char*>(&value), sizeof value);
    ++count_;
    return true;
}

}  // namespace tbeam::table
