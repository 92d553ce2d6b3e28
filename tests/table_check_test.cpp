// A table of cases checked as the program opens it: a header with every
// column, no identifier on two rows, and where each fault lies; the set of
// identifiers the check keeps.
#include "table/identifier_set.h"
#include "table/table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tbeam::table {
namespace {

namespace fs = std::filesystem;

// B0, B1, ...: as a building's beams are often named.
std::string beam(int i)
{
    std::string name = "B";
    name += std::to_string(i);
    return name;
}

TEST(IdentifierSet, HoldsEachIdentifierOnceThroughEveryGrowth)
{
    IdentifierSet set;
    constexpr int count = 100000;
    for (int i = 0; i < count; ++i) ASSERT_TRUE(set.insert(beam(i))) << i;
    EXPECT_EQ(set.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ASSERT_FALSE(set.insert(beam(i))) << i;
    // A key that begins another is not that other.
    EXPECT_TRUE(set.insert("B"));
    EXPECT_FALSE(set.insert("B"));
    EXPECT_EQ(set.size(), static_cast<std::size_t>(count) + 1);
}

TEST(IdentifierSet, RoomMadeInAdvanceKeepsWhatIsIn)
{
    IdentifierSet set;
    ASSERT_TRUE(set.insert("T1"));
    set.reserve(50000);
    EXPECT_FALSE(set.insert("T1"));
    EXPECT_TRUE(set.insert("T2"));
    set.reserve(10);
    EXPECT_FALSE(set.insert("T2"));
}

const std::string header = "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\n";
const std::string row_tail = ";1;1;1;1;1;1;1;1;1\r\n";

// `rows` plain rows, B0 to B(rows-1), each with a note `note_bytes` long.
std::string plain_rows(int rows, std::size_t note_bytes = 0)
{
    std::string text;
    for (int i = 0; i < rows; ++i) {
        text += beam(i);
        text += ";1;1;1;1;1;1;1;1;1;";
        text.append(note_bytes, 'x');
        text += "\r\n";
    }
    return text;
}

struct CheckCase {
    std::string name;
    std::string bytes;
    std::string error;  // after the path; empty when the table opens
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class TableCheck : public ::testing::TestWithParam<CheckCase> {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-check-" + std::to_string(getpid()));
    fs::path table = dir / "travi.csv";
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(TableCheck, OpensOrSaysWhereTheFaultLies)
{
    std::ofstream(table, std::ios::binary) << GetParam().bytes;
    std::string error;
    const auto opened = TableFile::open(table.string(), error);
    if (GetParam().error.empty()) {
        EXPECT_NE(opened, nullptr) << error;
    } else {
        EXPECT_EQ(opened, nullptr);
        EXPECT_EQ(error, table.string() + GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableCheck,
    ::testing::Values(
        CheckCase{"Empty", "", ""}, CheckCase{"OnlyEmptyLines", "\r\n\r\n", ""}, CheckCase{"OnlyTheHeader", header, ""},
        CheckCase{"HeaderWithoutLineEnd", "TRAVE;Mf;T;h;h';b;B;d;Af';Af", ""},
        CheckCase{"MissingColumns", "TRAVE;Mf;T;h;h';b;B\r\nT1;1;1;1;1;1;1\r\n", ": mancano le colonne d, Af', Af"},
        CheckCase{"ManyRowsAllDifferent", header + plain_rows(30000), ""},
        // Filler rows and rows too short for the identifier hold none.
        CheckCase{"EmptyIdentifiersAreNoneAtAll", header + ";1\r\n;1;1\r\n\r\nT1" + row_tail + "  ;1\r\n", ""},
        CheckCase{"FarApartAcrossManyBlocks", header + "B17" + row_tail + plain_rows(20000), ":20: TRAVE B17 gia' alla riga 2"},
        CheckCase{"AfterARowLongerThanTheBuffer", header + plain_rows(3, 100000) + "B1" + row_tail,
                  ":5: TRAVE B1 gia' alla riga 3"},
        CheckCase{"TheLastLineWithoutItsEnd", header + "T1" + row_tail + "T1;1", ":3: TRAVE T1 gia' alla riga 2"},
        // Lines are counted as the file has them: empty ones, a header
        // after empty lines, LF alone.
        CheckCase{"EmptyLinesCounted", "\n\nTRAVE;Mf;T;h;h';b;B;d;Af';Af\n\nT1;1\n\r\n\nT1;2\n", ":8: TRAVE T1 gia' alla riga 5"},
        // The identifier's column where the header puts it; a row that
        // stops before it has none.
        CheckCase{"IdentifierNotFirst", "Piano;Mf;T;h;h';b;B;d;Af';Af;TRAVE\r\nterra;1;1;1;1;1;1;1;1;1;T1\r\nterra;1\r\nprimo;1;1;1;1;1;1;1;1;1;T1\r\n",
                  ":4: TRAVE T1 gia' alla riga 2"},
        // The keyboard's rules: spaces around, accents in UTF-8 or
        // Windows-1252.
        CheckCase{"TypedAsTheKeyboardWould", header + "Citt\xc3\xa0" + row_tail + " T2 " + row_tail + "Citt\xe0" + row_tail,
                  ":4: TRAVE Citta' gia' alla riga 2"},
        CheckCase{"SpacesAroundAreNotPartOfIt", header + "T1" + row_tail + "  T1 " + row_tail, ":3: TRAVE T1 gia' alla riga 2"},
        // A quote far down: the rows read whole from the header on.
        CheckCase{"AQuoteAfterManyRows", header + plain_rows(5000) + "\"B4\r\n9\"" + row_tail + "\"B4999\"" + row_tail,
                  ":5004: TRAVE B4999 gia' alla riga 5001"},
        CheckCase{"AQuoteNeverClosed", header + plain_rows(10) + "\"T1;1\r\n", ":12: virgolette non chiuse"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tbeam::table
