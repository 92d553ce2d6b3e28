#include "table/cell_number.h"

#include <charconv>

#include "format/number_entry.h"

#include <array>
#include <optional>

namespace tbeam::table {

namespace {

// The marks a cell may have between its digits, each by its own code point.
constexpr char32_t point = '.';
constexpr char32_t comma = ',';
constexpr char32_t no_break_space = 0xa0;
constexpr char32_t narrow_no_break_space = 0x202f;
constexpr char32_t right_single_quote = 0x2019;
constexpr char32_t minus_sign = 0x2212;

// The code point at `i` among the few a number cell may hold, with its
// length in bytes; 0 for anything else that is not ASCII.
char32_t code_point(std::string_view s, std::size_t i, std::size_t& length)
{
    const auto b = static_cast<unsigned char>(s[i]);
    length = 1;
    if (b < 0x80) return b;
    auto is = [&](std::string_view bytes) { return s.substr(i, bytes.size()) == bytes; };
    if (is("\xc2\xa0")) {
        length = 2;
        return no_break_space;
    }
    length = 3;
    if (is("\xe2\x80\xaf")) return narrow_no_break_space;
    if (is("\xe2\x80\x99")) return right_single_quote;
    if (is("\xe2\x88\x92")) return minus_sign;
    length = 1;
    return 0;
}

bool is_blank(char32_t c) { return c == ' ' || c == no_break_space || c == narrow_no_break_space; }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_grouping_only(char32_t c) { return is_blank(c) || c == '\'' || c == right_single_quote; }
DecimalMark mark_of(char32_t c) { return c == comma ? DecimalMark::comma : DecimalMark::point; }
DecimalMark other(DecimalMark m) { return m == DecimalMark::comma ? DecimalMark::point : DecimalMark::comma; }

// A cell split into its parts: the mantissa as digit runs and the marks
// between them (a mark may stand first or last: ",5", "5,"), the exponent.
struct Parts {
    static constexpr std::size_t most = 24;  // runs: far more than any float needs
    bool negative = false;
    bool empty = false;
    std::array<std::string_view, most> runs{};
    std::array<char32_t, most + 1> marks{};  // marks[i] stands before runs[i]; marks[count] after the last
    std::size_t count = 0;                   // digit runs
    std::string_view exponent;               // its digits, with a leading '-' or '+'
    bool has_exponent = false;
};

bool split(std::string_view cell, Parts& p)
{
    // The blanks at the ends.
    std::size_t begin = 0, end = cell.size(), length = 0;
    while (begin < end && is_blank(code_point(cell, begin, length))) begin += length;
    while (end > begin) {
        std::size_t at = end - 1;
        while (at > begin && (static_cast<unsigned char>(cell[at]) & 0xc0) == 0x80) --at;
        if (!is_blank(code_point(cell, at, length)) || at + length != end) break;
        end = at;
    }
    const std::string_view s = cell.substr(begin, end - begin);
    if (s.empty()) {
        p.empty = true;
        return true;
    }
    std::size_t i = 0;
    const char32_t sign = code_point(s, 0, length);
    if (sign == '-' || sign == '+' || sign == minus_sign) {
        p.negative = sign != '+';
        i = length;
    }
    bool mark_pending = false;
    while (i < s.size()) {
        const char32_t c = code_point(s, i, length);
        if (is_digit(c)) {
            if (p.count == Parts::most) return false;
            const std::size_t start = i;
            while (i < s.size() && is_digit(static_cast<unsigned char>(s[i]))) ++i;
            if (!mark_pending && p.count > 0) return false;
            p.runs[p.count++] = s.substr(start, i - start);
            mark_pending = false;
            continue;
        }
        if (c == 'e' || c == 'E') break;
        if (c != point && c != comma && !is_grouping_only(c)) return false;
        // Two marks in a row are no number.
        if (mark_pending) return false;
        p.marks[p.count] = c;
        mark_pending = true;
        i += length;
    }
    if (p.count == 0) return false;
    if (i < s.size()) {
        // The exponent: e, a sign, digits, to the end.
        p.has_exponent = true;
        std::size_t k = i + 1;
        const std::size_t digits_from = k < s.size() && (s[k] == '+' || s[k] == '-') ? k + 1 : k;
        std::size_t j = digits_from;
        while (j < s.size() && is_digit(static_cast<unsigned char>(s[j]))) ++j;
        if (j == digits_from || j != s.size()) return false;
        p.exponent = s.substr(k);
    }
    return true;
}

// What the cell's '.' and ',' are.
struct Marks {
    std::size_t points = 0, commas = 0;
    std::size_t last = 0;       // where the last of them stands (a marks[] index)
    char32_t last_kind = 0;
    char32_t grouping_only = 0;  // a blank or an apostrophe between groups, if any
    bool mixed_grouping = false;
};

Marks marks_of(const Parts& p)
{
    Marks m;
    for (std::size_t i = 0; i <= p.count; ++i) {
        const char32_t c = p.marks[i];
        if (c == 0) continue;
        if (c == point || c == comma) {
            (c == point ? m.points : m.commas) += 1;
            m.last = i;
            m.last_kind = c;
        } else if (m.grouping_only == 0 || m.grouping_only == c) {
            m.grouping_only = c;
        } else {
            m.mixed_grouping = true;
        }
    }
    return m;
}

// A single '.' or ',' that can only be a decimal mark by the rules that
// decide a table's: not before exactly three digits, or before three and
// an exponent, or after a leading 0 or no digit.
bool decisive_single(const Parts& p, const Marks& m)
{
    const std::size_t at = m.last;
    const bool before_three = at < p.count && p.runs[at].size() == 3;
    const bool after_leading_zero = at == 0 || p.runs[0].front() == '0';
    return !before_three || p.has_exponent || after_leading_zero;
}

DecimalMark shown(const Parts& p, const Marks& m)
{
    if (m.points > 0 && m.commas > 0) return mark_of(m.last_kind);
    if (m.points + m.commas >= 2) return other(mark_of(m.last_kind));
    if (m.points + m.commas == 1 && decisive_single(p, m)) return mark_of(m.last_kind);
    return DecimalMark::undecided;
}


// Nearly every cell is digits with at most a sign and one mark that
// cannot group: read at once, as a typed number is, or nothing.
std::optional<CellNumber> plain_cell(std::string_view cell, DecimalMark mark)
{
    std::size_t i = cell.size() > 0 && cell[0] == '-' ? 1 : 0;
    const std::size_t digits_from = i;
    std::size_t mark_at = std::string_view::npos;
    // The first digits as one integer, for a short decimal.
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c >= '0' && c <= '9') {
            if (digits++ < short_decimal_digits) value = 10 * value + static_cast<std::uint32_t>(c - '0');
            continue;
        }
        if ((c != '.' && c != ',') || mark_at != std::string_view::npos) return std::nullopt;
        mark_at = i;
    }
    if (cell.size() == digits_from || (mark_at == digits_from && cell.size() == digits_from + 1)) return std::nullopt;
    if (mark_at != std::string_view::npos) {
        // Before exactly three digits, after a digit that is not a leading
        // 0: a mark that may group, for the whole reader.
        const bool may_group = cell.size() - mark_at - 1 == 3 && mark_at > digits_from && cell[digits_from] != '0';
        if (may_group) return std::nullopt;
        if (mark != DecimalMark::undecided && mark_of(cell[mark_at]) != mark) return CellNumber{CellNumber::Kind::other_mark};
    }
    const std::size_t decimals = mark_at == std::string_view::npos ? 0 : cell.size() - mark_at - 1;
    auto number = short_decimal(value, digits, decimals, digits_from == 1);
    if (!number) number = parse_number(cell);
    if (!number) return CellNumber{CellNumber::Kind::out_of_range};
    return CellNumber{CellNumber::Kind::number, *number == 0.0f ? 0.0f : *number};
}

}  // namespace

