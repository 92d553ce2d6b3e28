/*
 * Checks CaseRecord by way of its setters and getters: the starting values, refused item numbers,
 * reset, and the flange width against the web. Each test builds its own record, so none depends on
 * another, and whole records are compared with == where nothing at all may differ.
 */
#include "analysis/case_record.h"

#include <gtest/gtest.h>

namespace tbeam {
namespace {

TEST(CaseRecord, StartsWithEveryQuantityZeroButN)
{
    const CaseRecord record;
    for (int i = 0; i < item::count; ++i) {
        EXPECT_EQ(record.get(i), i == item::modular_ratio ? 15.0f : 0.0f) << "item " << i;
    }
    EXPECT_EQ(record.identifier(), "");
    EXPECT_EQ(record.print_title(), "");
}

TEST(CaseRecord, RefusesItemNumbersOutsideTheEleven)
{
    CaseRecord record;
    const CaseRecord before = record;
    for (int bad : {-1, 11, 12, 1000, -1000}) {
        EXPECT_FALSE(record.set(bad, 7.0f)) << bad;
        EXPECT_FALSE(CaseRecord::valid_item(bad)) << bad;
    }
    EXPECT_EQ(record, before);
    EXPECT_TRUE(record.set(10, 7.0f));
    EXPECT_EQ(record.get(10), 7.0f);
}

TEST(CaseRecord, ResetForgetsTheWholeCase)
{
    CaseRecord record;
    // The filler 3.5 differs from both starting values, 0 and 15, so a quantity that reset passed
    // over would show.
    for (int i = 0; i < item::count; ++i) record.set(i, 3.5f);
    record.set_identifier("T1");
    record.set_print_title("Solaio");
    record.reset();
    EXPECT_EQ(record, CaseRecord{});
}

TEST(CaseRecord, FlangeFitsWhenAtLeastAsWideAsTheWeb)
{
    CaseRecord record;
    record.set(item::web, 30.0f);
    record.set(item::flange, 30.0f);
    EXPECT_TRUE(record.flange_fits());
    record.set(item::flange, 29.99f);
    EXPECT_FALSE(record.flange_fits());
    record.set(item::flange, 100.0f);
    EXPECT_TRUE(record.flange_fits());
}

}  // namespace
}  // namespace tbeam
