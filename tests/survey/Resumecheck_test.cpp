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

INSTANTIATE_TEST_SUITE_P(Seeds, ResumeCheckSeeds, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
