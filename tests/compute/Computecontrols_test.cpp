/*
 * Tests the checks made before a run, the storing of parameter sets and the helpers that prepare a
 * run. Each check test starts from Passing(), a set of values every check accepts. It changes a
 * few fields and compares what CheckRunParameters returns with the expected first failing group
 * and its panel. Other tests tie those checks to the range each number field accepts through
 * ReadNumberEntry. The rest cover the message kinds ShowParameterCheckFailures shows,
 * StoreAdjustmentParms reusing matching sets, source preparation and the row StartRow picks for
 * each sender.
 */
#include "compute/Computecontrols.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/Tessorprojectmanager.h"
#include "model/Testlevels.h"
#include "support/Recordingmessageservice.h"

namespace {

using P = ParameterPanel;

// Every value lies inside its accepted range, so no check fails and a case breaks only what it
// changes.
ParameterCheckValues Passing()
{
    ParameterCheckValues v;
    v.maxIterations = 10;
    v.convergence = 0.01;
    v.fbSd = 1.0;
    v.polyOrder = 3;
    v.minPickTime = 0.0;
    v.maxPickTime = 3000.0;
    v.acousticSd = 1.0;
    v.acousticScale = 1.0;
    v.bearingSd = 1.0;
    v.constrainedSd = 1.0;
    v.maxDeltaPos = 50.0;
    v.maxSma = 5.0;
    v.maxExtrel = 5.0;
    v.maxUv = 10.0;
    v.maxEllipseFlat = 0.9;
    v.rmdWinLen = 10;
    v.rmdWinInc = 1;
    // All five flags are on so that every group is looked at; the cases that turn one off show
    // that its group is then skipped even with bad values.
    v.hasPicks = v.hasRanges = v.hasBearings = v.anyConstrained = v.rmdEnabled = true;
    return v;
}

// One row of the table: the change made to Passing(), the expected message heads, and the panel
// every failure must name.
struct CheckCase {
    const char* name;
    std::function<void(ParameterCheckValues&)> change;
    std::vector<std::string> messages;  // of the first failing group, in order
    // Checked only when failures are expected, so the empty-message rows give Adjustment as
    // filler.
    ParameterPanel panel;
};

// Whole messages, including any advice after the blank line, for tests that compare exact text.
std::vector<std::string> Messages(const std::vector<ParameterCheckFailure>& failures)
{
    std::vector<std::string> texts;
    for (const ParameterCheckFailure& f : failures)
        texts.push_back(f.message);
    return texts;
}

// The first paragraph of each message: what is wrong, without what to do about it.
std::vector<std::string> Heads(const std::vector<ParameterCheckFailure>& failures)
{
    std::vector<std::string> texts;
    for (const ParameterCheckFailure& f : failures)
        texts.push_back(f.message.substr(0, f.message.find("\n\n")));
    return texts;
}

// Only the first failing group is reported. In the first row maxIterations and fbSd are both 0,
// but only "Maximum iterations is 0" comes back, on the Adjustment panel. In the "ranges" row
// bearingSd is 0 too, yet only the two range messages appear.
TEST(ParameterChecks, EachGroupFromATable)
{
    const std::vector<CheckCase> cases{
        {"iterations and first-break SD: only the adjustment group",
         [](auto& v) { v.maxIterations = 0; v.fbSd = 0; }, {"Maximum iterations is 0"},
         P::Adjustment},
        {"both adjustment checks", [](auto& v) { v.maxIterations = 0; v.convergence = 0; },
         {"Maximum iterations is 0", "Convergence is 0"}, P::Adjustment},
        {"first break group",
         [](auto& v) { v.fbSd = 0; v.polyOrder = 0; v.minPickTime = 5; v.maxPickTime = 9; },
         {"FB observation SD is 0", "Polynomial order is 0",
          "Pick window specified is less than 10ms",
          "Maximum pick time specified is less than 10ms"},
         P::FirstBreak},
        {"ranges", [](auto& v) { v.acousticSd = 0; v.acousticScale = -1; v.bearingSd = 0; },
         {"Range observation SD is 0", "Range observation parms.scale is 0"}, P::Acoustic},
        {"bearings", [](auto& v) { v.bearingSd = 0; }, {"Bearing observation SD is 0"},
         P::Acoustic},
        {"constrained", [](auto& v) { v.constrainedSd = 0; v.maxSma = 0; },
         {"Constrained transponder SD is 0"}, P::Constrained},
        {"position rejection",
         [](auto& v) { v.maxDeltaPos = 0; v.maxSma = 0; v.maxExtrel = 0; v.maxUv = 0;
                       v.maxEllipseFlat = 0; },
         {"Maximum delta position is 0", "Maximum SMA is 0",
          "Maximum external reliability is 0", "Maximum unit variance is 0",
          "Maximum ellipse flattening is 0"},
         P::PositionRejection},
        {"RMD windows", [](auto& v) { v.rmdWinLen = 0; v.rmdWinInc = -1; },
         {"RMD window length is less than 1", "RMD window increment is less than 1"}, P::Rmd},
        {"no picks: first-break values are not looked at",
         [](auto& v) { v.hasPicks = false; v.fbSd = 0; v.polyOrder = 0; v.maxPickTime = 0; },
         {}, P::Adjustment},
        {"no ranges or bearings",
         [](auto& v) { v.hasRanges = v.hasBearings = false; v.acousticSd = 0; v.bearingSd = 0; },
         {}, P::Adjustment},
        {"nothing constrained", [](auto& v) { v.anyConstrained = false; v.constrainedSd = 0; },
         {}, P::Adjustment},
        {"RMD off: window settings unused",
         [](auto& v) { v.rmdEnabled = false; v.rmdWinLen = 0; v.rmdWinInc = 0; }, {},
         P::Adjustment},
        {"a pick window of exactly 10 ms passes",
         [](auto& v) { v.minPickTime = 0; v.maxPickTime = 10; }, {}, P::Adjustment},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterCheckValues v = Passing();
        c.change(v);
        const std::vector<ParameterCheckFailure> failures = CheckRunParameters(v);
        // A pick window of 5 to 9 ms is 4 ms wide and ends at 9 ms, so both limits of 10 ms fail;
        // 0 to 10 ms passes both, because the comparison is "less than".
        EXPECT_EQ(Heads(failures), c.messages);
        for (const ParameterCheckFailure& f : failures)
            EXPECT_EQ(f.panel, c.panel);
    }
}

// The fields that edit the settings every run checks and Start share one range: above it both
// refuse, in the field's words; at 0 or below Start says "... is 0", as it always has.
TEST(ParameterChecks, StartTakesWhatTheFieldsTake)
{
    // A field that edits a checked setting, the setter that puts a value into the checked values,
    // and the message Start gives at 0 or below.
    struct Setting {
        const Utils::NumberField& field;
        std::function<void(ParameterCheckValues&, double)> set;
        const char* belowMessage;
    };
    const std::vector<Setting> settings{
        {MaxIterationsField, [](auto& v, double x) { v.maxIterations = static_cast<std::int32_t>(x); },
         "Maximum iterations is 0"},
        {ConvergenceField, [](auto& v, double x) { v.convergence = x; }, "Convergence is 0"},
        {MaxDeltaPosField, [](auto& v, double x) { v.maxDeltaPos = x; }, "Maximum delta position is 0"},
        {MaxSmaField, [](auto& v, double x) { v.maxSma = x; }, "Maximum SMA is 0"},
        {MaxExtrelField, [](auto& v, double x) { v.maxExtrel = x; }, "Maximum external reliability is 0"},
        {MaxUvField, [](auto& v, double x) { v.maxUv = x; }, "Maximum unit variance is 0"},
        {MaxEllipseFlatField, [](auto& v, double x) { v.maxEllipseFlat = x; }, "Maximum ellipse flattening is 0"},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(std::string(s.field.name));
        // Covers negative, zero, fractional, ordinary and large values, so that each field's upper
        // limit is crossed.
        for (const double x : {-1.0, 0.0, 0.5, 1.0, 2.0, 150.0, 999.0, 1000.0, 1e6, 2e6}) {
            SCOPED_TRACE(x);
            // A whole-number field would truncate 0.5 to 0 in the cast and test a different value,
            // so fractions are skipped for it.
            if (s.field.whole && x != static_cast<double>(static_cast<std::int32_t>(x)))
                continue;
            ParameterCheckValues v = Passing();
            s.set(v, x);
            const std::vector<std::string> messages = Messages(CheckRunParameters(v));
            char text[32];
            // %g writes the value as a person might type it, e.g. 1e6 becomes "1e+06".
            std::snprintf(text, sizeof text, "%g", x);
            const bool taken = Utils::ReadNumberEntry(text, s.field).value.has_value();
            // At or below 0 Start gives its own message, whatever the field says; the field takes
            // 0 but refuses -1.
            if (x <= 0.0) {
                ASSERT_EQ(messages.size(), 1u);
                // What is wrong, then what to enter in which field: a value that Start takes.
                EXPECT_EQ(messages[0].rfind(std::string(s.belowMessage) + "\n\nEnter a ", 0), 0u) << messages[0];
                EXPECT_NE(messages[0].find(" in " + std::string(s.field.name) + "."), std::string::npos)
                    << messages[0];
                EXPECT_EQ(taken, x == 0.0);
            } else if (!taken) {
                EXPECT_GT(x, s.field.highest);
                EXPECT_EQ(messages, std::vector<std::string>{Utils::NumberEntryProblem(text, s.field)});
            } else {
                // Everything the field takes above 0 passes Start.
                EXPECT_TRUE(messages.empty());
            }
        }
    }
    // The whole message of a refused typed value names what a run takes.
    EXPECT_EQ(Utils::ReadNumberEntry("1000", MaxIterationsField).problem,
              "\"1000\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 999.");
}

// A setting at 0, which its field takes, is refused by Start with what to enter there; what
// it names passes both the field and Start.
TEST(ParameterChecks, ASettingAtZeroSaysWhatToEnter)
{
    // lowestNamed and highestNamed are the ends of the range the advice names. For Convergence,
    // "above 0, up to 1000000" is tried at 1e-6 and 1e6, and both must pass the checks.
    struct Case {
        std::function<void(ParameterCheckValues&, double)> set;
        const char* message;
        double lowestNamed, highestNamed;
    } cases[] = {
        {[](auto& v, double x) { v.maxIterations = static_cast<std::int32_t>(x); },
         "Maximum iterations is 0\n\nEnter a whole number from 1 to 999 in Max iterations.", 1, 999},
        {[](auto& v, double x) { v.convergence = x; },
         "Convergence is 0\n\nEnter a number above 0, up to 1000000, in Convergence.", 1e-6, 1e6},
        {[](auto& v, double x) { v.maxEllipseFlat = x; },
         "Maximum ellipse flattening is 0\n\nEnter a number above 0, up to 1, in Max ellipse flattening.", 1e-6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ParameterCheckValues v = Passing();
        c.set(v, 0);
        EXPECT_EQ(Messages(CheckRunParameters(v)), std::vector<std::string>{c.message});
        for (const double named : {c.lowestNamed, c.highestNamed}) {
            // Each call overwrites the same field, so the 0 set above does not remain.
            c.set(v, named);
            EXPECT_TRUE(CheckRunParameters(v).empty()) << named;
        }
    }
}

// A zero constrained SD gives an Information box, a zero max unit variance an Error box; both
// return false. Passing() shows nothing and returns true, so exactly two boxes are recorded.
TEST(ParameterChecks, ConstrainedSdIsAnInformationBoxTheOthersErrors)
{
    TestSupport::ScopedRecordingMessageService boxes;
    ParameterCheckValues v = Passing();
    v.constrainedSd = 0;
    EXPECT_FALSE(ShowParameterCheckFailures(CheckRunParameters(v)));
    v = Passing();
    v.maxUv = 0;
    EXPECT_FALSE(ShowParameterCheckFailures(CheckRunParameters(v)));
    EXPECT_TRUE(ShowParameterCheckFailures(CheckRunParameters(Passing())));
    const auto shown = boxes.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, App::MessageKind::Information);
    EXPECT_EQ(shown[1].kind, App::MessageKind::Error);
    EXPECT_EQ(shown[1].text.rfind("Maximum unit variance is 0\n\n", 0), 0u) << shown[1].text;
}

// The first argument is the set in use and gives maxIterations 7 and the RMD window 12. The FB SD
// of 2.0 comes from the main set, although the set in use holds 0.
TEST(ParameterChecks, ValuesComeFromTheSetInUseAndTheMainSetSds)
{
    tessor_parms_struct mainParms;
    tessor_parms_struct rmdParms;
    mainParms.Default_Fb_Sd = 2.0f;
    rmdParms.Default_Fb_Sd = 0.0f;
    mainParms.Max_Iterations = 0;
    rmdParms.Max_Iterations = 7;
    rmdParms.Rmd_Parms.RMD_Win_Len = 12;
    const ParameterCheckValues v = ParameterCheckValuesOf(rmdParms, mainParms, true);
    EXPECT_EQ(v.fbSd, 2.0);
    EXPECT_EQ(v.maxIterations, 7);
    EXPECT_EQ(v.rmdWinLen, 12);
    EXPECT_TRUE(v.rmdEnabled);
}

// Storing identical settings twice leaves one entry in each list. Changing Poly_Order appends a
// computation set and points Comp_Parm_Set at index 1, while the rejection set stays at 0.
// Changing it back finds set 0 again instead of appending a third.
TEST(ParameterSets, SameSettingsAppendNothing_AChangeAppendsOneComputationSet)
{
    tessor_parms_struct main;
    ResetProjectParms(main);
    tessor_parms_struct rmd = main;
    ParameterSetLists lists;

    StoreAdjustmentParms(false, main, lists);
    StoreAdjustmentParms(false, main, lists);
    EXPECT_EQ(lists.compSets.size(), 1u);
    EXPECT_EQ(lists.rejSets.size(), 1u);
    EXPECT_EQ(main.Comp_Parm_Set, 0);
    EXPECT_GT(CriticalValueOf(main.Confidence), 0.0f);

    main.Poly_Order += 1;
    StoreAdjustmentParms(false, main, lists);
    EXPECT_EQ(lists.compSets.size(), 2u);
    EXPECT_EQ(lists.rejSets.size(), 1u);
    EXPECT_EQ(main.Comp_Parm_Set, 1);
    EXPECT_EQ(main.Rej_Parm_Set, 0);

    main.Poly_Order -= 1;
    StoreAdjustmentParms(false, main, lists);
    EXPECT_EQ(lists.currentCompSet, 0);
    EXPECT_EQ(main.Comp_Parm_Set, 0);

    // With RMD on only the RMD set changes: its critical values, no list entry.
    rmd.Confidence = 2;
    rmd.Power = 4;
    rmd.Poly_Order = 9;
    StoreAdjustmentParms(true, main, lists);
    EXPECT_EQ(lists.compSets.size(), 2u);
    EXPECT_EQ(lists.currentCompSet, 0);
    // Confidence level 2 gives a critical value of 1.96, and with power level 4 a non-centrality
    // of 2.802.
    EXPECT_FLOAT_EQ(CriticalValueOf(rmd.Confidence), 1.96f);
    EXPECT_FLOAT_EQ(NonCentralityOf(rmd.Confidence, rmd.Power), 2.802f);

    lists.compSets[0].used = lists.rejSets[0].used = true;
    // Clears the used mark in both lists.
    ClearParameterSetsUsed(lists);
    EXPECT_FALSE(lists.compSets[0].used);
    EXPECT_FALSE(lists.rejSets[0].used);
}

// Z comes from each source's water depth unless Use_Pinger_Depth is set, then from Pinger_Depth,
// and active is cleared. An empty format list passes, any format of 0 fails, and a first break of
// type 'T' counts as a pick.
TEST(RunPreparation, SourceDepthsDataFormatsAndFlags)
{
    std::vector<source_struct> sources(2);
    sources[0].water_depth = 30.0;
    sources[1].water_depth = 40.0;
    sources[1].active = true;
    tessor_parms_struct parms;
    parms.Pinger_Depth = 5.0f;
    PrepareSourcesForRun(sources, parms);
    EXPECT_EQ(sources[0].Z, 30.0);
    EXPECT_EQ(sources[1].Z, 40.0);
    EXPECT_FALSE(sources[1].active);
    parms.Use_Pinger_Depth = true;
    PrepareSourcesForRun(sources, parms);
    EXPECT_EQ(sources[0].Z, 5.0);

    EXPECT_TRUE(AllDataFilesHaveFormats({}));
    EXPECT_TRUE(AllDataFilesHaveFormats({1, 2}));
    EXPECT_FALSE(AllDataFilesHaveFormats({1, 0}));

    std::vector<receiver_struct> receivers(2);
    EXPECT_FALSE(AnyReceiverConstrained(receivers));
    EXPECT_FALSE(AnyReceiverHasPicks(receivers));
    receivers[1].compute.constrained = true;
    receivers[1].fbs.resize(1);
    receivers[1].fbs[0].type = 'T';
    EXPECT_TRUE(AnyReceiverConstrained(receivers));
    EXPECT_TRUE(AnyReceiverHasPicks(receivers));
}

// Start always gives row 0. Step keeps its row unless it is -1 or past the last receiver (9 of 4),
// which gives 0. RmdForward keeps its row. RmdResume with the flag set moves on to the next
// receiver still to solve, 1 to 2; with none left it stops at the last row, 3. Without the flag it
// keeps row 1.
TEST(RunPreparation, StartRowBySender)
{
    std::vector<receiver_struct> receivers(4);
    for (receiver_struct& r : receivers)
        r.compute.solve = false;
    receivers[2].compute.solve = true;
    EXPECT_EQ(StartRow(StartSender::Start, 3, false, receivers), 0);
    EXPECT_EQ(StartRow(StartSender::Step, 3, false, receivers), 3);
    EXPECT_EQ(StartRow(StartSender::Step, -1, false, receivers), 0);
    EXPECT_EQ(StartRow(StartSender::RmdForward, 1, true, receivers), 1);
    EXPECT_EQ(StartRow(StartSender::RmdResume, 1, false, receivers), 1);
    EXPECT_EQ(StartRow(StartSender::RmdResume, 1, true, receivers), 2);
    receivers[2].compute.solve = false;
    EXPECT_EQ(StartRow(StartSender::RmdResume, 1, true, receivers), 3);  // stops at the last
    EXPECT_EQ(StartRow(StartSender::Step, 9, false, receivers), 0);
}

}  // namespace
