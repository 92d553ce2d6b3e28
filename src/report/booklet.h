// The calculation booklet of a table of cases: first the summary, every
// case on a line (two with several methods) in columns as wide as the
// widest figure of the page, on
// landscape pages headed RIEPILOGO; then the page of each checked case, as
// a printer gets it; every page's foot with the version and its number.
// Written as it goes: memory grows by a few dozen bytes a case, and a
// summary page's entries wait until the page is full.
#pragma once

#include "report/report_page.h"

#include "analysis/case_record.h"
#include "analysis/stress_check.h"
#include "analysis/verification.h"
#include "format/result_columns.h"
#include "report/paper.h"
#include "report/pdf_writer.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace tbeam {

// One case as the summary shows it: the data (TRAVE, Mf, T, h, h', b, B,
// d, Af', Af, n) and the results (X, SIGMA cls, Tau cls, SIGMA Af', SIGMA
// Af, Tau z) as the screen shows the figures; for a case not checked, its
// cells' texts and the note instead of results.
struct SummaryEntry {
    std::array<std::string, 11> data;
    std::array<std::string, result_table.size()> results;
    std::string note;
    std::string mark;  // after the identifier: "*" for a negative moment
    std::string utilisation;  // where a verification is asked
    std::string verdict;
    std::string method;  // the method and materials applied: "TA Rck250 FeB44k"
    // Where several methods are applied, on a line of its own under the
    // beam's: what they are and each one's U ("NTC C25/30 B450C: SLE-RARA
    // U=0.08, SLE-QP U=0.07, SLU U=0.93").
    std::string methods;
};

SummaryEntry summary_entry(const CaseRecord& record, const StressResults& results, UnitSystem units = UnitSystem::kg);

class Booklet {
public:
    // `table_name` under the summary's heading; `heading`, the job's, at
    // the top of every page (none when empty). The document is called by
    // the heading, else by the table's name.
    Booklet(std::FILE* out, Paper paper, std::string table_name, std::string heading = {});

    // With a verification asked, before the first case: the summary gains
    // UTILIZZO and ESITO, and its end the counts of the verdicts.
    void set_verification(bool verifying);
    // The units of every figure, before the first case.
    void set_units(UnitSystem units) { units_ = units; }
    // The date and revision in every page's foot, before the first case.
    void set_foot(PageFoot foot)
    {
        foot_ = std::move(foot);
        foot_.in_book = true;
    }
    // A checked case: its summary line and its page (with its print title
    // when it has one, and its verification's block where one is asked).
    void add_checked(const CaseRecord& record, const StressResults& results, const Assessment& assessment = {});
    // A case not checked: its summary line alone.
    void add_refused(const SummaryEntry& entry);
    // False when the file could not be written whole.
    bool finish();

private:
    void add_to_summary(const SummaryEntry& entry);
    // The summary's page of the entries waiting, its columns sized to them;
    // `line_y_` then under the last.
    void lay_out_summary_page();

    PdfBook book_;
    Paper paper_;
    std::string table_name_;
    std::string heading_;
    PdfPage summary_;
    std::vector<SummaryEntry> pending_;  // a page's entries, laid out when it is full
    float line_y_ = 0.0f;
    bool summary_started_ = false;
    bool any_hogging_ = false;
    bool verifying_ = false;
    UnitSystem units_ = UnitSystem::kg;
    float text_size_ = 7.0f;
    PageFoot foot_{{}, {}, true};
    std::size_t judged_ = 0;
    std::size_t refused_ = 0;  // rows refused, where a verification is asked
    std::size_t not_verified_ = 0;
    std::size_t shear_reinforced_ = 0;
    std::size_t not_assessable_ = 0;
    std::string shared_applied_;
};

}  // namespace tbeam
