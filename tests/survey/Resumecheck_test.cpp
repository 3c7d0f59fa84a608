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

// Single-observation fixed-width data with SPS 2.1 sources and a constrained receiver;
// multi-observation delimited data with P1/90 sources; multi-observation fixed-width data
// with SPS 1.0 sources and a constrained receiver; single-observation fixed-width data with
// SPS 1.0 sources; single-observation delimited data whose year changes.
INSTANTIATE_TEST_SUITE_P(Seeds, ResumeCheckSeeds, ::testing::Values(2u, 4u, 5u, 11u, 28u));

}  // namespace
