/*
 * Pins down how numbers and dates are written and read, in four areas: floats as free text or in a
 * # picture, rounding and print zones, typed decimals, and day/month/year dates. The larger groups
 * are tables: a struct holds the input and the expected result, a parameterized fixture carries it
 * to one test body, and the case's name becomes the test's name. Expected texts are compared
 * character by character, so blanks count as much as digits. Typed numbers are also checked in
 * bulk against the standard library's own reading.
 */
#include "format/number_entry.h"
#include "format/print_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <limits>
#include <string>

namespace tbeam {
namespace {

struct FreeFormatCase {
    std::string name;
    float value;
    std::string text;
    // GoogleTest finds this by argument-dependent lookup and uses it to show the parameter, so a
    // failure names the case.
    friend void PrintTo(const FreeFormatCase& c, std::ostream* os) { *os << c.name; }
};

class FreeFormat : public testing::TestWithParam<FreeFormatCase> {};

// The first place holds a minus or a blank, and a blank always follows the digits. At most seven
// significant digits are kept: -155.27742 becomes "-155.2774 ", and 123456789 goes over to an
// exponent as 1.234568E+08.
TEST_P(FreeFormat, WritesSignDigitsAndATrailingBlank) { EXPECT_EQ(free_format(GetParam().value), GetParam().text); }

// The generator at the end turns each name into part of a test name, so names must be unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    PrintFormat, FreeFormat,
    testing::Values(FreeFormatCase{"Fraction", 2.5f, " 2.5 "}, FreeFormatCase{"Whole", 250.0f, " 250 "},
                    FreeFormatCase{"LeadingZero", 0.5f, " 0.5 "}, FreeFormatCase{"Negative", -155.27742f, "-155.2774 "},
                    FreeFormatCase{"SevenDigits", 0.6460001f, " 0.6460001 "},
                    FreeFormatCase{"Large", 123456789.0f, " 1.234568E+08 "},
                    FreeFormatCase{"Small", 1e-5f, " 1E-05 "}, FreeFormatCase{"Zero", 0.0f, " 0 "},
                    FreeFormatCase{"MinusZero", -0.0f, " 0 "},
                    FreeFormatCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), " n.d. "},
                    FreeFormatCase{"MinusInfinity", -std::numeric_limits<float>::infinity(), " n.d. "}),
    [](const auto& info) { return info.param.name; });

struct PictureCase {
    std::string name;
    std::string pic;
    float value;
    std::string text;
    friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
};

class Picture : public testing::TestWithParam<PictureCase> {};

