// CSV as spreadsheets write it, split into records and cells.
#include "table/csv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tbeam::table {
namespace {

// Every record of `text`: the header, then the rest.
struct Read {
    Dialect dialect;
    // The header is the first element, so the first row of data is records[1]. Records read before
    // an error stay here.
    std::vector<Record> records;
    std::string error;
    long error_line = 0;
};

Read read_all(const std::string& text)
{
    Read r;
    // The stream reads the bytes of text itself, without a copy. It is opened for reading, so
    // nothing is written through the const_cast, and it is closed before the caller's string can
    // go away.
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    Reader reader(in);
    Record record;
    if (reader.read_header(record)) {
        r.records.push_back(record);
        while (reader.next(record)) r.records.push_back(record);
    }
    // Dialect and error are asked for after the last record, because an error can turn up in any
    // of them. They are also filled in when the header could not be read.
    r.dialect = reader.dialect();
    r.error = reader.error();
    r.error_line = reader.error_line();
    std::fclose(in);
    return r;
}

std::vector<std::string> texts(const Record& record)
{
    std::vector<std::string> t;
    for (std::size_t i = 0; i < record.size(); ++i) t.emplace_back(record.text(i));
    return t;
}

struct SplitCase {
    std::string name;
    std::string input;  // a header "a;b" or "a,b" or with a tab, then one record
    std::vector<std::string> cells;
    std::string raw;    // the record as in the file, without its line end
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class CsvSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CsvSplitting, GivesTheCellsAndKeepsTheRawText)
{
    const Read r = read_all(GetParam().input);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // An ASSERT, because the lines below index records[1].
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(texts(r.records[1]), GetParam().cells);
    EXPECT_EQ(r.records[1].raw, GetParam().raw);
    std::string joined;
    // Puts the record together again from its raw cells. For QuotedDelimiter, "x;y" with its
    // quotes, then the delimiter, then 2 gives the input line back, so a cell can be replaced
    // without touching its neighbours.
    for (std::size_t i = 0; i < r.records[1].size(); ++i) {
        if (i > 0) joined += r.dialect.delimiter;
        joined += r.records[1].raw_cell(i);
    }
    EXPECT_EQ(joined, GetParam().raw) << "the raw cells and their delimiters are the record";
}

// Some cases fix a choice. A semicolon or a tab in the header wins over a comma, but not when it
// stands inside quotes. A quote opens a quoted cell only at the cell's start, so 5"x is plain
// text. A line of delimiters alone is a record of empty cells, not an empty line.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvSplitting,
    ::testing::Values(
        SplitCase{"Plain", "a;b\nT1;300\n", {"T1", "300"}, "T1;300"},
        SplitCase{"CrLf", "a;b\r\nT1;300\r\n", {"T1", "300"}, "T1;300"},
        SplitCase{"NoFinalLineEnd", "a;b\nT1;300", {"T1", "300"}, "T1;300"},
        SplitCase{"QuotedDelimiter", "a;b\n\"x;y\";2\n", {"x;y", "2"}, "\"x;y\";2"},
        SplitCase{"DoubledQuote", "a;b\n\"say \"\"hi\"\"\";2\n", {"say \"hi\"", "2"}, "\"say \"\"hi\"\"\";2"},
        SplitCase{"LineBreakInQuotes", "a;b\n\"one\ntwo\";2\n", {"one\ntwo", "2"}, "\"one\ntwo\";2"},
        SplitCase{"CrLfInQuotes", "a;b\r\n\"one\r\ntwo\";2\r\n", {"one\r\ntwo", "2"}, "\"one\r\ntwo\";2"},
        SplitCase{"EmptyCells", "a;b;c\n;;\n", {"", "", ""}, ";;"},
        SplitCase{"DecimalCommaQuotedInCommaDialect", "a,b\n\"1,5\",2\n", {"1,5", "2"}, "\"1,5\",2"},
        SplitCase{"SemicolonWinsOverComma", "a;b,c\n1,5;2\n", {"1,5", "2"}, "1,5;2"},
        SplitCase{"SemicolonInQuotesIsNoDelimiter", "\"a;b\",c\n1,2\n", {"1", "2"}, "1,2"},
        SplitCase{"Tab", "a\tb,c\n1,5\t2\n", {"1,5", "2"}, "1,5\t2"},
        SplitCase{"QuoteInsideAnUnquotedCell", "a;b\n5\"x;2\n", {"5\"x", "2"}, "5\"x;2"},
        SplitCase{"SpacesKept", "a;b\n T1 ; 3 \n", {" T1 ", " 3 "}, " T1 ; 3 "}),
    [](const auto& info) { return info.param.name; });

