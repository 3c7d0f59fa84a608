// A few seeds of the resume check: generated surveys of several file kinds, edited at random
// and resumed after each edit, then mended, give what a fresh run of the final files gives.
#include "Resumecheck.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/Testutils.h"

namespace {

class ResumeCheckSeeds : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(ResumeCheckSeeds, AResumeAfterRandomEditsGivesWhatAFreshRunGives)
{
    TestSupport::TempDir dir;
    const ResumeCheck::seed_result_struct result = ResumeCheck::CheckSeed(GetParam(), dir.Path() / "seed");
    EXPECT_TRUE(result.same) << ResumeCheck::Describe(result);
    EXPECT_FALSE(result.edits.empty());
}

// Single-observation fixed-width data over the year's end with SPS 2.1 sources, receivers of
// 68 picks and constrained ones; multi-observation delimited data with P1/90 sources, a
// point's records leaving and coming back and a data file taken off the list; multi-
// observation fixed-width data over the year's end whose year changes, with a point picked
// again, a split whose rows leave, a hand reject and runs with --rmd; single-observation
// fixed-width data with SPS 1.0 sources and a split whose rows leave, come back and leave
// again; multi-observation delimited data over the year's end, records leaving and coming
// back, runs with and without --rmd.
INSTANTIATE_TEST_SUITE_P(Seeds, ResumeCheckSeeds, ::testing::Values(45u, 91u, 114u, 132u, 188u));

// Receivers that fail on a resume after holding results of an earlier one: a split leaving
// its first index too few observations, whose adjustment ran away under the receiver
// file's earlier position (single-observation fixed-width, P1/90 sources, over the year's
// end); a split's records removed after a failed run, with --rmd (multi-observation fixed-
// width, SPS 1.0); the same kinds of failure in delimited data with SPS 2.1 and P1/90 sources.
INSTANTIATE_TEST_SUITE_P(FailingReceivers, ResumeCheckSeeds, ::testing::Values(4u, 11u, 149u, 171u));

// The person's edits outlive the rows they were made on: a split point given records by a data
// file added later (multi-observation delimited, SPS 1.0; multi-observation fixed-width, SPS
// 2.1, its first index gone meanwhile); a constrained receiver whose rows leave and come back
// (single-observation delimited, SPS 1.0), or whose file is taken off the list and listed
// again (single-observation fixed-width, SPS 1.0, runs with --rmd; delimited, SPS 2.1); a
// split point's records moved to a new file, all of its first index's among them, whose
// position observations stay with that index (multi-observation fixed-width, SPS 2.1).
INSTANTIATE_TEST_SUITE_P(PersonsEditsOutliveTheirRows, ResumeCheckSeeds,
                         ::testing::Values(457u, 940u, 1963u, 554u, 1006u, 1657u));

// Thirty edits before the mend: among them a value emptied in a data file's first record
// while the reading settings skip it as a header, which a run reads past as a fresh run does
// (single-observation delimited, SPS 2.1); records moved between files while the header is
// skipped, each file left with a record past it (multi-observation delimited, SPS 2.1).
TEST(ResumeCheckLongSeeds, AResumeAfterThirtyRandomEditsGivesWhatAFreshRunGives)
{
    ResumeCheck::check_options_struct options;
    options.edits = 30;
    for (const std::uint64_t seed : {19u, 200u}) {
        TestSupport::TempDir dir;
        const ResumeCheck::seed_result_struct result = ResumeCheck::CheckSeed(seed, dir.Path() / "seed", options);
        EXPECT_TRUE(result.same) << ResumeCheck::Describe(result);
    }
}

}  // namespace