// The run of # with its point is one field, right-aligned, and a minus sign takes a place in it.
// "##.#" is four wide, so 5.2378998 gives " 5.2" and -0.25 gives "-0.3". A value that does not fit
// pushes the line wider instead of losing digits: 123.46 needs five places and comes out as
// "123.5".
TEST_P(Picture, RoundsAndAlignsInTheHashPositions)
{
    EXPECT_EQ(picture(GetParam().pic, GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    PrintFormat, Picture,
    testing::Values(
        PictureCase{"NeutralAxis", "X = ##.#", 5.2378998f, "X =  5.2"},
        PictureCase{"ConcreteStress", "SIGMA cls = ###.#", 16.745991f, "SIGMA cls =  16.7"},
        PictureCase{"CompressionSteel", "SIGMA Af' = #####", -155.27742f, "SIGMA Af' =  -155"},
        PictureCase{"TensionSteel", "SIGMA Af  = ####", 612.02203f, "SIGMA Af  =  612"},
        // 0.25 and 2.5 are exact binary values: a true half way, away from zero.
        PictureCase{"HalfWayUp", "X = ##.#", 0.25f, "X =  0.3"},
        PictureCase{"HalfWayNegative", "X = ##.#", -0.25f, "X = -0.3"},
        PictureCase{"HalfWayWhole", "SIGMA Af  = ####", 2.5f, "SIGMA Af  =    3"},
        // 0.35 is stored a little below the half way, so it rounds down.
        PictureCase{"JustBelowHalf", "X = ##.#", 0.35f, "X =  0.3"},
        PictureCase{"CarryIntoNewDigit", "X = ##.#", 9.96f, "X = 10.0"},
        PictureCase{"NegativeRoundingToZero", "X = ##.#", -0.04f, "X =  0.0"},
        PictureCase{"TooWideWrittenWhole", "X = ##.#", 123.46f, "X = 123.5"},
        PictureCase{"NegativeTooWide", "SIGMA Af  = ####", -12345.0f, "SIGMA Af  = -12345"},
        PictureCase{"NotANumber", "SIGMA Af' = #####", std::numeric_limits<float>::quiet_NaN(), "SIGMA Af' =  n.d."},
        PictureCase{"InfinityNarrowField", "X = ##.#", std::numeric_limits<float>::infinity(), "X = n.d."},
        PictureCase{"Huge", "SIGMA Af  = ####", 3e12f, "SIGMA Af  = 3000000053248"},
        // Past 2^52 with a decimal: the exact binary value, written whole.
        PictureCase{"HugeWithADecimal", "X = ##.#", 1e20f, "X = 100000002004087734272.0"},
        PictureCase{"SixDecimalsJustAboveHalf", "#.######", 0.1234565f, "0.123457"}),
    [](const auto& info) { return info.param.name; });

// 9.5 and 10.5 stand together because rounding half to even would give 10 for both; here they must
// give 10 and 11.
TEST(PrintFormat, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(round_half_away(2.5f), 3.0f);
    EXPECT_EQ(round_half_away(9.5f), 10.0f);
    EXPECT_EQ(round_half_away(10.5f), 11.0f);
    EXPECT_EQ(round_half_away(-2.5f), -3.0f);
    EXPECT_EQ(round_half_away(2.4999998f), 2.0f);
    EXPECT_EQ(round_half_away(-2.4999998f), -2.0f);
    // The float just below one half: adding 0.5 to it in float arithmetic already gives 1.0, so
    // adding a half and cutting would fail here.
    EXPECT_EQ(round_half_away(0.49999997f), 0.0f);
    EXPECT_EQ(round_half_away(-0.5f), -1.0f);
    EXPECT_EQ(round_half_away(1e30f), 1e30f);
    EXPECT_TRUE(std::isnan(round_half_away(std::numeric_limits<float>::quiet_NaN())));
}

// Zones start at columns 1, 15, 29 and so on up to 71 and beyond. A column that already starts a
// zone still moves to the next, so 15 gives 29, while 14, the last of the first zone, gives 15.
TEST(PrintFormat, ZonesAreFourteenWideAndAlwaysMoveOn)
{
    EXPECT_EQ(next_zone_column(1), 15);
    EXPECT_EQ(next_zone_column(10), 15);
    EXPECT_EQ(next_zone_column(14), 15);
    EXPECT_EQ(next_zone_column(15), 29);
    EXPECT_EQ(next_zone_column(70), 71);
}

struct ParseCase {
    std::string name;
    std::string typed;
    bool accepted;
    // Compared only when the entry is accepted; refused cases carry a plain 0.
    float value;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseNumber : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumber, AcceptsOnlyPlainDecimals)
{
    const auto& c = GetParam();
    const auto parsed = parse_number(c.typed);
    // Must be an ASSERT: it ends the test before an empty result could be dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(*parsed, c.value);
        // -0.0f and 0.0f compare equal, so only the sign bit shows that "-0" keeps its minus.
        EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value));
    }
}

