// The units a table's columns and the program's figures may be in: each by
// its quantity, the spellings a header may give it, and its factor to the
// unit the program has always worked in for that quantity (kg·m, kg, cm,
// cm², kg/cm²). The table's reader and writer, the screen and the page all
// take units from here; the check itself stays in kg and cm.
#pragma once

#include "analysis/case_record.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tbeam {

enum class Quantity { moment, force, length, area, stress };

struct Unit {
    Quantity quantity;
    std::string_view name;  // as the program writes it in a header
    std::array<std::string_view, 3> spellings;
    // What one of it is in the program's own unit of its quantity.
    double factor;
    bool si;  // of the SI system (kN·m, kN, N/mm²)
};

inline constexpr std::array<Unit, 14> units{{
    {Quantity::moment, "kgm", {"kgm", "kg\xc2\xb7m", "kg m"}, 1.0, false},
    {Quantity::moment, "tm", {"tm", "t\xc2\xb7m", "t m"}, 1000.0, false},
    {Quantity::moment, "kNm", {"kNm", "kN\xc2\xb7m", "kN m"}, 1000.0 / newtons_per_kg, true},
    {Quantity::force, "kg", {"kg", "", ""}, 1.0, false},
    {Quantity::force, "t", {"t", "", ""}, 1000.0, false},
    {Quantity::force, "kN", {"kN", "", ""}, 1000.0 / newtons_per_kg, true},
    {Quantity::force, "N", {"N", "", ""}, 1.0 / newtons_per_kg, true},
    {Quantity::length, "cm", {"cm", "", ""}, 1.0, false},
    {Quantity::length, "mm", {"mm", "", ""}, 0.1, false},
    {Quantity::length, "m", {"m", "", ""}, 100.0, false},
    {Quantity::area, "cm2", {"cm2", "cm\xc2\xb2", "cmq"}, 1.0, false},
    {Quantity::area, "mm2", {"mm2", "mm\xc2\xb2", "mmq"}, 0.01, false},
    // Stresses are written, never read: kg/cm² as always, N/mm² in SI.
    {Quantity::stress, "kg/cm2", {"kg/cm2", "", ""}, 1.0, false},
    {Quantity::stress, "N/mm2", {"N/mm2", "", ""}, 1.0 / (newtons_per_kg / 100.0), true},
}};

// The unit of `quantity` spelt `text` (letters matched whatever their
// case); nothing when it is none of the closed list.
const Unit* find_unit(Quantity quantity, std::string_view text);
// The program's own unit of a quantity, and its SI one.
const Unit& own_unit(Quantity quantity);
const Unit& si_unit(Quantity quantity);
// The names a refusal lists: "kgm, tm, kNm".
std::string unit_names(Quantity quantity);

// A header's cell read as a column's name and its unit in square brackets
// ("Mf [kNm]", "T[kN]"): the name before the brackets, trimmed, and what
// is inside them; no unit where the cell does not end so.
struct NamedUnit {
    std::string name;
    std::optional<std::string> unit;
};
NamedUnit split_unit(std::string_view cell);

// The systems the program writes its figures in.
enum class UnitSystem { kg, si };

// A figure the check gives in the program's unit of `quantity`, in the unit
// `system` writes it in: converted in double, rounded once; in kg as it is.
inline float in_system(float value, Quantity quantity, UnitSystem system)
{
    if (system == UnitSystem::kg) return value;
    const Unit& unit = si_unit(quantity);
    return unit.factor == 1.0 ? value : static_cast<float>(static_cast<double>(value) / unit.factor);
}
// The unit `system` writes a quantity in.
inline const Unit& unit_in(Quantity quantity, UnitSystem system)
{
    return system == UnitSystem::si ? si_unit(quantity) : own_unit(quantity);
}

// A moment (kg·m or kN·m) or a force (kg or kN) typed in `system`'s unit,
// as the program holds it (kg·cm, kg), and back as the screen shows it. In
// kg as the program always has: the moment times 100 in single precision.
inline float moment_held(float typed, UnitSystem system)
{
    if (system == UnitSystem::kg) return typed * 100.0f;
    return static_cast<float>(static_cast<double>(typed) * si_unit(Quantity::moment).factor * 100.0);
}
inline float moment_shown(float held, UnitSystem system)
{
    if (system == UnitSystem::kg) return held / 100.0f;
    return static_cast<float>(static_cast<double>(held) / 100.0 / si_unit(Quantity::moment).factor);
}
inline float force_held(float typed, UnitSystem system)
{
    if (system == UnitSystem::kg) return typed;
    return static_cast<float>(static_cast<double>(typed) * si_unit(Quantity::force).factor);
}
inline float force_shown(float held, UnitSystem system) { return in_system(held, Quantity::force, system); }

// The system results are written in: the one asked for, else the one the
// table's result columns are in, else SI where its moments are in kN·m,
// else kg. `conflict` says so, and the system is none, where the one asked
// for is not that of the table's result columns ("--unita kg e colonne
// dei risultati in SI").
std::optional<UnitSystem> results_system(std::optional<UnitSystem> asked, std::optional<UnitSystem> result_columns,
                                         const Unit* moment_unit, std::string& conflict);
// "kg" or "SI", as the option takes it, whatever the case of its letters.
std::optional<UnitSystem> system_named(std::string_view name);

}  // namespace tbeam
