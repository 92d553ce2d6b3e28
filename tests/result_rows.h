// The five results as the screen shows them: the row, the picture, the
// figure. Written here once for the tests that check the panel.
#pragma once

#include "analysis/stress_check.h"

#include <array>

namespace tbeam::testing {

struct ResultRow {
    int row;
    const char* picture;
    float StressResults::*value;
};

inline constexpr std::array<ResultRow, 5> result_rows{{
    {7, "X = ##.#", &StressResults::x},
    {9, "SIGMA cls = ###.#", &StressResults::sigma_cls},
    {11, "Tau cls   = ##.#", &StressResults::tau_cls},
    {17, "SIGMA Af' = #####", &StressResults::sigma_af_prime},
    {19, "SIGMA Af  = ####", &StressResults::sigma_af},
}};

}  // namespace tbeam::testing
