// The paper the system names for the booklet: PAPERSIZE first, then the
// first word of the papersize file, past comments and blank lines.
#include "batch/system_paper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tbeam {
namespace {

struct PaperCase {
    std::string name;
    // A null pointer unsets the variable, while an empty string sets it to nothing; the last case
    // rests on that difference.
    const char* environment;  // PAPERSIZE, or nothing
    const char* file;         // the papersize file's bytes, or no file
    Paper paper;
    friend void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }
};

class SystemPaper : public ::testing::TestWithParam<PaperCase> {
protected:
    // The process id keeps two runs at the same time from sharing the file. Nothing is created
    // here: a case whose bytes are null leaves the path without a file.
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / ("tbeam-papersize-" + std::to_string(getpid()));
    void TearDown() override
    {
        // Removing a file that is not there returns false and does not throw, so cases that wrote
        // none end the same way.
        std::filesystem::remove(file);
        unsetenv("PAPERSIZE");
    }
};

TEST_P(SystemPaper, IsTheOneTheSystemNames)
{
    if (GetParam().environment != nullptr) {
        setenv("PAPERSIZE", GetParam().environment, 1);
    } else {
        // The variable may be inherited from the shell that started the tests, and would then
        // answer in place of the file.
        unsetenv("PAPERSIZE");
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before system_paper reads it.
    if (GetParam().file != nullptr) std::ofstream(file, std::ios::binary) << GetParam().file;
    EXPECT_EQ(system_paper(file.c_str()), GetParam().paper);
}

INSTANTIATE_TEST_SUITE_P(
    Paper, SystemPaper,
    ::testing::Values(PaperCase{"NothingSays", nullptr, nullptr, Paper::a4},
                      PaperCase{"FileSaysLetter", nullptr, "letter\n", Paper::letter},
                      PaperCase{"FileSaysA4", nullptr, "a4\n", Paper::a4},
                      PaperCase{"AnyCase", nullptr, "Letter", Paper::letter},
                      PaperCase{"PastCommentsAndBlankLines", nullptr, "# the system's paper\n\n   \n  letter  \n", Paper::letter},
                      PaperCase{"WrittenOnWindows", nullptr, "letter\r\n", Paper::letter},
                      PaperCase{"OnlyTheFirstWord", nullptr, "a4\nletter\n", Paper::a4},
                      PaperCase{"OnlyComments", nullptr, "# letter\n", Paper::a4},
                      PaperCase{"TheEnvironmentFirst", "letter", "a4\n", Paper::letter},
                      PaperCase{"AnEmptyEnvironmentSaysNothing", "", "letter\n", Paper::letter}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tbeam
