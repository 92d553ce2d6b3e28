/*
 * Restores a record to its starting values, for the constructor too, and stores quantities by
 * range-checked item number.
 */
#include "analysis/case_record.h"

namespace tbeam {

void CaseRecord::reset()
{
    quantities_.fill(0.0f);
    // Must follow the fill, which zeroes n too.
    quantities_[item::modular_ratio] = default_modular_ratio;
    identifier_.clear();
    print_title_.clear();
    verification_ = {};
    total_height_ = 0.0f;
    design_actions_ = {};
}

bool CaseRecord::set(int item, float value)
{
    if (!valid_item(item)) return false;
    quantities_[static_cast<std::size_t>(item)] = value;
    return true;
}

}  // namespace tbeam