// An empty or blank entry is accepted as zero, and one too small for a float becomes zero, but one
// too large is refused. In SingleRounding the entry lies just above the middle between 1 and the
// next float; the nearest double is that middle exactly, and a second rounding would go to the
// even neighbour, 1.
INSTANTIATE_TEST_SUITE_P(
    NumberEntry, ParseNumber,
    testing::Values(ParseCase{"Whole", "300", true, 300.0f}, ParseCase{"Empty", "", true, 0.0f},
                    ParseCase{"Blanks", "   ", true, 0.0f}, ParseCase{"BlanksAround", "  2.5 ", true, 2.5f},
                    ParseCase{"Comma", "2,5", true, 2.5f}, ParseCase{"LeadingPoint", ".5", true, 0.5f},
                    ParseCase{"TrailingPoint", "5.", true, 5.0f}, ParseCase{"Signs", "-7.5", true, -7.5f},
                    ParseCase{"PlusSign", "+3", true, 3.0f}, ParseCase{"Exponent", "1.5E3", true, 1500.0f},
                    ParseCase{"NegativeExponent", "25e-1", true, 2.5f}, ParseCase{"MinusZero", "-0", true, -0.0f},
                    // Rounded once, straight to float: through double this
                    // entry would round twice and land one step lower.
                    ParseCase{"SingleRounding", "1.00000005960464477550", true, 1.00000011920928955078125f},
                    ParseCase{"Underflow", "1e-60", true, 0.0f}, ParseCase{"Overflow", "1e39", false, 0},
                    ParseCase{"Letters", "abc", false, 0}, ParseCase{"TrailingGarbage", "12x", false, 0},
                    ParseCase{"InnerBlank", "1 2", false, 0}, ParseCase{"PointAlone", ".", false, 0},
                    ParseCase{"SignAlone", "-", false, 0}, ParseCase{"TwoPoints", "1.2.3", false, 0},
                    ParseCase{"BareExponent", "1e", false, 0}, ParseCase{"Hexadecimal", "0x10", false, 0},
                    ParseCase{"Infinity", "inf", false, 0}, ParseCase{"NotANumber", "nan", false, 0}),
    [](const auto& info) { return info.param.name; });

// Every decimal read is the float nearest to it, however it is read: short
// ones and long ones, both marks, signs, leading zeros, every place of the
// mark, against the standard library's reading of the same decimal.
TEST(ParseNumberRounding, EveryDecimalIsTheNearestFloat)
{
    // The fixed seed and plain remainders give the same entries on every run.
    std::mt19937 random(20261224);
    for (int n = 0; n < 300000; ++n) {
        const int length = 1 + static_cast<int>(random() % 12);
        std::string digits;
        for (int k = 0; k < length; ++k) digits += static_cast<char>('0' + random() % 10);
        // A mark equal to the length means no point at all, and 0 puts it before the first digit,
        // as in ".123".
        const std::size_t mark = random() % (digits.size() + 1);
        std::string point = digits;
        if (mark < digits.size()) point.insert(mark, 1, '.');
        if (random() % 4 == 0) point.insert(0, 1, '-');
        float expected = 0.0f;
        // Read before the comma form is made, since from_chars takes only a point.
        std::from_chars(point.data(), point.data() + point.size(), expected);
        std::string comma = point;
        std::replace(comma.begin(), comma.end(), '.', ',');
        for (const std::string& typed : {point, comma}) {
            const auto parsed = parse_number(typed);
            ASSERT_TRUE(parsed.has_value()) << typed;
            // Comparing bits also tells -0 from 0, and ASSERT stops at the first wrong entry
            // instead of printing thousands.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*parsed), std::bit_cast<std::uint32_t>(expected)) << typed;
        }
    }
}

TEST(PrintFormat, WholeCutsTowardZeroWithoutOverflow)
{
    EXPECT_EQ(whole(2.9f), 2.0f);
    EXPECT_EQ(whole(-2.9f), -2.0f);
    // 3e38 is beyond every standard integer type, so cutting by way of an integer conversion would
    // break here.
    EXPECT_EQ(whole(3e38f), 3e38f);
    EXPECT_TRUE(std::isnan(whole(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// Day and month need two digits and the separator must be a slash. February 29 follows the full
// leap rule: 2000 divides by 400 and has one, 1900 divides only by 100 and has none.
TEST(Dates, AreDayMonthYearAndRealDays)
{
    for (const char* good : {"02/01/2027", "29/02/2028", "31/12/1999", "29/02/2000"}) EXPECT_TRUE(is_date(good)) << good;
    for (const char* bad : {"2/1/2027", "29/02/2027", "31/04/2027", "00/01/2027", "01/13/2027", "01-01-2027", "29/02/1900", ""}) {
        EXPECT_FALSE(is_date(bad)) << bad;
    }
    // Ties the two functions together: whatever day the test runs, today's text must pass the same
    // check.
    EXPECT_TRUE(is_date(today()));
}

}  // namespace
}  // namespace tbeam
