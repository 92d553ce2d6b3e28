// The data of the one beam section the program works on.
#pragma once

#include <array>
#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace tbeam {

// Item numbers: the numbers written in front of the labels on the screen
// and typed in the change menu.
namespace item {
inline constexpr int moment = 0;          // Mf, kg*cm (typed in kg*m)
inline constexpr int depth = 1;           // h, cm
inline constexpr int cover = 2;           // h', cm
inline constexpr int web = 3;             // b, cm
inline constexpr int flange = 4;          // B, cm
inline constexpr int slab = 5;            // d, cm
inline constexpr int steel_compr = 6;     // Af', cm2
inline constexpr int steel_tension = 7;   // Af, cm2
inline constexpr int shear = 8;           // T, kg
inline constexpr int spare = 9;           // slot used by nothing
inline constexpr int modular_ratio = 10;  // n
inline constexpr int count = 11;
}  // namespace item

inline constexpr float default_modular_ratio = 15.0f;
// The moment is typed and shown in kg*m and held in kg*cm.
inline constexpr float kgcm_per_kgm = 100.0f;
inline constexpr std::size_t max_identifier_length = 10;
// The kilogram-force, exactly: 1 kg = 9.80665 N, the standard gravity of
// the 3rd CGPM (1901); 1 kg/cm2 is then 0.0980665 N/mm2.
inline constexpr double newtons_per_kg = 9.80665;

// What the ultimate limit state judges a case by, where a table gives it:
// the design moment and shear of the structural model and the stirrups.
// Held in the program's units (kg*cm as Mf, kg, cm2, cm); none where the
// row has no such cell. The screen shows and changes none of them.
struct DesignActions {
    std::optional<float> moment{};           // MEd, signed as Mf
    std::optional<float> shear{};            // VEd, its sign ignored
    std::optional<float> stirrup_area{};     // Asw, all the legs of one stirrup
    std::optional<float> stirrup_spacing{};  // s
    // The service combinations' own moments, signed as Mf; where a row has
    // none, the service checks judge Mf.
    std::optional<float> characteristic_moment{};   // Mrara
    std::optional<float> quasi_permanent_moment{};  // Mqp

    bool operator==(const DesignActions&) const = default;
};

// The code a case is to be judged by, as a row or the command line names
// it: the method, the concrete and the steel, as typed; empty for none.
struct VerificationRequest {
    std::string method;
    std::string concrete;
    std::string steel;

    bool operator==(const VerificationRequest&) const = default;
};

class CaseRecord {
public:
    CaseRecord() { reset(); }

    // Back to the state of a new case: every quantity 0, texts empty, n = 15.
    void reset();

    // item must be 0 to 10.
    float get(int item) const
    {
        assert(valid_item(item));
        return quantities_[static_cast<std::size_t>(item)];
    }
    // Refuses (returns false, changes nothing) any item outside 0 to 10.
    bool set(int item, float value);

    // The one rule on the quantities: the flange is at least as wide as the web.
    bool flange_fits() const { return get(item::flange) >= get(item::web); }

    const std::string& identifier() const { return identifier_; }
    void set_identifier(std::string text) { identifier_ = std::move(text); }

    const std::string& print_title() const { return print_title_; }
    void set_print_title(std::string text) { print_title_ = std::move(text); }

    // What the case's own row names to judge it by; the run's fills in
    // what it leaves empty.
    const VerificationRequest& verification() const { return verification_; }
    void set_verification(VerificationRequest request) { verification_ = std::move(request); }

    // The section's whole height where a table gives it (its H column);
    // 0 where none is given, and then h + h', the covers taken equal.
    float given_total_height() const { return total_height_; }
    void set_total_height(float height) { total_height_ = height; }

    const DesignActions& design_actions() const { return design_actions_; }
    void set_design_actions(DesignActions actions) { design_actions_ = actions; }

    static bool valid_item(int item) { return item >= 0 && item < item::count; }

    bool operator==(const CaseRecord&) const = default;

private:
    std::array<float, item::count> quantities_{};
    std::string identifier_;
    std::string print_title_;
    VerificationRequest verification_;
    float total_height_ = 0.0f;
    DesignActions design_actions_;
};

}  // namespace tbeam
