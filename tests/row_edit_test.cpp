// The row edit in memory: a table's bytes and the typical case in, the
// table with the case written in out, byte for byte, over a table of
// fixtures: columns missing, short and long rows, the three line ends,
// Windows-1252 and quoted cells, a title with and without its column, and
// cells that already say the value.
#include "analysis/stress_check.h"
#include "table/row_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace tbeam::table {
namespace {

// The typical case's results as a table's cells, with each decimal mark:
// X, SIGMA cls, Tau cls, SIGMA Af', SIGMA Af, Tau z=I/Sn, an empty NOTE.
const std::string results_comma = "5,2379;16,74599;5,0578933;-155,27742;612,02203;5,508197;";
const std::string results_point = "5.2379,16.74599,5.0578933,-155.27742,612.02203,5.508197,";

const std::string required = "TRAVE;Mf;T;h;h';b;B;d;Af';Af";
const std::string results_names = "X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE";
// A header with n and the results but no TITOLO, and a row of it.
const std::string header_n = required + ";n;" + results_names;
const std::string t2_n = "T2;1;1;1;1;1;1;1;1;1;;;;;;;;";

// The same columns in kN*m, kN, mm and mm2.
const std::string si_header = "TRAVE;Mf [kNm];T [kN];h [mm];h' [mm];b[mm];B [mm];d [mm];Af' [mm2];Af [mm2];n;" + results_names;

CaseRecord typical(std::string title = {})
{
    CaseRecord r;
    r.set_identifier("T1");
    const float values[] = {30000, 18, 2, 10, 40, 4, 1, 3, 900};
    for (int i = 0; i <= item::shear; ++i) r.set(i, values[i]);
    r.set_print_title(std::move(title));
    return r;
}

struct EditCase {
    std::string name;
    std::string table;
    std::string title;  // the case's print title
    std::string expected;
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class RowEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(RowEdit, WritesTheCaseInAndEveryOtherByteAsItWas)
{
    const CaseRecord record = typical(GetParam().title);
    std::string out;
    std::string error;
    ASSERT_TRUE(edit_table(GetParam().table, record, check(record), [&](std::string_view piece) { out += piece; }, error)) << error;
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RowEdit,
    ::testing::Values(
        // Every column there; the moment and h written otherwise than the
        // program would, but saying the case's values, keep their text.
        EditCase{"CellsThatSayTheValueKeepTheirText",
                 required + ";n;TITOLO;" + results_names + "\r\nT1;300,0;900;1,8e1;2;10;40;4;1;3;;;;;;;;;\r\n" +
                     "T2;1;1;1;1;1;1;1;1;1;;;;;;;;;\r\n",
                 "",
                 required + ";n;TITOLO;" + results_names + "\r\nT1;300,0;900;1,8e1;2;10;40;4;1;3;;;" + results_comma + "\r\n" +
                     "T2;1;1;1;1;1;1;1;1;1;;;;;;;;;\r\n"},
        EditCase{"AMomentOfOtherFiguresIsWrittenAnew", header_n + "\r\nT1;3;900;18;2;10;40;4;1;3;;;;;;;;\r\n", "",
                 header_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + "\r\n"},
        // n and the results gained: at the header's end of every row, a
        // short row padded to the header, a long one's extra cells after.
        EditCase{"ColumnsGainedByEveryRow",
                 required + "\r\nT1;300;900;18;2;10;40;4;1;3\r\nT2;1;1;1;1;1;1;1;1;1\r\nT3;1;2\r\n" +
                     "T4;1;1;1;1;1;1;1;1;1;extra1;extra2\r\n",
                 "",
                 required + ";n;" + results_names + "\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma +
                     "\r\nT2;1;1;1;1;1;1;1;1;1;;;;;;;;\r\nT3;1;2;;;;;;;;;;;;;;;\r\n" +
                     "T4;1;1;1;1;1;1;1;1;1;;;;;;;;;extra1;extra2\r\n"},
        EditCase{"TheCasesOwnLongRowKeepsItsExtraCellsAfterTheColumnsGained",
                 required + "\r\nT1;300;900;18;2;10;40;4;1;3;extra1\r\n", "",
                 required + ";n;" + results_names + "\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + ";extra1\r\n"},
        // TITOLO only once there is a title.
        EditCase{"ATitleTypedWhereNoTitoloColumnIs",
                 header_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;\r\n" + t2_n + "\r\n", "Solaio 2",
                 header_n + ";TITOLO\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + ";Solaio 2\r\n" + t2_n + ";\r\n"},
        EditCase{"NoTitleNoTitoloColumn", header_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;\r\n" + t2_n + "\r\n", "",
                 header_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + "\r\n" + t2_n + "\r\n"},
        // A new case at the end, in the table's line ends, the last line
        // ended first; a comma table gets decimal points.
        EditCase{"LfWithoutAFinalLineEnd",
                 "TRAVE,Mf,T,h,h',b,B,d,Af',Af,n,X,SIGMA cls,Tau cls,SIGMA Af',SIGMA Af,Tau z=I/Sn,NOTE\nT2,1,1,1,1,1,1,1,1,1,,,,,,,,",
                 "",
                 "TRAVE,Mf,T,h,h',b,B,d,Af',Af,n,X,SIGMA cls,Tau cls,SIGMA Af',SIGMA Af,Tau z=I/Sn,NOTE\nT2,1,1,1,1,1,1,1,1,1,,,,,,,,\n"
                 "T1,300,900,18,2,10,40,4,1,3,," +
                     results_point + "\n"},
        EditCase{"CrLineEnds", header_n + "\rT2;1;1;1;1;1;1;1;1;1;;;;;;;;\rT1;300;900;18;2;10;40;4;1;3;;;;;;;;\r\r", "",
                 header_n + "\rT2;1;1;1;1;1;1;1;1;1;;;;;;;;\rT1;300;900;18;2;10;40;4;1;3;;" + results_comma + "\r\r"},
        EditCase{"CrLineEndsANewRow", header_n + "\r" + t2_n + "\r", "",
                 header_n + "\r" + t2_n + "\rT1;300;900;18;2;10;40;4;1;3;;" + results_comma + "\r"},
        // The user's cells as they were, bytes and quotes: a Windows-1252
        // accent, a quoted cell with the delimiter and a line break.
        EditCase{"Windows1252AndQuotedCellsStayByteForByte",
                 "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af;n;" + results_names +
                     "\r\n\"T1\";\"Citt\xe0;\r\nalta\";300;900;18;2;10;40;4;1;3;;;;;;;;\r\nCitt\xe0;x;1;1;1;1;1;1;1;1;1;;;;;;;;\r\n",
                 "",
                 "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af;n;" + results_names + "\r\n\"T1\";\"Citt\xe0;\r\nalta\";300;900;18;2;10;40;4;1;3;;" +
                     results_comma + "\r\nCitt\xe0;x;1;1;1;1;1;1;1;1;1;;;;;;;;\r\n"},
        // A title read from the table, accents and all, goes back as it was,
        // in the table's own character set.
        EditCase{"AnAccentedTitleAsReadStaysByteForByte",
                 header_n + ";TITOLO\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;;Vano scala \u00e0 la fa\u00e7ade \u2013 n\u00b03\r\n",
                 "Vano scala \u00e0 la fa\u00e7ade \u2013 n\u00b03",
                 header_n + ";TITOLO\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + ";Vano scala \u00e0 la fa\u00e7ade \u2013 n\u00b03\r\n"},
        EditCase{"AWindows1252TitleAsReadStaysByteForByte",
                 header_n + ";TITOLO\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;;Citt\xe0 \x96 alta\r\n",
                 "Citt\u00e0 \u2013 alta",
                 header_n + ";TITOLO\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + ";Citt\xe0 \x96 alta\r\n"},
        EditCase{"AnIdentifierCellWithBlanksIsTheCases", header_n + "\r\n T1 ;300;900;18;2;10;40;4;1;3;;;;;;;;\r\n", "",
                 header_n + "\r\n T1 ;300;900;18;2;10;40;4;1;3;;" + results_comma + "\r\n"},
        // A byte-order mark: every offset counted from the file's first byte.
        EditCase{"AByteOrderMarkTable",
                 "\xef\xbb\xbf" + header_n + "\r\n" + t2_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;\r\n" + t2_n + "\r\n", "",
                 "\xef\xbb\xbf" + header_n + "\r\n" + t2_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + "\r\n" + t2_n +
                     "\r\n"},
        EditCase{"AByteOrderMarkTableGainingColumns", "\xef\xbb\xbf" + required + "\r\nT1;300;900;18;2;10;40;4;1;3\r\nT2;1;1;1;1;1;1;1;1;1\r\n",
                 "",
                 "\xef\xbb\xbf" + required + ";n;" + results_names + "\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma +
                     "\r\nT2;1;1;1;1;1;1;1;1;1;;;;;;;;\r\n"},
        EditCase{"ATitleReplacedOverAnother",
                 header_n + ";TITOLO\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;;Solaio vecchio\r\n" + t2_n + ";Altro\r\n", "Copertura",
                 header_n + ";TITOLO\r\nT1;300;900;18;2;10;40;4;1;3;;" + results_comma + ";Copertura\r\n" + t2_n + ";Altro\r\n"},
        // Columns in other units: a cell that says the value held, read and
        // converted, keeps its text.
        EditCase{"ColumnsInOtherUnitsKeepTheirCells",
                 si_header + "\r\nT1;2,941995;8,825985;180;20;100;400;40;100;300;;;;;;;;\r\n", "",
                 si_header + "\r\nT1;2,941995;8,825985;180;20;100;400;40;100;300;;" + results_comma + "\r\n"},
        EditCase{"NoTableYet", "", "",
                 required + ";n;TITOLO;" + results_names + "\r\nT1;300;900;18;2;10;40;4;1;3;;;" + results_comma + "\r\n"},
        EditCase{"BlankLinesOnly", "\r\n\r\n", "Solaio",
                 required + ";n;TITOLO;" + results_names + "\r\nT1;300;900;18;2;10;40;4;1;3;;Solaio;" + results_comma + "\r\n"}),
    [](const auto& info) { return info.param.name; });

// A changed case in columns of other units: each cell written in its
// column's unit, the fewest digits that give the value back.
TEST(RowEditUnits, AChangedCaseIsWrittenInEachColumnsUnit)
{
    CaseRecord record = typical();
    record.set(item::flange, 60.0f);
    record.set(item::moment, 35000.0f);
    record.set(item::shear, 1000.0f);
    const std::string table = si_header + "\r\nT1;2,941995;8,825985;180;20;100;400;40;100;300;;;;;;;;\r\n";
    std::string out, error;
    ASSERT_TRUE(edit_table(table, record, check(record), [&](std::string_view piece) { out += piece; }, error)) << error;
    const std::string row = out.substr(out.find("\r\n") + 2);
    // 350 kg*m = 3.4323275 kN*m, 1000 kg = 9.80665 kN, 60 cm = 600 mm.
    EXPECT_TRUE(row.starts_with("T1;3,4323275;9,80665;180;20;100;600;40;100;300;;")) << row;
    // Read again, the case as it was held.
    std::string again;
    ASSERT_TRUE(edit_table(out, record, check(record), [&](std::string_view piece) { again += piece; }, error)) << error;
    EXPECT_EQ(again, out);
}

// A section that cannot stand, typed on the screen and kept: its cells as
// held, no figures, the NOTE saying why, as the batch mode has it.
TEST(RowEditUnits, AnImpossibleSectionIsKeptWithItsNoteAndNoFigures)
{
    CaseRecord record = typical();
    record.set(item::web, 0.0f);
    std::string out, error;
    ASSERT_TRUE(edit_table(header_n + "\r\n", record, check(record), [&](std::string_view piece) { out += piece; }, error)) << error;
    EXPECT_EQ(out, header_n + "\r\nT1;300;900;18;2;0;40;4;1;3;;;;;;;;b non positiva\r\n") << "b written 0: empty, it would refuse the row";
}

// A new table made in SI: every quantity's column headed with its unit,
// the case's moment and shear written in kN*m and kN, the results in
// N/mm2; read again, the same bytes.
TEST(RowEditUnits, ANewTableInSiIsHeadedInSi)
{
    const CaseRecord record = typical();
    std::string out, error;
    ASSERT_TRUE(edit_table("", record, check(record), [&](std::string_view piece) { out += piece; }, error, {}, UnitSystem::si)) << error;
    EXPECT_EQ(out, "TRAVE;Mf [kNm];T [kN];h [cm];h' [cm];b [cm];B [cm];d [cm];Af' [cm2];Af [cm2];n;TITOLO;X [cm];SIGMA cls [N/mm2];"
                   "Tau cls [N/mm2];SIGMA Af' [N/mm2];SIGMA Af [N/mm2];Tau z=I/Sn [N/mm2];NOTE\r\n"
                   "T1;2,941995;8,825985;18;2;10;40;4;1;3;;;5,2379;1,6422207;0,4960099;-15,227513;60,01886;0,5401696;\r\n");
    std::string again;
    ASSERT_TRUE(edit_table(out, record, check(record), [&](std::string_view piece) { again += piece; }, error, {}, UnitSystem::si)) << error;
    EXPECT_EQ(again, out);
}

// A negative moment kept by the interactive program: its NOTE says how it
// was checked, and a positive one kept later empties it again.
TEST(RowEditNote, ANegativeMomentSaysHowItWasChecked)
{
    CaseRecord record = typical();
    const std::string table = header_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;\r\n";
    std::string error;
    for (const auto& [steel, note] : {std::pair{1.0f, "momento negativo: lembo inferiore compresso"},
                                      std::pair{0.0f, "momento negativo senza armatura superiore"}}) {
        record.set(item::moment, -30000);
        record.set(item::steel_compr, steel);
        std::string out;
        ASSERT_TRUE(edit_table(table, record, check(record), [&](std::string_view piece) { out += piece; }, error)) << error;
        EXPECT_TRUE(out.ends_with(std::string(";") + note + "\r\n")) << out;

        record.set(item::moment, 30000);
        std::string again;
        ASSERT_TRUE(edit_table(out, record, check(record), [&](std::string_view piece) { again += piece; }, error)) << error;
        EXPECT_TRUE(again.ends_with(";\r\n")) << again;
        EXPECT_EQ(again.find("momento negativo"), std::string::npos) << again;
    }
}

// The interactive program started with a verification writes its columns
// into the case's row (the other rows gain them empty), the concrete's
// limit 85 reduced by 30 % for the 4 cm slab; a row whose own
// cells ask for one it cannot apply gets the reason in its NOTE.
TEST(RowEditVerification, TheCasesRowGetsTheVerificationsColumns)
{
    CaseRecord record = typical();
    std::string out;
    std::string error;
    const std::string table = header_n + "\r\nT1;300;900;18;2;10;40;4;1;3;;;;;;;;\r\n" + t2_n + "\r\n";
    ASSERT_TRUE(edit_table(table, record, check(record), [&](std::string_view piece) { out += piece; }, error,
                           {"TA", "Rck250", "FeB44k"}))
        << error;
    EXPECT_EQ(out, required + ";n;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE;VERIFICA APPLICATA;SIGMA cls lim;"
                   "SIGMA Af lim;Tau c0;Tau c1;UTILIZZO;ESITO\r\nT1;300;900;18;2;10;40;4;1;3;;"
                       + results_comma + "ridotta: soletta di 4 cm;TA Rck250 FeB44k;59,5;2600;5,3333335;16,857143;0,32675743;ARMATURA A TAGLIO\r\n"
                       + t2_n + ";;;;;;;\r\n");

    const std::string asking = required + ";VERIFICA;CLS;ACCIAIO\r\nT1;300;900;18;2;10;40;4;1;3;TA;Rck250;B450C\r\n";
    record.set_verification({"TA", "Rck250", "B450C"});
    std::string refused;
    ASSERT_TRUE(edit_table(asking, record, check(record), [&](std::string_view piece) { refused += piece; }, error)) << error;
    EXPECT_TRUE(refused.ends_with(";;;;;;;acciaio B450C: nessuna tensione ammissibile nel DM 14/02/1992\r\n")) << refused;
}

// Under SLU the case's row gains the resistances' columns alone, and its
// loads and stirrups, which the screen does not change, stay as read.
TEST(RowEditVerification, AnUltimateLimitStateGetsItsOwnColumnsAndKeepsTheLoads)
{
    CaseRecord record = typical();
    // MEd 5 kN*m = 509.86 kg*m, VEd 10 kN: as a table gives them, converted.
    record.set_design_actions({static_cast<float>(5000.0 / 9.80665 * 100.0), static_cast<float>(10000.0 / 9.80665), 0.565f, 12.0f});
    const std::string table = required + ";MEd [kNm];VEd [kN];Asw;s\r\nT1;300;900;18;2;10;40;4;1;3;5;10;0,565;12\r\n";
    std::string out;
    std::string error;
    ASSERT_TRUE(edit_table(table, record, check(record), [&](std::string_view piece) { out += piece; }, error,
                           {"SLU", "C25/30", "B450C"}))
        << error;
    const std::string header = required + ";MEd [kNm];VEd [kN];Asw;s;n;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;"
                                          "VERIFICA APPLICATA;MRd;x SLU;VRdc;VRsd;VRcd;cot theta;VRd;UTILIZZO;ESITO;NOTE\r\n";
    ASSERT_TRUE(out.starts_with(header)) << out;
    const std::string row = out.substr(header.size());
    EXPECT_TRUE(row.starts_with("T1;300;900;18;2;10;40;4;1;3;5;10;0,565;12;;" + results_comma + "SLU C25/30 B450C;")) << row;
    // The verdict, then the thin slab (4 cm) said in the NOTE.
    EXPECT_TRUE(row.ends_with(";VERIFICATA;ridotta: soletta di 4 cm\r\n")) << row;

    // A case typed new has no MEd: its row says so, with no figures judged.
    CaseRecord typed = typical();
    std::string fresh;
    ASSERT_TRUE(edit_table(required + "\r\n", typed, check(typed), [&](std::string_view piece) { fresh += piece; }, error,
                           {"SLU", "C25/30", "B450C"}))
        << error;
    EXPECT_TRUE(fresh.ends_with(results_comma.substr(0, results_comma.size() - 1) + ";;;;;;;;;;;manca MEd\r\n")) << fresh;
}

TEST(RowEditRefused, ATableThatCannotBeReadGivesItsReason)
{
    const CaseRecord record = typical();
    for (const auto& [table, reason] : {std::pair<std::string, std::string>{"TRAVE;Mf\r\nT1;3\r\n", "mancano le colonne T, h, h', b, B, d, Af', Af"},
                                        {required + "\r\n\"T1;1\r\n", "2: virgolette non chiuse"}}) {
        std::string error;
        EXPECT_FALSE(edit_table(table, record, check(record), [](std::string_view) {}, error));
        EXPECT_EQ(error, reason);
    }
}

}  // namespace
}  // namespace tbeam::table