DecimalMark mark_shown(std::string_view cell)
{
    Parts p;
    if (!split(cell, p) || p.empty) return DecimalMark::undecided;
    return shown(p, marks_of(p));
}

namespace {

// Any cell but the plain ones, by the whole grammar; `decimal`, where
// given, gets the number as a plain decimal with a point.
CellNumber read_by_grammar(std::string_view cell, DecimalMark mark, std::string* decimal)
{
    using Kind = CellNumber::Kind;
    Parts p;
    if (!split(cell, p)) return {Kind::not_a_number};
    if (p.empty) return {Kind::number, 0.0f, true};
    const Marks m = marks_of(p);
    if (m.mixed_grouping) return {Kind::not_a_number};

    // Where the decimal mark stands (none: an integer), and what groups.
    std::size_t decimal_at = Parts::most + 1;
    char32_t grouping = m.grouping_only;
    auto groups_too = [&](char32_t c) {
        if (grouping != 0 && grouping != c) return false;
        grouping = c;
        return true;
    };
    const std::size_t marks = m.points + m.commas;
    if (marks > 0) {
        const DecimalMark cell_mark = shown(p, m);
        const DecimalMark single = mark_of(m.last_kind);
        if (m.points > 0 && m.commas > 0) {
            // The last one is the decimal mark, and only once.
            if ((single == DecimalMark::point ? m.points : m.commas) != 1) return {Kind::not_a_number};
            if (mark != DecimalMark::undecided && cell_mark != mark) return {Kind::other_mark};
            decimal_at = m.last;
            if (!groups_too(single == DecimalMark::point ? comma : point)) return {Kind::not_a_number};
        } else if (marks >= 2) {
            if (mark != DecimalMark::undecided && cell_mark != mark) return {Kind::other_mark};
            if (!groups_too(m.last_kind)) return {Kind::not_a_number};
        } else {
            // A single mark: a decimal one where it cannot group (by the
            // table's rules, or a group before it that is no group), else as
            // the table's mark says.
            const bool cannot_group = decisive_single(p, m) || grouping != 0 || p.runs[m.last - 1].size() > 3;
            if (cannot_group) {
                if (mark != DecimalMark::undecided && single != mark) return {Kind::other_mark};
                decimal_at = m.last;
            } else if (mark == DecimalMark::undecided) {
                return {Kind::ambiguous};
            } else if (single == mark) {
                decimal_at = m.last;
            } else if (!groups_too(m.last_kind)) {
                return {Kind::not_a_number};
            }
        }
    }

    // The integer part's groups: one to three digits, then threes; the
    // fraction one run of digits.
    const std::size_t integer_runs = decimal_at <= p.count ? decimal_at : p.count;
    if (decimal_at > p.count && p.marks[p.count] != 0) return {Kind::not_a_number};  // a grouping mark last
    if (p.marks[0] != 0 && decimal_at != 0) return {Kind::not_a_number};             // a grouping mark first
    for (std::size_t i = 1; i < integer_runs; ++i) {
        if (p.runs[i].size() != 3 || p.marks[i] != grouping) return {Kind::not_a_number};
    }
    if (integer_runs > 1 && p.runs[0].size() > 3) return {Kind::not_a_number};
    if (decimal_at <= p.count && decimal_at + 1 < p.count) return {Kind::not_a_number};

    // As a plain decimal, rounded once to single precision.
    char plain[128];
    std::size_t n = 0;
    auto put = [&](std::string_view text) {
        for (const char c : text) {
            if (n < sizeof plain) plain[n++] = c;
        }
    };
    if (p.negative) put("-");
    for (std::size_t i = 0; i < integer_runs; ++i) put(p.runs[i]);
    if (integer_runs == 0) put("0");
    if (decimal_at <= p.count) {
        put(".");
        if (decimal_at < p.count) put(p.runs[decimal_at]);
    }
    if (p.has_exponent) {
        put("e");
        put(p.exponent);
    }
    if (n == sizeof plain) return {Kind::out_of_range};
    const auto value = parse_number(std::string_view(plain, n));
    // The grammar is right: only a value past a float's range is refused.
    if (!value) return {Kind::out_of_range};
    if (decimal != nullptr) decimal->assign(plain, n);
    return {Kind::number, *value == 0.0f ? 0.0f : *value};
}

}  // namespace

