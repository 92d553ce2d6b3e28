// The identifiers of a table's rows, to find one held twice. A table's check
// at start-up sees every identifier once, so this keeps them compactly: the
// keys end to end in one string, and a flat table of where each begins,
// rather than a node and a string a key; a byte of each key's hash beside
// it, so that a probe rarely compares a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tbeam::table {

class IdentifierSet {
public:
    // False, and nothing added, when the set already holds `identifier`;
    // `held` then gets the value it was added with (the line of its row).
    // An identifier never holds a NUL: the keyboard's rules drop them.
    bool insert(std::string_view identifier, std::uint32_t value, std::uint32_t& held)
    {
        return insert_hashed(identifier, hash(identifier), value, held);
    }
    // The same with the identifier's hash, as prefetch gave it.
    bool insert_hashed(std::string_view identifier, std::size_t hash, std::uint32_t value, std::uint32_t& held);
    static std::size_t hash(std::string_view identifier);
    bool insert(std::string_view identifier)
    {
        std::uint32_t ignored = 0;
        return insert(identifier, 0, ignored);
    }
    // Asks the memory for the slot where `identifier` would be, ahead of its
    // insert: in a large set that is a miss of the cache, which other work
    // can then hide.
    // The identifier's hash, for its insert.
    std::size_t prefetch(std::string_view identifier) const;
    // Whether the set holds `identifier`, and then the value it was added with.
    bool find(std::string_view identifier, std::uint32_t& value) const;
    std::size_t size() const { return count_; }
    // Room for about `count` identifiers, so that filling it moves none.
    void reserve(std::size_t count);

private:
    std::size_t slot_for(std::string_view identifier, std::size_t hash) const;
    void rehash(std::size_t capacity);

    std::string keys_;  // each key followed by a NUL and its value's 4 bytes
    // A slot: where its key begins in keys_, and a tag of its hash in the
    // top byte; 0 for an empty slot.
    std::unique_ptr<std::uint64_t[]> slots_;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
};

}  // namespace tbeam::table
