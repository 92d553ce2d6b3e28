#include "analysis/ultimate_limit.h"

#include <algorithm>
#include <cmath>

namespace tbeam {

UltimateMaterials ultimate_materials(double fck, double fyk)
{
    UltimateMaterials m{};
    m.fck = fck;
    m.fyk = fyk;
    // §4.1.2.1.1.1: alpha_cc = 0.85, gamma_c = 1.5.
    m.fcd = 0.85 * fck / 1.5;
    // §4.1.2.1.1.3: gamma_s = 1.15.
    m.fyd = fyk / 1.15;
    // §4.1.2.1.2.1: the parabola-rectangle; over C50/60 the class's own
    // strains and exponent.
    if (fck <= 50.0) {
        m.eps_c2 = 0.002;
        m.eps_cu = 0.0035;
        m.exponent = 2.0;
    } else {
        const double q = std::pow((90.0 - fck) / 100.0, 4.0);
        m.eps_c2 = 0.002 + 0.000085 * std::pow(fck - 50.0, 0.53);
        m.eps_cu = 0.0026 + 0.035 * q;
        m.exponent = 1.4 + 23.4 * q;
    }
    return m;
}

namespace {

// The stress-strain law of the concrete integrated in closed form, per
// unit fcd: F(e) = the integral of sigma from 0 to e, G(e) = that of
// sigma times strain.
struct Parabola {
    double eps_c2;
    double exponent;

    // (1 - e / eps_c2) to a power, the parabola's usual 2 without pow().
    double power(double u, double p) const { return p == 3.0 ? u * u * u : p == 4.0 ? u * u * u * u : std::pow(u, p); }

    double F(double e) const
    {
        const double n = exponent;
        if (e <= eps_c2) {
            const double u = 1.0 - e / eps_c2;
            return e + eps_c2 / (n + 1.0) * (power(u, n + 1.0) - 1.0);
        }
        return eps_c2 - eps_c2 / (n + 1.0) + (e - eps_c2);
    }
    double G(double e) const
    {
        const double n = exponent;
        auto rise = [&](double u) {
            // The integral of u^n (1 - u) from u to 1, times eps_c2^2.
            return eps_c2 * eps_c2 * ((1.0 - power(u, n + 1.0)) / (n + 1.0) - (1.0 - power(u, n + 2.0)) / (n + 2.0));
        };
        if (e <= eps_c2) return e * e / 2.0 - rise(1.0 - e / eps_c2);
        return eps_c2 * eps_c2 / 2.0 - rise(0.0) + (e * e - eps_c2 * eps_c2) / 2.0;
    }
};

// The compressed concrete's force and its moment about the compressed
// edge, for a neutral axis at x.
struct Compression {
    double force;
    double moment;
};

class Balance {
public:
    Balance(const BendingSection& s, const UltimateMaterials& m, double fcd)
        : s_(s), m_(m), fcd_(fcd), law_{m.eps_c2, m.exponent}, yield_(m.fyd / steel_modulus)
    {
    }

    // A band [top, bottom] of the compressed zone, `width` wide: with the
    // strain eps_cu (1 - y / x) at depth y, its force is width x / eps_cu
    // times the difference of F, its moment width x^2 / eps_cu times that
    // less the difference of G over eps_cu.
    Compression band(double x, double top, double bottom, double width) const
    {
        bottom = std::min(bottom, x);
        if (!(bottom > top) || width <= 0.0) return {0.0, 0.0};
        const double cu = m_.eps_cu;
        const double e1 = cu * (1.0 - top / x);
        const double e2 = cu * (1.0 - bottom / x);
        const double f = law_.F(e1) - law_.F(e2);
        const double g = law_.G(e1) - law_.G(e2);
        return {fcd_ * width * x / cu * f, fcd_ * width * x * x / cu * (f - g / cu)};
    }

    Compression concrete(double x) const
    {
        const bool flanged = s_.slab > 0.0 && s_.flange_width > s_.web;
        if (!flanged) return band(x, 0.0, x, s_.web);
        const Compression flange = band(x, 0.0, s_.slab, s_.flange_width);
        const Compression web = band(x, s_.slab, x, s_.web);
        return {flange.force + web.force, flange.moment + web.moment};
    }

    // A bar's stress at depth y (compression positive), elastic-perfectly
    // plastic.
    double steel_stress(double x, double y) const
    {
        const double strain = m_.eps_cu * (x - y) / x;
        return std::clamp(strain, -yield_, yield_) * steel_modulus;
    }

    // Compression less tension: rises with x.
    double residual(double x) const
    {
        return concrete(x).force + s_.compression_steel * steel_stress(x, s_.cover)
               + s_.tension_steel * steel_stress(x, s_.depth);
    }

