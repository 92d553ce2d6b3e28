// The paper a media name stands for, as queues, drivers and users write it.
#include "report/cups/print_form.h"

#include <gtest/gtest.h>

#include <string>

namespace tbeam {
namespace {

// gtest builds each test's name from `name`, so it must be unique in the table and hold just
// letters, digits and underscores.
struct PaperCase {
    std::string name;
    std::string media;
    Paper paper;
    friend void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }
};

class PaperNamed : public ::testing::TestWithParam<PaperCase> {};

// Letter has to be recognised; the other rows, legal and the empty name included, fall back to A4.
TEST_P(PaperNamed, IsLetterOnlyForLetter) { EXPECT_EQ(cups::paper_named(GetParam().media), GetParam().paper); }

// Suffixes after `_`, `.` or `,` still leave a letter name, but a bare prefix test would not do:
// `na_letterhead` begins with `na_letter` and must give A4.
INSTANTIATE_TEST_SUITE_P(
    Spooler, PaperNamed,
    ::testing::Values(PaperCase{"PwgLetter", "na_letter_8.5x11in", Paper::letter},
                      PaperCase{"PwgLetterBorderless", "na_letter_8.5x11in_borderless", Paper::letter},
                      PaperCase{"PpdLetter", "Letter", Paper::letter},
                      PaperCase{"PpdLetterFullBleed", "Letter.Fullbleed", Paper::letter},
                      PaperCase{"UserOptionWithATray", "letter,tray-1", Paper::letter},
                      PaperCase{"PwgA4", "iso_a4_210x297mm", Paper::a4},
                      PaperCase{"PpdA4", "A4", Paper::a4},
                      PaperCase{"LegalOnA4", "na_legal_8.5x14in", Paper::a4},
                      PaperCase{"LetterSizedNameThatIsNot", "na_letterhead", Paper::a4},
                      PaperCase{"Nothing", "", Paper::a4}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// A title of 300 bytes is cut to 255, never inside a character.
TEST(JobName, IsCutToWhatAServerKeepsOnACharacterBoundary)
{
    EXPECT_EQ(cups::job_name("Solaio 2"), "Solaio 2");
    const std::string ascii(300, 'a');
    EXPECT_EQ(cups::job_name(ascii), std::string(255, 'a'));
    // 254 bytes, then a two-byte letter across the 255th: cut before it.
    const std::string accented = std::string(254, 'a') + "\xc3\xa0" + std::string(40, 'b');
    EXPECT_EQ(cups::job_name(accented), std::string(254, 'a'));
    const std::string euro = std::string(252, 'a') + "\xe2\x82\xac" + "bbb";  // the euro sign ends at 255
    EXPECT_EQ(cups::job_name(euro), std::string(252, 'a') + "\xe2\x82\xac");
}

// The user's and the queue's options go with a page, but for those that
// would draw it off its scale and those that describe the printer.
TEST(JobOptions, PassAllButWhatChangesTheScale)
{
    for (const char* kept : {"copies", "media", "sides", "print-quality", "job-hold-until", "ColorModel"}) {
        EXPECT_TRUE(cups::passes_to_the_job(kept)) << kept;
    }
    for (const char* dropped : {"number-up", "page-ranges", "fit-to-page", "print-scaling", "scaling", "natural-scaling", "ppi",
                                "printer-state", "printer-uri-supported", "device-uri", "marker-levels"}) {
        EXPECT_FALSE(cups::passes_to_the_job(dropped)) << dropped;
    }
}

}  // namespace
}  // namespace tbeam

namespace tbeam {
namespace {

// The far end of a forwarded job: its state there, found by its uuid, and
// the time left.
TEST(FarStep, FollowsTheForwardedJobOnTheFarServer)
{
    using cups::FarStep;
    struct Case {
        std::optional<int> state;
        bool time_up;
        FarStep step;
    };
    const Case cases[] = {
        {IPP_JSTATE_COMPLETED, false, FarStep::done},  {IPP_JSTATE_PROCESSING, true, FarStep::done},
        {IPP_JSTATE_PENDING, false, FarStep::wait},    {IPP_JSTATE_PENDING, true, FarStep::still_printing},
        {IPP_JSTATE_HELD, false, FarStep::cancel},     {IPP_JSTATE_HELD, true, FarStep::cancel},
        {IPP_JSTATE_STOPPED, false, FarStep::cancel},  {IPP_JSTATE_CANCELED, false, FarStep::cancel},
        {IPP_JSTATE_ABORTED, false, FarStep::cancel},  {std::nullopt, false, FarStep::unconfirmed},
        {std::nullopt, true, FarStep::unconfirmed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cups::far_step(c.state, c.time_up), c.step) << c.state.value_or(-1) << " " << c.time_up;
    }
}

// The probe of a raw TCP line, every answer with the queue printing or not.
TEST(LineTakesTheJob, ARefusalCountsOnlyWhileTheQueuePrintsNothing)
{
    using cups::Probe;
    struct Case {
        Probe answer;
        bool printing;
        bool takes;
    };
    for (const Case& c : {Case{Probe::there, false, true}, Case{Probe::there, true, true}, Case{Probe::refused, false, false},
                          Case{Probe::refused, true, true}, Case{Probe::silent, false, false}, Case{Probe::silent, true, false}}) {
        EXPECT_EQ(cups::line_takes_the_job(c.answer, c.printing), c.takes) << static_cast<int>(c.answer) << " " << c.printing;
    }
}

// The watch's every decision: what the job's state, its queue's reach and
// the time left make of it.
TEST(WatchStep, FollowsTheJobAndItsQueue)
{
    using cups::WatchStep;
    struct Case {
        int state;
        bool cannot_reach, time_up;
        WatchStep step;
    };
    const Case cases[] = {
        {IPP_JSTATE_COMPLETED, false, false, WatchStep::done},    {IPP_JSTATE_COMPLETED, true, true, WatchStep::done},
        {IPP_JSTATE_PROCESSING, false, false, WatchStep::wait},   {IPP_JSTATE_PROCESSING, true, false, WatchStep::wait},
        {IPP_JSTATE_PROCESSING, false, true, WatchStep::still_printing},
        {IPP_JSTATE_PENDING, false, false, WatchStep::wait},      {IPP_JSTATE_PENDING, false, true, WatchStep::still_printing},
        {IPP_JSTATE_PENDING, true, false, WatchStep::cancel},     {IPP_JSTATE_PENDING, true, true, WatchStep::cancel},
        {IPP_JSTATE_HELD, false, false, WatchStep::cancel},       {IPP_JSTATE_STOPPED, false, false, WatchStep::cancel},
        {IPP_JSTATE_CANCELED, false, false, WatchStep::cancel},   {IPP_JSTATE_ABORTED, false, true, WatchStep::cancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cups::watch_step(c.state, c.cannot_reach, c.time_up), c.step) << c.state << " " << c.cannot_reach << " " << c.time_up;
    }
    for (const char* stuck : {"connecting-to-device", "offline-report", "timed-out-error", "paused", "shutdown-warning"}) {
        EXPECT_TRUE(cups::cannot_reach(stuck)) << stuck;
    }
    for (const char* fine : {"none", "media-low-warning", "toner-low-report", "other"}) EXPECT_FALSE(cups::cannot_reach(fine)) << fine;
}

}  // namespace
}  // namespace tbeam
