/*
 * Checks the level tables behind CriticalValueOf, NonCentralityOf, ConfidenceLevelOf and
 * PowerLevelOf, including what an index outside them falls back to. It also checks that a
 * comparmset_struct built from project parms stores those same values.
 */
#include "model/Testlevels.h"

#include <gtest/gtest.h>

#include "model/Tessorprojectmanager.h"

namespace {

TEST(TestLevels, TakeTheQuantilesOfTheChosenLevels)
{
    struct Case {
        int confidence;
        int power;
        float critical;
        float nonCentrality;
    };
    // Each non-centrality is the confidence's critical value plus the power's quantile: confidence
    // 2 with power 4 gives 1.96 + 0.842. Out of range, confidence falls back to 3.291 and power to
    // 0.842.
    const Case cases[] = {
        {0, 0, 1.44f, static_cast<float>(1.44 + 2.326)},
        {1, 1, 1.645f, static_cast<float>(1.645 + 1.645)},
        {2, 4, 1.96f, static_cast<float>(1.96 + 0.842)},
        {3, 2, 2.327f, static_cast<float>(2.327 + 1.282)},
        {4, 3, 2.576f, static_cast<float>(2.576 + 1.037)},
        {5, 4, 2.81f, static_cast<float>(2.81 + 0.842)},
        {6, 4, 3.291f, static_cast<float>(3.291 + 0.842)},
        // Outside the tables: the levels a new project starts with, never 0.
        {-1, -1, 3.291f, static_cast<float>(3.291 + 0.842)},
        {7, 5, 3.291f, static_cast<float>(3.291 + 0.842)},
        {2, -1, 1.96f, static_cast<float>(1.96 + 0.842)},
        {-1, 0, 3.291f, static_cast<float>(3.291 + 2.326)},
    };
    for (const Case& c : cases) {
        // These are exact comparisons, so the functions must return the double sum rounded once to
        // float, as the expected values are.
        EXPECT_EQ(CriticalValueOf(c.confidence), c.critical) << c.confidence << "/" << c.power;
        EXPECT_EQ(NonCentralityOf(c.confidence, c.power), c.nonCentrality) << c.confidence << "/" << c.power;
    }
}

TEST(TestLevels, NinetyFivePercentAndTwentyPercentPower)
{
    EXPECT_FLOAT_EQ(CriticalValueOf(2), 1.96f);
    // FLOAT_EQ allows a few ulps, so this holds however 1.96 + 0.842 is rounded.
    EXPECT_FLOAT_EQ(NonCentralityOf(2, 4), 2.802f);
}

// The parameter sets a run records carry the values of their levels.
TEST(TestLevels, ComputationSetsCarryTheValuesOfTheirLevels)
{
    tessor_parms_struct parms;
    // Reset first so every field other than the two levels has its project default.
    ResetProjectParms(parms);
    parms.Confidence = 2;
    parms.Power = 4;
    const comparmset_struct set(parms);
    EXPECT_EQ(set.Critical_Value, CriticalValueOf(2));
    EXPECT_EQ(set.Non_Centrality, NonCentralityOf(2, 4));
    EXPECT_TRUE(MatchesComputeParmSet(set, parms));
    // Changing the power level alone is enough for the stored set to stop matching.
    parms.Power = 3;
    EXPECT_FALSE(MatchesComputeParmSet(set, parms));
}

TEST(TestLevels, LevelsByPositionWithTheSameFallback)
{
    EXPECT_EQ(ConfidenceLevelOf(0), 85.0);
    EXPECT_EQ(ConfidenceLevelOf(5), 99.5);
    EXPECT_EQ(ConfidenceLevelOf(6), 99.9);
    EXPECT_EQ(ConfidenceLevelOf(-1), 99.9);
    EXPECT_EQ(ConfidenceLevelOf(7), 99.9);
    EXPECT_EQ(PowerLevelOf(0), 1.0);
    EXPECT_EQ(PowerLevelOf(3), 15.0);
    EXPECT_EQ(PowerLevelOf(5), 20.0);
}

}  // namespace
