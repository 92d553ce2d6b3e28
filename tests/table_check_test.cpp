// A table of cases checked as the program opens it: a header with every
// column, no identifier on two rows, and where each fault lies; the set of
// identifiers the check keeps.
#include "format/italian_text.h"
#include "table/case_table.h"
#include "table/csv.h"
#include "table/identifier_set.h"
#include "table/table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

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

class TableFolder : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("tbeam-check-" + std::to_string(getpid()));
    fs::path table = dir / "travi.csv";
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

class TableCheck : public TableFolder, public ::testing::WithParamInterface<CheckCase> {};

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
        CheckCase{"AfterARowLongerThanTheBuffer", header + plain_rows(3, 60000) + "B1" + row_tail,
                  ":5: TRAVE B1 gia' alla riga 3"},
        // A cell past what any later read takes is refused now, with its
        // line, as the batch mode refuses it.
        CheckCase{"ACellLongerThanAnyReadTakes", header + plain_rows(2) + plain_rows(1, 70000), ":4: riga troppo lunga"},
        CheckCase{"AQuotedCellLongerThanAnyReadTakes", header + plain_rows(1) + "\"" + std::string(70000, 'x') + "\"" + row_tail,
                  ":3: riga troppo lunga"},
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
        CheckCase{"AQuoteNeverClosed", header + plain_rows(10) + "\"T1;1\r\n", ":12: virgolette non chiuse"},
        // Lines that end with a lone CR are lines, with or without quotes.
        CheckCase{"LoneCrLineEnds", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\rT1;1\rT2;1\r\rT1;2\r", ":5: TRAVE T1 gia' alla riga 2"},
        CheckCase{"LoneCrLineEndsAndAQuote", "TRAVE;Mf;T;h;h';b;B;d;Af';Af\r\"T\r1\";1\rT2;1\r\"T\r1\";2\r",
                  ":5: TRAVE T 1 gia' alla riga 2"},
        // No table has a line of a mebibyte: a binary file is refused at it.
        CheckCase{"ALineTooLong", header + plain_rows(3) + std::string((std::size_t{1} << 20) + 10, 'x') + "\r\n",
                  ":5: riga troppo lunga"},
        CheckCase{"ALineTooLongInQuotes", header + "\"" + std::string((std::size_t{1} << 20) + 10, 'x') + "\"\r\n",
                  ":2: riga troppo lunga"}),
    [](const auto& info) { return info.param.name; });

// The first identifier held twice, as reading the table record by record
// finds it: "LINE: TRAVE ID gia' alla riga FIRST", or empty.
std::string first_twice_by_records(const std::string& bytes)
{
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    Reader reader(in);
    Record record;
    std::string found;
    if (reader.read_header(record)) {
        std::string missing;
        const std::size_t trave = Columns::of(record, missing)->required(0);
        std::map<std::string, long> first;
        while (found.empty() && reader.next(record)) {
            if (trave >= record.size()) continue;
            const std::string identifier = as_typed(record.utf8(trave));
            if (identifier.empty()) continue;
            const auto [at, fresh] = first.emplace(identifier, record.line);
            if (!fresh) found = ":" + std::to_string(record.line) + ": TRAVE " + identifier + " gia' alla riga " + std::to_string(at->second);
        }
    }
    std::fclose(in);
    return found;
}

// Tables made at random from cells that matter to the check (spaces
// around, accents in either encoding, empty and short rows, CR or not, the
// identifier's column anywhere) and now and then a quote, long enough to
// cross the check's blocks: the check finds the same first identifier
// twice, on the same lines, as reading record by record does.
TEST_F(TableFolder, TheCheckFindsWhatReadingRecordByRecordFinds)
{
    std::mt19937 random(1224);
    const std::vector<std::string> identifiers = {"T1", " T1", "T1 ", "Citt\xe0", "Citta'", "Citt\xc3\xa0", "B 2", "", "  "};
    for (int round = 0; round < 60; ++round) {
        const std::size_t trave = random() % 3;
        std::vector<std::string> names = {"Mf", "T", "h", "h'", "b", "B", "d", "Af'", "Af"};
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(trave), "TRAVE");
        std::string bytes;
        const std::string end = random() % 2 ? "\r\n" : "\n";
        for (std::size_t i = 0; i < names.size(); ++i) bytes += (i > 0 ? ";" : "") + names[i];
        bytes += end;
        const int rows = static_cast<int>(random() % 3000);
        // Where a quote first comes, in a third of the tables: anywhere, so
        // that the check has often seen many rows before it.
        const int first_quote = random() % 3 == 0 ? static_cast<int>(random() % (rows + 1)) : rows;
        for (int r = 0; r < rows; ++r) {
            // In thousandths: empty lines, the few identifiers that make
            // one twice, rows too short, quotes past the first.
            const unsigned kind = random() % 1000;
            if (kind < 30) {
                bytes += end;
                continue;
            }
            std::string identifier = kind < 33 ? identifiers[random() % identifiers.size()] : beam(static_cast<int>(random() % 10000000));
            if (r == first_quote || (r > first_quote && kind >= 950)) identifier = "\"" + identifier + "\r\n\"";
            std::string row;
            const std::size_t cells = kind < 100 ? random() % 3 : names.size();
            for (std::size_t i = 0; i < cells; ++i) {
                if (i > 0) row += ';';
                row += i == trave ? identifier : std::to_string(random() % 1000);
            }
            bytes += row + end;
        }
        std::ofstream(table, std::ios::binary | std::ios::trunc) << bytes;
        std::string error;
        const auto opened = TableFile::open(table.string(), error);
        const std::string expected = first_twice_by_records(bytes);
        if (expected.empty()) {
            EXPECT_NE(opened, nullptr) << "round " << round << ": " << error;
        } else {
            EXPECT_EQ(error, table.string() + expected) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace tbeam::table
