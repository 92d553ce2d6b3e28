/*
 * Looks units up in the constexpr units table by quantity, spelling or system, and settles which
 * system the results are written in. The lookups return pointers or references into that table, so
 * callers own nothing. Row order matters: a lookup takes the first row that fits, and the list of
 * names follows the same order.
 */
#include "format/units.h"

#include "format/blanks.h"

namespace tbeam {

namespace {

// Only ASCII letters change, so the UTF-8 bytes of "·" and "²" must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

const Unit* find_unit(Quantity quantity, std::string_view text)
{
    for (const Unit& unit : units) {
        if (unit.quantity != quantity) continue;
        for (const std::string_view spelling : unit.spellings) {
            // Unused spelling slots are empty; without the first test an empty text, as split_unit
            // gives for "T[]", would match kg.
            if (!spelling.empty() && same_letters(spelling, text)) return &unit;
        }
    }
    return nullptr;
}

const Unit& own_unit(Quantity quantity)
{
    for (const Unit& unit : units) {
        if (unit.quantity == quantity && unit.factor == 1.0) return unit;
    }
    return units[0];
}

const Unit& si_unit(Quantity quantity)
{
    // Lengths and areas stay in cm and cm² in SI: what a section's figures
    // are read in.
    if (quantity == Quantity::length || quantity == Quantity::area) return own_unit(quantity);
    for (const Unit& unit : units) {
        // Force has two SI rows; N is passed over by name, so kN is found whatever their order.
        if (unit.quantity == quantity && unit.si && unit.name != "N") return unit;
    }
    return own_unit(quantity);
}

std::string unit_names(Quantity quantity)
{
    std::string names;
    for (const Unit& unit : units) {
        if (unit.quantity != quantity) continue;
        if (!names.empty()) names += ", ";
        names += unit.name;
    }
    return names;
}

std::optional<UnitSystem> results_system(std::optional<UnitSystem> asked, std::optional<UnitSystem> result_columns,
                                         const Unit* moment_unit, std::string& conflict)
{
    // Only this branch writes the conflict text; otherwise the caller's string stays as it was.
    if (asked && result_columns && *asked != *result_columns) {
        conflict = std::string("--unita ") + (*asked == UnitSystem::si ? "SI" : "kg") + " e colonne dei risultati in "
                   + (*result_columns == UnitSystem::si ? "SI" : "kg");
        return std::nullopt;
    }
    if (asked) return asked;
    if (result_columns) return result_columns;
    return moment_unit != nullptr && moment_unit->si ? UnitSystem::si : UnitSystem::kg;
}

std::optional<UnitSystem> system_named(std::string_view name)
{
    if (same_letters(name, "kg")) return UnitSystem::kg;
    if (same_letters(name, "SI")) return UnitSystem::si;
    return std::nullopt;
}

NamedUnit split_unit(std::string_view cell)
{
    const std::string_view text = trimmed(cell);
    const std::size_t open = text.rfind('[');
    if (text.empty() || text.back() != ']' || open == std::string_view::npos) return {std::string(text), std::nullopt};
    // For "T[kN]" the size is 5 and the bracket at 1, so 2 characters are taken. The closing
    // bracket follows the opening one, so the length cannot go below zero.
    return {std::string(trimmed(text.substr(0, open))), std::string(trimmed(text.substr(open + 1, text.size() - open - 2)))};
}

}  // namespace tbeam
