#include "table/identifier_set.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tbeam::table {

namespace {

constexpr std::size_t first_capacity = 1024;  // a power of two

std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

// A slot's tag: never 0, which marks an empty slot; from the hash's top
// bits, as its low ones choose the slot.
unsigned char tag_of(std::size_t hash)
{
    return static_cast<unsigned char>(0x80 | (hash >> (8 * sizeof hash - 7)));
}

// At most three quarters full, so that a probe stays short.
bool full(std::size_t count, std::size_t capacity) { return 4 * count > 3 * capacity; }

}  // namespace

// The slot that holds `identifier`, or the empty one where it would go:
// linear probing from its hash.
std::size_t IdentifierSet::slot_for(std::string_view identifier, std::size_t hash) const
{
    const std::size_t mask = tags_.size() - 1;
    const unsigned char tag = tag_of(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (tags_[i] == 0) return i;
        if (tags_[i] != tag) continue;
        const std::size_t begin = slots_[i];
        if (keys_.compare(begin, identifier.size(), identifier) == 0 && keys_[begin + identifier.size()] == '\0') return i;
    }
}

// Every key moved to a table of `capacity` slots, a power of two.
void IdentifierSet::rehash(std::size_t capacity)
{
    const std::unique_ptr<std::size_t[]> old_slots = std::move(slots_);
    const std::vector<unsigned char> old_tags = std::move(tags_);
    slots_.reset(new std::size_t[capacity]);
    tags_.assign(capacity, 0);
    for (std::size_t i = 0; i < old_tags.size(); ++i) {
        if (old_tags[i] == 0) continue;
        const std::string_view key(keys_.c_str() + old_slots[i]);
        const std::size_t hash = hash_of(key);
        const std::size_t slot = slot_for(key, hash);
        slots_[slot] = old_slots[i];
        tags_[slot] = tag_of(hash);
    }
}

void IdentifierSet::reserve(std::size_t count)
{
    std::size_t capacity = std::max(first_capacity, tags_.size());
    while (full(count, capacity)) capacity *= 2;
    if (capacity != tags_.size()) rehash(capacity);
}

bool IdentifierSet::insert(std::string_view identifier, std::uint32_t value, std::uint32_t& held)
{
    if (full(count_ + 1, tags_.size())) rehash(tags_.empty() ? first_capacity : 2 * tags_.size());
    const std::size_t hash = hash_of(identifier);
    const std::size_t slot = slot_for(identifier, hash);
    if (tags_[slot] != 0) {
        std::memcpy(&held, keys_.data() + slots_[slot] + identifier.size() + 1, sizeof held);
        return false;
    }
    slots_[slot] = keys_.size();
    tags_[slot] = tag_of(hash);
    keys_.append(identifier);
    keys_ += '\0';
    keys_.append(reinterpret_cast<const char*>(&value), sizeof value);
    ++count_;
    return true;
}

}  // namespace tbeam::table