TEST(Csv, FindsTheDialectOnTheHeaderLine)
{
    const Read semicolon = read_all("\xef\xbb\xbf" "TRAVE;Mf\r\nT1;3\r\n");
    EXPECT_EQ(semicolon.dialect.delimiter, ';');
    // The decimal mark follows from the delimiter: a comma with semicolons, a point when the comma
    // already separates the cells.
    EXPECT_EQ(semicolon.dialect.decimal_mark(), ',');
    EXPECT_EQ(semicolon.dialect.line_end, "\r\n");
    EXPECT_TRUE(semicolon.dialect.byte_order_mark);
    // The first cell is compared whole, so the byte order mark must not be left at its start,
    // where it would spoil the look-up of the column.
    EXPECT_EQ(texts(semicolon.records[0]), (std::vector<std::string>{"TRAVE", "Mf"}));

    const Read comma = read_all("TRAVE,Mf\nT1,3\n");
    EXPECT_EQ(comma.dialect.delimiter, ',');
    EXPECT_EQ(comma.dialect.decimal_mark(), '.');
    EXPECT_EQ(comma.dialect.line_end, "\n");
    EXPECT_FALSE(comma.dialect.byte_order_mark);
}

// What the fuzz target found: the line end is the first one outside
// quotes, found however far the first line goes, and a header's bytes
// that look like a UTF-16 mark, without NULs, are no UTF-16 table.
TEST(Csv, TheFirstLineEndOutsideQuotesDecidesTheLineEnds)
{
    const Read quoted_cr = read_all("\"a\rb\";Mf\nT1;3\n");
    EXPECT_EQ(quoted_cr.dialect.line_end, "\n");
    ASSERT_EQ(quoted_cr.records.size(), 2u);
    EXPECT_EQ(texts(quoted_cr.records[0]), (std::vector<std::string>{"a\rb", "Mf"}));

    std::string long_header;  // past the reader's first block
    // 10000 times 8 bytes make 80000 bytes before the first line end.
    for (int i = 0; i < 10000; ++i) long_header += "colonna;";
    long_header += "Mf\rT1;3\rT2;4\r";
    const Read cr = read_all(long_header);
    EXPECT_EQ(cr.dialect.line_end, "\r");
    EXPECT_EQ(cr.records.size(), 3u);

    // The CR is the last byte of the input, so no byte follows to tell a lone CR from the start of
    // a CR LF pair.
    const Read last_cr = read_all("TRAVE;Mf\r");
    EXPECT_EQ(last_cr.dialect.line_end, "\r");
    EXPECT_EQ(texts(last_cr.records[0]), (std::vector<std::string>{"TRAVE", "Mf"}));

    // The empty line in front puts the two bytes at the start of the header but not at the start
    // of the file.
    const Read mark_like = read_all("\n\xfe\xff;Mf\nT1;3\n");
    EXPECT_EQ(mark_like.error, "");
    EXPECT_EQ(mark_like.records.size(), 2u);
}

TEST(Csv, SaysWhereEachRecordLiesInTheFile)
{
    const std::string text = "\xef\xbb\xbf" "\r\nTRAVE;Mf\r\n\r\n\"T\r\n1\";3\r\nT2;4";
    const Read r = read_all(text);
    ASSERT_EQ(r.records.size(), 3u);
    for (const Record& record : r.records) {
        // Offsets count bytes of the file, including the byte order mark and the empty lines
        // skipped. The slice between them must equal raw, also for the record with a line break in
        // quotes.
        EXPECT_EQ(text.substr(record.offset, record.end_offset() - record.offset), record.raw) << record.line;
    }
    // Three bytes of byte order mark and two of the empty line's CR LF come before the header.
    EXPECT_EQ(r.records[0].offset, 5u);
    EXPECT_EQ(r.records[2].end_offset(), text.size());
}

