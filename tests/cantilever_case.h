// The worked example's cantilever, a negative moment, for the tests that
// print or draw it.
#pragma once

#include "analysis/case_record.h"

namespace tbeam::testing {

// The worked example's cantilever T5: Mf = -420 kg*m, h 28, h' 3,
// b = B = 25, d 4, Af' 6.16, Af 3.08, T 1500, n 10.
inline CaseRecord cantilever()
{
    CaseRecord r;
    r.set_identifier("T5");
    const float values[] = {-42000, 28, 3, 25, 25, 4, 6.16f, 3.08f, 1500};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    r.set(item::modular_ratio, 10);
    return r;
}

}  // namespace tbeam::testing