    // The moment about the tension steel of the forces at x.
    double moment(double x) const
    {
        const Compression c = concrete(x);
        return c.force * s_.depth - c.moment + s_.compression_steel * steel_stress(x, s_.cover) * (s_.depth - s_.cover);
    }

private:
    const BendingSection& s_;
    const UltimateMaterials& m_;
    double fcd_;
    Parabola law_;
    double yield_;
};

// Brent's method on [a, b], where f changes sign: the root to `tolerance`.
template <class F>
double brent_root(F&& f, double a, double b, double fa, double fb, double tolerance)
{
    double c = a, fc = fa, d = b - a, e = d;
    for (int i = 0; i < 200; ++i) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = 2.0 * 1e-16 * std::fabs(b) + 0.5 * tolerance;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0.0) return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            const double s = fb / fa;
            if (a == c) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                const double qa = fa / fc, r = fb / fc;
                p = s * (2.0 * m * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            else p = -p;
            if (2.0 * p < std::min(3.0 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = m;
            }
        } else {
            d = m;
            e = m;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0.0 ? tol : -tol);
        fb = f(b);
    }
    return b;
}

}  // namespace

std::optional<BendingResistance> bending_resistance(const BendingSection& s, const UltimateMaterials& m, double fcd)
{
    if (!(s.tension_steel > 0.0) || !(s.depth > 0.0) || !(s.web > 0.0) || !(fcd > 0.0)) return std::nullopt;
    const Balance balance(s, m, fcd);
    // At x = depth the tension steel is at rest and all else compressed; as x
    // falls to 0 the concrete's force goes with it and both steels pull.
    double low = s.depth * 1e-9;
    double high = s.depth;
    const double f_low = balance.residual(low);
    const double f_high = balance.residual(high);
    if (!(f_low < 0.0) || !(f_high > 0.0)) return std::nullopt;
    const double x = brent_root([&](double v) { return balance.residual(v); }, low, high, f_low, f_high, s.depth * 1e-13);
    BendingResistance r{};
    r.x = x;
    r.moment = balance.moment(x);
    r.steel_strain = m.eps_cu * (s.depth - x) / x;
    if (!std::isfinite(r.moment) || !std::isfinite(r.x)) return std::nullopt;
    return r;
}

ShearResistance shear_resistance(const ShearSection& s, const UltimateMaterials& m)
{
    constexpr double gamma_c = 1.5;
    ShearResistance r{};
    const double d = s.depth;
    const double bw = s.web;
    // §4.1.2.3.5.1, sigma_cp = 0.
    const double k = std::min(1.0 + std::sqrt(200.0 / d), 2.0);
    const double rho = std::min(s.longitudinal / (bw * d), 0.02);
    const double v_min = 0.035 * std::pow(k, 1.5) * std::sqrt(m.fck);
    r.without_stirrups = std::max(0.18 * k * std::cbrt(100.0 * rho * m.fck) / gamma_c, v_min) * bw * d;
    r.resistance = r.without_stirrups;
    r.stirrups = s.stirrup_area > 0.0;
    if (!r.stirrups) return r;
    // §4.1.2.3.5.2, vertical stirrups, alpha_c = 1, nu = 0.5: VRsd rises
    // with cot theta and VRcd falls over [1, 2.5], so the largest of their
    // minimum is where they meet, or at the bound nearer it.
    const double steel_per_cot = 0.9 * d * s.stirrup_area / s.spacing * m.fyd;
    const double strut = 0.9 * d * bw * 1.0 * 0.5 * m.fcd;
    auto concrete_at = [&](double c) { return strut * c / (1.0 + c * c); };
    double cot = 2.5;
    if (steel_per_cot * 2.5 > concrete_at(2.5)) {
        const double meet = strut / steel_per_cot - 1.0;
        cot = meet <= 1.0 ? 1.0 : std::sqrt(meet);
    }
    r.cot_theta = cot;
    r.steel = steel_per_cot * cot;
    r.concrete = concrete_at(cot);
    r.resistance = std::min(r.steel, r.concrete);
    return r;
}

StirrupMinimum stirrup_minimum(double web, double depth, double stirrup_area, double spacing)
{
    StirrupMinimum m{};
    m.per_metre = 1000.0 / spacing;
    m.area_per_metre = stirrup_area * m.per_metre;
    // §4.1.6.1.1: Ast >= 1.5 b mm2/m, at least three a metre, a spacing no
    // more than 0.8 of the effective depth.
    m.least_area_per_metre = 1.5 * web;
    m.largest_spacing = 0.8 * depth;
    m.area_short = m.area_per_metre < m.least_area_per_metre;
    m.count_short = m.per_metre < 3.0;
    m.spacing_over = spacing > m.largest_spacing;
    return m;
}

}  // namespace tbeam
