// Which row a kept reject goes back to: the copy of its own file, or a copy that came to
// another file since (the record moved), never a copy another file held when the reject
// was kept.
#include "import/reread/Keptmarks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Reread;

constexpr ObservationStatus Rejected = ObservationStatus::Reject;
constexpr ObservationStatus Good = ObservationStatus::Good;

struct KeptMarkCase {
    const char* name;
    std::int32_t file;  // the file whose row carried the mark; -1 kept by an earlier version
    MarkCopies copies;  // the other files' copies when it was kept
    std::vector<MarkRow> rows;
    std::optional<std::size_t> expected;
    bool holding = false;
};

void PrintTo(const KeptMarkCase& c, std::ostream* os) { *os << c.name; }

class KeptMarkRow : public ::testing::TestWithParam<KeptMarkCase> {};

TEST_P(KeptMarkRow, GoesToItsOwnCopyOrOneThatCameSince)
{
    const KeptMarkCase& c = GetParam();
    bool holding = false;
    EXPECT_EQ(RowForKeptMark(c.file, c.copies, Rejected, c.rows, holding), c.expected);
    EXPECT_EQ(holding, c.holding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptMarkRow,
    ::testing::Values(
        // File 2 and file 5 give one record; the person rejected file 5's copy, which went.
        KeptMarkCase{"TheOtherFilesCopyThatStayedIsNeverTaken", 5, {{2, 1}}, {{2, Good}}, std::nullopt},
        KeptMarkCase{"ItsOwnCopyBackTakesIt", 5, {{2, 1}}, {{2, Good}, {5, Good}}, 1},
        // The record moved to file 7, new to it.
        KeptMarkCase{"ACopyComeToAnotherFileTakesIt", 5, {}, {{7, Good}}, 0},
        // File 2 held one copy and holds two now: one came since.
        KeptMarkCase{"AFileHoldingMoreCopiesThanThenGivesOneOfThem", 5, {{2, 1}}, {{2, Rejected}, {2, Good}}, 1},
        KeptMarkCase{"ACopyComeSinceHoldingItEndsIt", 5, {}, {{7, Rejected}}, 0, true},
        // The file repeats the record: one copy went, the other stays; the file's record is rejected.
        KeptMarkCase{"ItsFilesOtherCopyTakesIt", 5, {}, {{5, Good}}, 0},
        KeptMarkCase{"ItsFilesCopyHoldingAnotherRejectWaits", 5, {}, {{5, Rejected}}, std::nullopt},
        KeptMarkCase{"ARowAnotherMarkTookIsPassedOver", 5, {}, {{5, Good, true}, {5, Good}}, 1},
        KeptMarkCase{"NotBackYet", 5, {{2, 1}}, {}, std::nullopt},
        // As an earlier version kept it: a row holding it ends it, else the first takes it.
        KeptMarkCase{"OfAnEarlierVersionARowHoldingItEndsIt", -1, {}, {{2, Good}, {5, Rejected}}, 1, true},
        KeptMarkCase{"OfAnEarlierVersionTheFirstRowTakesIt", -1, {}, {{2, Good}, {5, Good}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptMarkCopies, ReadBackAsWrittenAndTextThatDoesNotReadGivesNone)
{
    const MarkCopies copies{{3, 1}, {17, 2}};
    EXPECT_EQ(MarkCopiesText(copies), "3:1 17:2");
    EXPECT_EQ(MarkCopiesOf(MarkCopiesText(copies)), copies);
    EXPECT_EQ(MarkCopiesText({{4, 0}}), "");
    for (const char* text : {"", "3", "3:", ":1", "3:1x", "a:1"})
        EXPECT_TRUE(MarkCopiesOf(text).empty()) << text;
}

TEST(KeptMarkDrops, TheRunSaysHowManyRejectsOfRecordsPickedAgainWereDropped)
{
    EXPECT_EQ(DroppedRejectsText(2), "2 rejects of records whose values changed were dropped");
    EXPECT_EQ(DroppedRejectsText(1), "1 reject of a record whose value changed was dropped");
}

}  // namespace
