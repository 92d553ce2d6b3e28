#include "analysis/stress_check.h"

#include <cmath>
#include <limits>

namespace tbeam {

namespace {

// Every intermediate is a float and every expression is evaluated in the
// order written: the results must be reproducible to the last bit, which a
// wider type, pow() or a reordering would change.
StressResults sagging_check(const CaseRecord& record)
{
    const float m = record.get(item::moment);
    const float h = record.get(item::depth);
    const float hp = record.get(item::cover);
    float b = record.get(item::web);
    const float bf = record.get(item::flange);
    const float d = record.get(item::slab);
    const float afp = record.get(item::steel_compr);
    const float af = record.get(item::steel_tension);
    const float t = record.get(item::shear);
    const float n = record.get(item::modular_ratio);

    bool rectangle = false;
    float b0 = 0.0f;
    float w;
    float x;
    for (;;) {
        w = bf - b;
        const float p = (d * w + n * (af + afp)) / b;
        const float two_q = (2.0f * n * (afp * hp + af * h) + d * d * w) / b;
        x = -p + std::sqrt(p * p + two_q);
        // Neutral axis inside the slab: recompute once as a rectangle as wide
        // as the flange.
        if (x < d && !rectangle) {
            b0 = b;
            b = bf;
            rectangle = true;
            continue;
        }
        break;
    }

    const float xd = x - d;
    const float xhp = x - hp;
    const float hx = h - x;
    const float inertia = (bf * (x * x * x) - w * (xd * xd * xd)) / 3.0f
                          + n * (afp * (xhp * xhp) + af * (hx * hx));
    // Deliberate: the compression steel enters without n and the whole sum is
    // halved; stored results and printed reports rely on this lever arm.
    const float static_moment = (bf * (x * x) - w * (xd * xd) + afp * xhp) * 0.5f;

    float bz = b * inertia / static_moment;
    if (rectangle) bz = bz * b0 / b;  // the shear is carried by the web alone

    StressResults r;
    const float k = m / inertia;
    r.x = x;
    r.sigma_cls = x * k;
    r.tau_cls = t / bz;
    r.sigma_af = hx * n * k;
    r.sigma_af_prime = afp == 0.0f ? 0.0f : -n * xhp * r.sigma_cls / x;

    // From the check's own final values: after a fallback b is B and W is
    // 0 here, and the shear is carried by the web.
    const float web = rectangle ? b0 : b;
    const float sn = 0.5f * (bf * x * x - w * (x - d) * (x - d)) + n * afp * (x - hp);
    r.tau_z = t / (web * inertia / sn);
    return r;
}

}  // namespace

StressResults check(const CaseRecord& record)
{
    if (!hogging(record)) return sagging_check(record);

    const float top_steel = record.get(item::steel_compr);
    if (top_steel == 0.0f) {
        constexpr float none = std::numeric_limits<float>::quiet_NaN();
        StressResults r;
        r.x = r.sigma_cls = r.tau_cls = r.sigma_af = r.tau_z = none;
        r.sigma_af_prime = 0.0f;
        return r;
    }

    // Turned over: the bottom edge on top, a rectangle as wide as the web.
    CaseRecord turned = record;
    turned.set(item::moment, -record.get(item::moment));
    turned.set(item::flange, record.get(item::web));
    turned.set(item::slab, 0.0f);
    turned.set(item::steel_compr, record.get(item::steel_tension));
    turned.set(item::steel_tension, top_steel);
    // Measured from the bottom edge: the top steel at H - h', the bottom
    // one at H - h. Without H the covers are equal and these are h and h'.
    if (const float height = record.given_total_height(); height > 0.0f) {
        turned.set(item::depth, height - record.get(item::cover));
        turned.set(item::cover, height - record.get(item::depth));
    }
    const StressResults t = sagging_check(turned);

    StressResults r = t;
    r.sigma_af_prime = t.sigma_af;
    r.sigma_af = t.sigma_af_prime;
    return r;
}

}  // namespace tbeam