CellNumber read_cell_number(std::string_view cell, DecimalMark mark)
{
    if (const auto plain = plain_cell(cell, mark)) return *plain;
    return read_by_grammar(cell, mark, nullptr);
}

std::optional<double> read_cell_double(std::string_view cell, DecimalMark mark)
{
    std::string decimal;
    CellNumber r;
    if (const auto plain = plain_cell(cell, mark)) {
        r = *plain;
        decimal.assign(cell);
        for (char& c : decimal) c = c == ',' ? '.' : c;
    } else {
        r = read_by_grammar(cell, mark, &decimal);
    }
    if (r.kind != CellNumber::Kind::number) return std::nullopt;
    if (r.empty) return 0.0;
    double value = 0.0;
    const char* first = decimal.data() + (!decimal.empty() && decimal[0] == '+' ? 1 : 0);
    const auto [end, fault] = std::from_chars(first, decimal.data() + decimal.size(), value);
    if (fault != std::errc() || end != decimal.data() + decimal.size()) return std::nullopt;
    return value == 0.0 ? 0.0 : value;
}

std::string shown_text(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\0': shown += "\\0"; continue;
        case '\t': shown += "\\t"; continue;
        case '\r': shown += "\\r"; continue;
        case '\n': shown += "\\n"; continue;
        default: break;
        }
        if (b < 0x20 || b == 0x7f) {
            constexpr char hex[] = "0123456789abcdef";
            shown += "\\x";
            shown += hex[b >> 4];
            shown += hex[b & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string cell_note(std::string_view column, std::string_view text, const CellNumber& reading, DecimalMark mark)
{
    std::string note = "colonna " + std::string(column) + ": '" + shown_text(text) + "'";
    switch (reading.kind) {
    case CellNumber::Kind::number: return {};
    case CellNumber::Kind::not_a_number: return note + " non e' un numero";
    case CellNumber::Kind::out_of_range: return note + " fuori dall'intervallo";
    case CellNumber::Kind::other_mark:
        return note + (mark == DecimalMark::comma ? ": la tabella ha la virgola decimale" : ": la tabella ha il punto decimale");
    case CellNumber::Kind::ambiguous: break;
    }
    // The two readings: the mark as a decimal one, written with a comma and
    // without the zeros that end the fraction, and as grouping.
    Parts p;
    split(text, p);
    std::string integer, fraction;
    const std::string sign = p.negative ? "-" : "";
    for (std::size_t i = 0; i + 1 < p.count; ++i) integer += p.runs[i];
    fraction = std::string(p.runs[p.count - 1]);
    std::string short_fraction = fraction;
    while (!short_fraction.empty() && short_fraction.back() == '0') short_fraction.pop_back();
    return note + " ambiguo: " + sign + integer + (short_fraction.empty() ? "" : "," + short_fraction) + " o " + sign + integer + fraction
           + "?";
}

}  // namespace tbeam::table