TEST(Csv, SkipsEmptyLinesAndCountsThem)
{
    const Read r = read_all("\n\nTRAVE;Mf\n\nT1;3\r\n\r\n\nT2;4\n");
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].line, 3);
    EXPECT_EQ(r.records[1].line, 5);
    EXPECT_EQ(r.records[2].line, 8);
}

TEST(Csv, ReadsALineThatIsNotUtf8AsWindows1252)
{
    const Read r = read_all("TRAVE;Nota\nCitt\xe0;\x80 5\nCitt\xc3\xa0;ok\n");
    ASSERT_EQ(r.records.size(), 3u);
    // The encoding is decided for each record, so one old line does not change how the rest is
    // read: the next record has the same word in UTF-8 and keeps it.
    EXPECT_TRUE(r.records[1].windows_1252);
    EXPECT_EQ(r.records[1].text(0), "Citt\xe0") << "the file's own bytes";
    EXPECT_EQ(r.records[1].utf8(0), "Citt\xc3\xa0");
    EXPECT_EQ(r.records[1].utf8(1), "\xe2\x82\xac 5");
    EXPECT_FALSE(r.records[2].windows_1252);
    EXPECT_EQ(r.records[2].utf8(0), "Citt\xc3\xa0");
}

// UTF-8 as the standard has it: no surrogates, no overlong forms, nothing
// past U+10FFFF; a line with any of them is Windows-1252.
TEST(Csv, Utf8IsTheStandardsOnly)
{
    // The first two are the ends of the surrogate range, the next two are overlong forms of a
    // slash, then come U+110000 and a lead byte that is too high. The last two are a sequence cut
    // short and a continuation byte alone.
    for (const std::string& bad : {std::string("\xed\xa0\x80"), std::string("\xed\xbf\xbf"), std::string("\xc0\xaf"),
                                   std::string("\xe0\x80\xaf"), std::string("\xf4\x90\x80\x80"), std::string("\xf5\x80\x80\x80"),
                                   std::string("\xc3"), std::string("\x80")}) {
        EXPECT_FALSE(valid_utf8(bad)) << bad.size();
    }
    // The nearest valid neighbours of the rejected values: U+D7FF and U+E000 on either side of the
    // surrogates, and U+10FFFF as the last code point. The empty string is valid too.
    for (const std::string& good : {std::string("\xed\x9f\xbf"), std::string("\xee\x80\x80"), std::string("\xf4\x8f\xbf\xbf"),
                                    std::string("Citt\xc3\xa0"), std::string("")}) {
        EXPECT_TRUE(valid_utf8(good)) << good;
    }
}

TEST(Csv, AQuoteNeverClosedIsAnError)
{
    const Read r = read_all("a;b\nT1;2\n\"open;3\nmore\n");
    EXPECT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.error, "virgolette non chiuse");
    // The line where the quote opens, not the one where the input ends. The open cell swallows
    // everything after it, so the last line would tell the user nothing.
    EXPECT_EQ(r.error_line, 3);
}

struct QuoteCase {
    std::string text;
    char delimiter;
    std::string written;
};

TEST(Csv, QuotesACellOnlyWhereItNeedsIt)
{
    // What needs quotes is the delimiter in use, a quote, a CR or an LF. The text 1,5 stays bare
    // between semicolons and is quoted between commas, and an empty cell stays empty.
    for (const QuoteCase& c : {QuoteCase{"T1", ';', "T1"}, QuoteCase{"1,5", ';', "1,5"}, QuoteCase{"1,5", ',', "\"1,5\""},
                               QuoteCase{"a;b", ';', "\"a;b\""}, QuoteCase{"say \"hi\"", ';', "\"say \"\"hi\"\"\""},
                               QuoteCase{"one\ntwo", ';', "\"one\ntwo\""}, QuoteCase{"", ';', ""},
                               QuoteCase{"a\tb", '\t', "\"a\tb\""}, QuoteCase{"a\rb", ';', "\"a\rb\""}}) {
        EXPECT_EQ(csv_cell(c.text, c.delimiter), c.written) << c.text;
    }
}

}  // namespace
}  // namespace tbeam::table
