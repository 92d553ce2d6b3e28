#include "format/print_format.h"

#include <tuple>

#include <ctime>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tbeam {

std::string fixed_decimals(double value, int decimals)
{
    // Rounded half away from zero, as the screen's pictures round, then
    // written with the point whatever the locale; no call into libm.
    if (!std::isfinite(value)) return std::string(not_available);
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i) scale *= 10.0;
    const double scaled = std::fabs(value * scale);
    // Past 2^53 every double is whole already.
    if (scaled < 9.0e15) value = std::copysign(static_cast<double>(static_cast<std::int64_t>(scaled + 0.5)), value) / scale;
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    std::string out(text, end);
    if (out.find_first_not_of("-0.") == std::string::npos && out.front() == '-') out.erase(0, 1);
    return out;
}

std::string two_decimals(float value) { return fixed_decimals(value, 2); }

std::string free_format(float value)
{
    std::string out;
    // Minus zero is shown as zero.
    out += value < 0.0f ? '-' : ' ';
    if (std::isfinite(value)) {
        // printf's "%.7G", which to_chars gives as it defines it, without
        // the parsing of a format that took a tenth of a booklet's time;
        // only its exponent is written in capitals.
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<double>(std::fabs(value)),
                                           std::chars_format::general, 7);
        for (char* at = digits; at < written.ptr; ++at) out += *at == 'e' ? 'E' : *at;
    } else {
        out = " ";
        out += not_available;
    }
    out += ' ';
    return out;
}

namespace {

// The magnitude of `value` with `decimals` digits after the point, rounded
// half away from zero on the exact binary value: the expansion printed with
// 160 decimals is exact for every float, so the digit after the last kept
// one decides alone.
std::string rounded_magnitude(float value, int decimals)
{
    // A float's 24 bits times 10^d (at most 2^d and 14 bits of 5^d for d <=
    // 6) is exact in double, and so are its whole part and the comparison
    // of what is left with one half: the same rounding as the expansion
    // below, without printing 160 decimals. Past 2^52 the expansion decides.
    if (decimals >= 0 && decimals <= 6) {
        double scale = 1.0;
        for (int i = 0; i < decimals; ++i) scale *= 10.0;
        const double scaled = static_cast<double>(std::fabs(value)) * scale;
        if (scaled < 4503599627370496.0) {
            auto whole = static_cast<std::uint64_t>(scaled);
            if (scaled - static_cast<double>(whole) >= 0.5) ++whole;
            char digits[32];
            char* end = digits + sizeof digits;
            char* at = end;
            for (int digit = 0; digit <= decimals || whole > 0; ++digit) {
                if (digit == decimals && decimals > 0) *--at = '.';
                *--at = static_cast<char>('0' + whole % 10);
                whole /= 10;
            }
            return std::string(at, end);
        }
    }
    char exact[256];
    std::snprintf(exact, sizeof exact, "%.160f", static_cast<double>(std::fabs(value)));
    std::string s(exact);
    const std::size_t point = s.find('.');
    const std::size_t keep = decimals > 0 ? point + 1 + static_cast<std::size_t>(decimals) : point;
    const bool up = s[keep == point ? point + 1 : keep] >= '5';
    s.resize(keep);
    if (up) {
        std::size_t i = s.size();
        for (;;) {
            if (i == 0) {
                s.insert(s.begin(), '1');
                break;
            }
            --i;
            if (s[i] == '.') continue;
            if (s[i] == '9') {
                s[i] = '0';
                continue;
            }
            ++s[i];
            break;
        }
    }
    return s;
}

}  // namespace

std::string picture(std::string_view pic, float value)
{
    const std::size_t first = pic.find('#');
    if (first == std::string_view::npos) return std::string(pic);
    std::string out(pic.substr(0, first));
    const std::string_view field = pic.substr(first);
    const std::size_t width = field.size();
    const std::size_t point = field.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(width - point - 1);

    std::string number;
    if (!std::isfinite(value)) {
        number = std::string(not_available);
    } else {
        number = rounded_magnitude(value, decimals);
        const bool zero = number.find_first_not_of("0.") == std::string::npos;
        if (value < 0.0f && !zero) number.insert(number.begin(), '-');
    }
    if (number.size() < width) out.append(width - number.size(), ' ');
    out += number;
    return out;
}

float round_half_away(float value)
{
    // The same as std::round, kept free of libm so the program starts and
    // stays as small as a bare curses program; value - whole is exact.
    const float whole = std::trunc(value);
    return std::fabs(value - whole) >= 0.5f ? whole + std::copysign(1.0f, value) : whole;
}

float whole(float value)
{
    // std::trunc, written out so that no call into libm is made: past 2^23
    // every float is whole already (and NaN and infinity stay as they are).
    if (!(std::fabs(value) < 8388608.0f)) return value;
    return std::copysign(static_cast<float>(static_cast<std::int32_t>(value)), value);
}

void append_shortest(std::string& out, float value, char decimal_mark)
{
    if (!std::isfinite(value)) {
        out.append(not_available);
        return;
    }
    char digits[32];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    if (decimal_mark != '.') {
        for (char* c = digits; c != end; ++c) {
            if (*c == '.') *c = decimal_mark;
        }
    }
    out.append(digits, end);
}

std::string shortest(float value, char decimal_mark)
{
    std::string out;
    append_shortest(out, value, decimal_mark);
    return out;
}

int next_zone_column(int col)
{
    const int zone = (col - 1) / print_zone_width + 1;
    return zone * print_zone_width + 1;
}

bool is_date(std::string_view text)
{
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
    int parts[3] = {};
    for (const auto& [at, length, index] : {std::tuple{0, 2, 0}, std::tuple{3, 2, 1}, std::tuple{6, 4, 2}}) {
        for (int i = at; i < at + length; ++i) {
            const char c = text[static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') return false;
            parts[index] = parts[index] * 10 + (c - '0');
        }
    }
    const int day = parts[0], month = parts[1], year = parts[2];
    if (month < 1 || month > 12 || day < 1 || year < 1) return false;
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d/%m/%Y", &local);
    return text;
}

}  // namespace tbeam
