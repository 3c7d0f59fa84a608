/*
 * Tests the compute report and its helpers. ComputeReportPath chooses where the report goes.
 * ComposeComputeReport builds the text from the parameters, the computation and rejection sets and
 * the receivers. WriteComputeReport writes that text with CRLF line ends and applies the receiver
 * separation constraint to the receivers in memory. Further tests check
 * ApplyReceiverSeparationConstraint on its own, the RMD report with its path, and the index
 * report, which pulls stored observations through an ObservationReader. Small helpers rebuild the
 * fixed-width columns, so expected lines can be written as label plus values.
 */
#include "output/Outputreport.h"

#include <gtest/gtest.h>
#include <limits>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compute/Computeengine.h"
#include "framework/utils/Datetimeutils.h"
#include "support/Recordingmessageservice.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"

namespace {

// Sunday 13 December 2026, 14:05.
double FixedClock() { return Utils::EncodeDateTime(2026, 12, 13, 14, 5, 0, 0); }

// The label right-aligned in 35 columns, as every options and criteria row starts.
std::string Label(const std::string& label) { return std::string(35 - label.size(), ' ') + label; }
// A value right-aligned in 12 columns.
std::string V(const std::string& value) { return std::string(12 - value.size(), ' ') + value; }

// Splits only on CRLF. Text left after the last CRLF gets "<no line end>" appended, so a missing
// final line end shows up as a mismatch. For example, "a\r\nb\r\n" gives {"a", "b"}, with no empty
// tail.
std::vector<std::string> SplitCrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Compares the shared prefix line by line, with 1-based line numbers, and then the counts, so an
// extra or a missing line fails on its own.
void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

// Only a Solved status sets solved. E0 is 1 m west of E and N0 equals N, so computed rows show a
// dE of 1.0 and a dN of 0.0.
receiver_struct Receiver(double line, double point, int index, ReceiverStatus status, double e)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    r.status = status;
    r.solved = status == ReceiverStatus::Solved;
    r.compute.E = e;
    r.compute.N = 6000000.0;
    r.compute.E0 = e - 1.0;
    r.compute.N0 = 6000000.0;
    return r;
}

// Three solved receivers of one line at 0, 100 and 180 m along it (eastwards).
std::vector<receiver_struct> ThreeOnALine()
{
    return {Receiver(1001, 100, 1, ReceiverStatus::Solved, 500000.0),
            Receiver(1001, 101, 1, ReceiverStatus::Solved, 500100.0),
            Receiver(1001, 102, 1, ReceiverStatus::Solved, 500180.0)};
}

// A small adjusted project: line 1001 solved with the first computation set, line 1002 with
// one receiver failed on convergence and SMA (passed on), one failed on delta position
// only and one never computed.
struct ComputeReportFixture : ::testing::Test {
    tessor_parms_struct parms;
    std::vector<comparmset_struct> compSets;
    std::vector<rejparmset_struct> rejSets;
    std::vector<receiver_struct> receivers;
    TestSupport::TempDir dir;

    void SetUp() override
    {
        parms.Rx_Int = 95.0;

        comparmset_struct a;
        a.Poly_Order = 3;
        a.Min_Pick_Time = 100.0f;
        a.Max_Pick_Time = 5000.0f;
        a.Compute_Depth = true;
        a.Use_Pinger_Depth = true;
        a.Pinger_Depth = 6.0f;
        a.Scale = 1.0f;
        a.Default_Fb_Sd = 2.0f;
        a.Default_Acoustic_Sd = 1.5f;
        a.Default_Bearing_Sd = 2.0f;
        a.Tat = 12.5f;
        a.Solve_Scale = false;
        a.Solve_CO = true;
        a.Constrained_Sd = 0.5f;
        a.Max_Iterations = 10;
        a.Convergence = 0.01f;
        a.Force_Uv = false;
        a.Rx_Int = 95.0f;
        a.Test_Type = 1;
        a.Confidence = 6;
        a.Power = 4;
        a.Critical_Value = 3.291f;
        a.used = true;  // stale flags are recomputed
        // This set differs from the first only in its order, and no receiver refers to it. Index 1
        // therefore stays unused.
        comparmset_struct unused = a;
        unused.Poly_Order = 7;
        comparmset_struct b;
        b.Poly_Order = 2;
        b.Cable_Depth = 10.0f;
        b.Scale = 0.9995f;
        b.Max_Iterations = 5;
        b.Convergence = 0.05f;
        b.Rx_Int = 50.0f;
        b.Test_Type = 0;
        b.Confidence = 2;
        b.Critical_Value = 1.96f;
        b.Force_Uv = true;
        // The order fixes the 1-based set numbers in the report. Receivers left at their default
        // comp_parm_set show "1", and the one set to index 2 shows "3".
        compSets = {a, unused, b};

        rejparmset_struct r;
        r.Max_Delta_Pos = 5.0f;
        r.Max_Sma = 2.5f;
        r.Max_Extrel = 10.0f;
        r.Max_Uv = 3.0f;
        r.Max_Ellipse_Flat = 0.8f;
        r.Min_DoF = 10;
        // No receiver selects this second rejection set, so only set 1 is listed and marked used.
        rejparmset_struct other = r;
        other.Max_Sma = 9.0f;
        rejSets = {r, other};

        receivers = ThreeOnALine();
        receivers.push_back(Receiver(1002, 200, 1, ReceiverStatus::Failed, 510000.0));
        // The receiver is Failed yet solved, and fails on convergence and SMA. pass puts "(pass)"
        // after its entry in the failures list.
        receivers.back().solved = true;
        receivers.back().comp_parm_set = 2;
        receivers.back().failflags.Include(FailConvergence).Include(FailSma);
        receivers.back().pass = true;
        // It fails on delta position only and has index 2. It is listed as 1002-201-2 under Delta
        // Position Failure.
        receivers.push_back(Receiver(1002, 201, 2, ReceiverStatus::Failed, 510100.0));
        receivers.back().solved = true;
        receivers.back().failflags.Include(FailDeltaPos);
        receivers.push_back(Receiver(1002, 202, 1, ReceiverStatus::NotComputed, 510200.0));
        // With E0 equal to E, the never-computed row shows a dE of 0.0.
        receivers.back().compute.E0 = receivers.back().compute.E;
        // These values show rounded in the report: 1.234 as 1.2, 0.56 as 0.6, and 2 rejected of 40
        // as 5.0 percent.
        for (receiver_struct& x : receivers) {
            if (x.status == ReceiverStatus::NotComputed)
                continue;
            x.compute.unit_variance = 1.234;
            x.compute.deg_freedom = 20;
            x.obs_input = 40;
            x.obs_rejected = 2;
            x.compute.sma = 0.56;
            x.compute.ellipse_f = 0.3;
            x.compute.sd_depth = 1.1;
            x.compute.extrel = 2.4;
            x.compute.scale = 1.002;
            x.compute.co_sc = 0.123;
        }
    }
};

TEST_F(ComputeReportFixture, WholeReportLineByLine)
{
    // The report takes the project's file stem with .txt, in the output folder.
    const std::filesystem::path path = ComputeReportPath(dir.Path().string(), "/x/Project/Survey.fbp");
    EXPECT_EQ(path, dir.Path() / "Survey.txt");
    TestSupport::ScopedRecordingMessageService messages;
    // The clock is passed as a function, so the heading date is fixed, and 14:05 prints as
    // 02:05pm.
    ASSERT_TRUE(WriteComputeReport(path, parms, compSets, rejSets, receivers, FixedClock));
    EXPECT_TRUE(messages.Texts().empty());

    const std::string rowHeader =
        "      Line       Rcvr  Ndx Status       Comp  Rej         dE         dN  Unit Var.   DoF "
        "Obs Init    % Rej SMA (95%)   Ellip_f SDZ (95%) Ext. Rel.     Scale       C-O Failure "
        "Reasons ";
    const std::string quality =
        "        1.2    20       40      5.0       0.6       0.3       1.1       2.4     1.002     0.123";
    // Options appear only for the used sets 1 and 3, side by side. Values that do not apply to a
    // set stay blank.
    const std::vector<std::string> expected = {
        "Tessor version: 6.10",
        "Sunday 13 December 2026 - 02:05pm",
        "",
        "Compute Options:",
        Label("Parameter Set:") + V("1") + V("3"),
        Label("Polynomial Order:") + V("3") + V("2"),
        Label("Min Pick Time (ms):") + V("100.0") + V("0.0"),
        Label("Max Pick Time (ms):") + V("5000.0") + V("0.0"),
        Label("Cable depth:") + V("computed") + V("fixed"),
        Label("Fixed cable depth (m):") + V("") + V("10.0"),
        Label("Pinger depth:") + V("fixed") + V("from sources"),
        Label("Fixed pinger depth (m):") + V("6.0") + V(""),
        Label("Acoustic scale:") + V("1.000") + V("0.999"),
        Label("FB Observation SD:") + V("2.0") + V("0.0"),
        Label("Acoustic Observation SD:") + V("1.5") + V("0.0"),
        Label("Bearing Observation SD:") + V("2.0") + V("0.0"),
        Label("Turnaround Time:") + V("12.5") + V("0.0"),
        Label("Solve Scale:") + V("Off") + V("Off"),
        Label("Solve C-O:") + V("On") + V("Off"),
        Label("Constrained Observation SD:") + V("0.5") + V("0.0"),
        Label("Max. Iterations:") + V("10") + V("5"),
        Label("Convergence:") + V("0.010") + V("0.050"),
        Label("Force UV unity:") + V("Off") + V("On"),
        "",
        Label("Max Rcvr Separation:") + V("95.0") + V("50.0"),
        Label("Statistical Testing:") + V("Auto Rej") + V("None"),
        Label("Confidence:") + V("99.9") + V(""),
        Label("Power:") + V("20") + V(""),
        Label("Critical Value:") + V("3.291") + V(""),
        "",
        "Position Rejection Criteria:",
        Label("Parameter Set:") + V("1"),
        Label("Max Delta:") + V("5.0"),
        Label("Max SMA:") + V("2.5"),
        Label("Max Ext Reliability:") + V("10.0"),
        Label("Max Unit Variance:") + V("3.0"),
        Label("Max Ellipse Flattening:") + V("0.8"),
        Label("Min DoF:") + V("10"),
        "",
        rowHeader,
        "   1001.00     100.00    1 Solved          1    1        1.0        0.0" + quality,
        "   1001.00     101.00    1 Solved          1    1        1.0        0.0" + quality,
        "   1001.00     102.00    1 Solved          1    1        1.0        0.0" + quality,
        "   1002.00     200.00    1 Failed          3    1        1.0        0.0" + quality +
            " Convergence, SMA",
        "   1002.00     201.00    2 Failed          1    1        1.0        0.0" + quality +
            " Delta Pos",
        "   1002.00     202.00    1 Not Computed    1    1        0.0        0.0        0.0     0"
        "        0    100.0       0.0       0.0       0.0       0.0     0.000     0.000",
        "",
        "Receiver maximum separation constraint:",
        "1001.00-101.00-1 moved dist: 5.0 azimuth: 270.0",
        "",
        "Failures:",
        "Line 1002.00",
        "200-1 Conv, sma (pass)",
        "",
        "",
        "Delta Position Failure:",
        "Line 1002.00",
        "1002-201-2",
        "",
    };
    // The file is split on CRLF, so the written report has CRLF line ends while the composed text
    // uses "\n".
    ExpectLines(SplitCrLfLines(TestSupport::ReadFile(path)), expected);

    // The sets of solved receivers only are marked used.
    EXPECT_TRUE(compSets[0].used);
    EXPECT_FALSE(compSets[1].used);
    EXPECT_TRUE(compSets[2].used);
    EXPECT_TRUE(rejSets[0].used);
    EXPECT_FALSE(rejSets[1].used);
    // The middle receiver of line 1001 was moved 5 m west, in memory.
    EXPECT_NEAR(receivers[1].compute.E, 500095.0, 1e-9);
    EXPECT_NEAR(receivers[1].compute.N, 6000000.0, 1e-9);
}

// The report is named after the project in the output folder; a new project without one
// keeps it beside its own file, never in a folder the empty path would resolve to.
TEST(ComputeReportPath, OutputFolderElseBesideTheProject)
{
    // A relative output folder stays relative. An empty or blank one falls back to the project's
    // own folder.
    const struct {
        const char* output;
        const char* project;
        const char* report;
    } cases[] = {
        {"/out", "/projects/Line 7.fbp", "/out/Line 7.txt"},
        {"out", "/survey/Project/South.fbp", "out/South.txt"},
        {"", "/survey/Project/South.fbp", "/survey/Project/South.txt"},
        {"   ", "/survey/Project/South.fbp", "/survey/Project/South.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeReportPath(c.output, c.project), std::filesystem::path(c.report)) << c.output;
}

TEST_F(ComputeReportFixture, NoSolvedReceiverGivesLabelsWithoutValues)
{
    // With no solved receiver, no set is used, so each option label is followed by no values.
    for (receiver_struct& r : receivers) {
        r.solved = false;
        r.status = ReceiverStatus::NotComputed;
        r.failflags.Clear();
    }
    const std::string text = ComposeComputeReport(parms, compSets, rejSets, receivers, FixedClock());
    EXPECT_NE(text.find("\n" + Label("Parameter Set:") + "\n" + Label("Polynomial Order:") + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n" + Label("Min DoF:") + "\n\n"), std::string::npos);
    EXPECT_NE(text.find("constraint:\nNone\n\nFailures:\n\nDelta Position Failure:\n"),
              std::string::npos);
    // The 25 characters are exactly "\n", the Delta Position Failure heading and its line end.
    // With no failures, the text ends right there.
    EXPECT_EQ(text.substr(text.size() - 25), "\nDelta Position Failure:\n");
}

// A computed value that is not a number leaves its column blank; the columns after it
// stay where they are.
TEST_F(ComputeReportFixture, ValuesThatAreNotNumbersLeaveTheirColumnsBlank)
{
    // receivers[3] is receiver 1002/200. An easting that is not a number blanks dE, while dN still
    // shows 0.0.
    receiver_compute_struct& c = receivers[3].compute;
    c.E = std::numeric_limits<double>::quiet_NaN();
    c.unit_variance = std::numeric_limits<double>::infinity();
    c.sma = std::numeric_limits<double>::quiet_NaN();
    c.scale = -std::numeric_limits<double>::infinity();
    const std::string text = ComposeComputeReport(parms, compSets, rejSets, receivers, FixedClock());
    for (const char* word : {"nan", "NAN", "inf", "INF"})
        EXPECT_EQ(text.find(word), std::string::npos) << word;
    // Each blanked column keeps its full width: 11 characters for the wider columns and 10 for the
    // narrower ones. The columns after them do not shift.
    const std::string row = "   1002.00     200.00    1 Failed          3    1" + std::string(11, ' ') +
                            "        0.0" + std::string(11, ' ') + "    20       40      5.0" +
                            std::string(10, ' ') + "       0.3       1.1       2.4" + std::string(10, ' ') +
                            "     0.123 Convergence, SMA\n";
    EXPECT_NE(text.find("\n" + row), std::string::npos) << text;
}

TEST_F(ComputeReportFixture, FileThatCannotBeWrittenIsReportedAndMovesNothing)
{
    // A regular file named plain makes plain/Survey.txt impossible to open, because its parent is
    // not a folder.
    TestSupport::WriteFile(dir / "plain", "x");
    const std::filesystem::path path = dir / "plain" / "Survey.txt";  // under a regular file
    TestSupport::ScopedRecordingMessageService messages;
    // The copy taken before the call shows that the middle receiver keeps its easting when the
    // open fails.
    const std::vector<receiver_struct> before = receivers;
    EXPECT_FALSE(WriteComputeReport(path, parms, compSets, rejSets, receivers, FixedClock));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
    EXPECT_NE(messages.Texts()[0].find(path.string()), std::string::npos);
    EXPECT_EQ(receivers[1].compute.E, before[1].compute.E);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ComputeReportFixture, FullDeviceIsReportedAndPositionsRestored)
{
    // A disk that fills up accepts the open and fails the write.
    TestSupport::TempDir dir;
    const std::string full = (dir / "full.rep").string();
    TestSupport::ScopedRecordingMessageService messages;
    {
        // The size limit holds only in this scope, so the open succeeds and the write fails.
        const TestSupport::FileSizeLimit fullDisk(16);
        EXPECT_FALSE(WriteComputeReport(full, parms, compSets, rejSets, receivers, FixedClock));
    }
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find(full), std::string::npos);
    // 500100 is the position from before the constraint, which would have moved the receiver to
    // 500095.
    EXPECT_EQ(receivers[1].compute.E, 500100.0);
}

// --- Separation constraint -------------------------------------------------------------

TEST(SeparationConstraint, ThreeReceiversCloserAndFartherThanTheInterval)
{
    struct Case {
        const char* name;
        double interval;
        double middle;       // easting of the middle receiver (others at 0 and 180)
        double movedTo;      // easting afterwards
        const char* notice;  // nullptr: none
    };
    // For interval 95 with the middle at 100, the previous gap of 100 is too long, so the middle
    // moves 5 m west to 95. For interval 85, the 180 m total exceeds 170, so nothing moves and a
    // notice is given. With the middle at 75, the next gap of 105 brings it 10 m east to 85. A gap
    // that is 0.05 too long is let pass.
    const Case cases[] = {
        {"previous 5 m too far", 95.0, 100.0, 95.0, "1001.00-101.00-1 moved dist: 5.0 azimuth: 270.0"},
        {"sum exceeds twice", 85.0, 100.0, 100.0,
         "1001.00-100.00-1 to 1001.00-102.00-1 range 180.0 EXCEEDS TWICE RX INTERVAL"},
        {"next 10 m too far", 95.0, 75.0, 85.0, "1001.00-101.00-1 moved dist: 10.0 azimuth: 90.0"},
        {"exactly 0.05 beyond moves nothing", 95.0, 95.05, 95.05, nullptr},
        {"within the interval", 95.0, 90.0, 90.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<receiver_struct> v = ThreeOnALine();
        // The line is shifted to eastings 0, 100 and 180, so the cases read in metres.
        for (receiver_struct& r : v)
            r.compute.E -= 500000.0;
        v[1].compute.E = c.middle;
        const std::vector<std::string> notices = ApplyReceiverSeparationConstraint(v, c.interval);
        if (c.notice == nullptr) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], c.notice);
        }
        EXPECT_NEAR(v[1].compute.E, c.movedTo, 1e-9);
        EXPECT_NEAR(v[1].compute.N, 6000000.0, 1e-9);
        // The end receivers never move. Only the middle one has two neighbours.
        EXPECT_EQ(v[0].compute.E, 0.0);
        EXPECT_EQ(v[2].compute.E, 180.0);
    }
}

TEST(SeparationConstraint, SecondApplicationMovesNothingMore)
{
    std::vector<receiver_struct> v = ThreeOnALine();
    // After the first move, the gap is exactly 95, so the second call finds nothing to do.
    EXPECT_EQ(ApplyReceiverSeparationConstraint(v, 95.0).size(), 1u);
    EXPECT_TRUE(ApplyReceiverSeparationConstraint(v, 95.0).empty());
    EXPECT_NEAR(v[1].compute.E, 500095.0, 1e-9);
}

TEST(SeparationConstraint, NorthwardAzimuthAndNeighboursThatDoNotCount)
{
    // Along a north-south line: the middle is pulled north towards its previous neighbour.
    std::vector<receiver_struct> v = ThreeOnALine();
    // The northings are 6000000, 5999900 and 5999820, which gives gaps of 100 and 80. With
    // interval 99, the middle moves 1 m north, at azimuth 0, to 5999901.
    for (int i = 0; i < 3; ++i) {
        v[static_cast<std::size_t>(i)].compute.E = 500000.0;
        v[static_cast<std::size_t>(i)].compute.N = 6000000.0 - (i == 2 ? 180.0 : 100.0 * i);
    }
    std::vector<std::string> notices = ApplyReceiverSeparationConstraint(v, 99.0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "1001.00-101.00-1 moved dist: 1.0 azimuth: 0.0");
    EXPECT_NEAR(v[1].compute.N, 5999901.0, 1e-9);

    // A neighbour that is not solved, or on another line, stops the check.
    std::vector<receiver_struct> unsolved = ThreeOnALine();
    // The first receiver is Failed, so the middle one has no solved previous neighbour.
    unsolved[0].status = ReceiverStatus::Failed;
    EXPECT_TRUE(ApplyReceiverSeparationConstraint(unsolved, 50.0).empty());
    std::vector<receiver_struct> otherLine = ThreeOnALine();
    otherLine[2].linenum = 1002;
    EXPECT_TRUE(ApplyReceiverSeparationConstraint(otherLine, 50.0).empty());

    // Fewer than three receivers: nothing to check.
    const std::vector<receiver_struct> three = ThreeOnALine();
    // Two receivers give no middle, so even an interval of 1 reports nothing.
    std::vector<receiver_struct> two(three.begin(), three.begin() + 2);
    EXPECT_TRUE(ApplyReceiverSeparationConstraint(two, 1.0).empty());
}

TEST(SeparationConstraint, OtherIndexesOfThePointAreSkippedForNeighbours)
{
    // Point 101 has indexes 1 and 2; index 2 looks past its own point for both neighbours.
    std::vector<receiver_struct> v = {Receiver(1001, 100, 1, ReceiverStatus::Solved, 0.0),
                                      Receiver(1001, 101, 1, ReceiverStatus::Solved, 100.0),
                                      Receiver(1001, 101, 2, ReceiverStatus::Solved, 101.0),
                                      Receiver(1001, 102, 1, ReceiverStatus::Solved, 150.0)};
    const std::vector<std::string> notices = ApplyReceiverSeparationConstraint(v, 80.0);
    // i = 1: neighbours 0 (100 m) and 3 (50 m): moved 20 m west. i = 2: neighbours 0 and 3.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "1001.00-101.00-1 moved dist: 20.0 azimuth: 270.0");
    EXPECT_EQ(notices[1], "1001.00-101.00-2 moved dist: 21.0 azimuth: 270.0");
    EXPECT_NEAR(v[1].compute.E, 80.0, 1e-9);
    // Both entries of point 101 end at easting 80. The second moves 21 m because it starts at 101.
    EXPECT_NEAR(v[2].compute.E, 80.0, 1e-9);
}

TEST(SeparationConstraint, IndexWithoutCharacterShowsAsQuestionMark)
{
    std::vector<receiver_struct> v = ThreeOnALine();
    v[0].sps_index = 36;
    v[1].sps_index = 36;  // the previous neighbour's index is not greater: it counts
    v[2].sps_index = 40;
    const std::vector<std::string> notices = ApplyReceiverSeparationConstraint(v, 85.0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "1001.00-100.00-? to 1001.00-102.00-? range 180.0 EXCEEDS TWICE RX INTERVAL");

    tessor_parms_struct parms;
    std::vector<comparmset_struct> compSets;
    std::vector<rejparmset_struct> rejSets;
    // Empty parameter sets still compose a report, and the index column shows '?' here too.
    const std::string text = ComposeComputeReport(parms, compSets, rejSets, v, FixedClock());
    EXPECT_NE(text.find("\n   1001.00     100.00    ? Solved "), std::string::npos);
}

// --- RMD report ------------------------------------------------------------------------

FB_struct Obs(char type, int day, double time, ObservationStatus status, const std::string& name = "")
{
    FB_struct fb;
    fb.type = type;
    fb.day = day;
    fb.time = time;
    fb.status = status;
    fb.name = name;
    return fb;
}

TEST(RmdReport, LinesAndFileName)
{
    receiver_struct r = Receiver(1001, 2001.5, 2, ReceiverStatus::Solved, 0.0);
    for (int i = 0; i < 12; ++i)
        r.fbs.push_back(Obs('T', 200 + i / 10, 3600.0 * i + 61.0, ObservationStatus::Good));
    RMD_results_struct rmd;
    rmd.win_len = 10;
    rmd.win_inc = 2;
    // The threshold prints with one decimal, so 1.25 shows as 1.3.
    rmd.threshold = 1.25;
    rmd.threshold_len = 3;
    rmd.status = RmdStatus::Fail;
    rmd.max_consecutive_failures_allowed = 20;
    rmd.max_consecutive_failures = 35;
    // The number of successful solutions is the size of data, which is 4.
    rmd.data.resize(4);
    RMD_fb_idx_struct range;
    range.idx_1 = 1;
    range.idx_2 = 11;
    range.idx_mid = 5;
    rmd.fb_idx.push_back(range);
    // The observation indexes count from 0 into fbs, so 12 is past the end and prints day 0 and
    // --:--:--.
    range.idx_2 = 12;  // outside the list
    rmd.fb_idx.push_back(range);

    const std::vector<std::string> expected = {
        "RMD - R1001.00-2001.50-2",
        "Window length used (obs): 10",
        "Window increment: 2",
        "Radial difference between adjacent windows - threshold: 1.3",
        "Threshold length: 3",
        "Max percent consecutive failures allowed: 20",
        "Max percent consecutive failures: 35",
        "",
        "Number of successful solutions: 4",
        "Status: Fail",
        "",
        "Delta radial above threshold for 3 consecutive samples: ",
        "",
        "From Obs idx Day Time        To Obs idx Day Time      Mid  Obs idx Day Time",
        "           1 200 01:01:01            11 201 11:01:01             5 200 05:01:01",
        "           1 200 01:01:01            12   0 --:--:--             5 200 05:01:01",
    };
    r.label = "T7";  // its own label is not the report's to replace
    ExpectLines(ComposeRmdReport(r, rmd), expected);
    EXPECT_EQ(r.label, "T7");

    TestSupport::TempDir dir;
    // Building the path also creates the Report subfolder.
    const std::filesystem::path path = RmdReportPath((dir / "data").string(), r);
    EXPECT_EQ(path, dir / "data" / "Report" / "R1001.00-2001.50-2_RMD.txt");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "Report"));
}

TEST(RmdReport, WithoutRangesEndsWithTheHeading)
{
    receiver_struct r = Receiver(1, 2, 0, ReceiverStatus::Solved, 0.0);
    RMD_results_struct rmd;
    rmd.status = static_cast<RmdStatus>(7);  // no text
    const std::vector<std::string> lines = ComposeRmdReport(r, rmd);
    // The header lines end with the range heading, and no range rows follow.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[9], "Status: ");
    EXPECT_EQ(lines.back(), RmdReportRangeHeading);
}

// --- Index report ----------------------------------------------------------------------

// Stored observations by receiver id, handed out as the database read would.
struct IndexReportFixture : ::testing::Test {
    std::vector<receiver_struct> receivers;
    std::map<int, std::vector<FB_struct>> stored;
    int reads = 0;

    // The reader counts calls and fills fbs from stored by receiver id. An unknown id gets an
    // empty vector through map operator[].
    ObservationReader Reader()
    {
        return [this](receiver_struct& r) {
            ++reads;
            r.fbs = stored[r.id];
            return true;
        };
    }

    void Add(double line, double point, int index, int id, std::vector<FB_struct> fbs)
    {
        receiver_struct r = Receiver(line, point, index, ReceiverStatus::Solved, 0.0);
        r.id = id;
        receivers.push_back(r);
        stored[id] = std::move(fbs);
    }
};

// Every run starts with E and N position observations, then one 'T' per character, 60 s apart from
// 01:00:00. 'g' marks the observation IndexGated and any other character marks it Good. For
// example, "ug" gives S0 Good at 3600 and S1 gated at 3660.
std::vector<FB_struct> ObsRun(const std::string& statuses, int day = 150)
{
    std::vector<FB_struct> fbs{Obs('E', 0, 0.0, ObservationStatus::Good, "E"),
                               Obs('N', 0, 0.0, ObservationStatus::Good, "N")};
    for (std::size_t i = 0; i < statuses.size(); ++i)
        fbs.push_back(Obs('T', day, 3600.0 + 60.0 * static_cast<double>(i),
                          statuses[i] == 'g' ? ObservationStatus::IndexGated : ObservationStatus::Good,
                          "S" + std::to_string(i)));
    return fbs;
}

// The index is left-aligned in 5 columns, the name right-aligned in 25 and the day in 3. The time
// reads 01:MM:00, where MM is the observation number.
std::string IndexLine(int index, int obs, int day = 150)
{
    const std::string name = "S" + std::to_string(obs);
    char time[16];
    std::snprintf(time, sizeof time, "01:%02d:00", obs);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%-5d %25s %3d %s", index, name.c_str(), day, time);
    return buffer;
}

const std::string Rule(65, '_');

TEST_F(IndexReportFixture, RunsOfObservationsInUse)
{
    Add(1001, 100, 1, 10, ObsRun("uuuuuguuuu"));  // in use 0-4, gated 5, in use 6-9
    Add(1001, 101, 1, 11, ObsRun("ggg"));         // all gated: no lines
    Add(1001, 102, 1, 12, ObsRun("gug"));         // one in use between gated ones
    receivers[0].selected = true;
    // The list holds indexes into receivers, in the order the report takes them.
    const std::vector<std::string> lines =
        ComposeIndexReport({0, 1, 2}, receivers, Reader());
    // Each run of in-use observations gives its first and last lines, then a blank. Each receiver
    // ends with a rule and a blank. The all-gated receiver gives only its rule, and the single
    // in-use S1 appears twice.
    const std::vector<std::string> expected = {
        "Index Obs Name                  Day Time    ",
        IndexLine(1, 0), IndexLine(1, 4), "", IndexLine(1, 6), IndexLine(1, 9), "", Rule, "",
        Rule, "",
        IndexLine(1, 1), IndexLine(1, 1), "", Rule, "",
    };
    ExpectLines(lines, expected);
    EXPECT_EQ(lines[1], "1                            S0 150 01:00:00");
    // Position observations never show; unselected receivers give their observations back.
    EXPECT_EQ(receivers[0].fbs.size(), 12u);
    EXPECT_TRUE(receivers[1].fbs.empty());
    EXPECT_TRUE(receivers[2].fbs.empty());
}

TEST_F(IndexReportFixture, TwoIndexesOfOnePointGiveOneSection)
{
    Add(1001, 100, 1, 10, ObsRun("uu"));
    Add(1001, 100, 2, 11, ObsRun("u"));
    Add(1001, 101, 1, 12, ObsRun("u"));
    // The two indexes of point 100 make one section, index 1 first, even though they are listed as
    // {1, 0}. Point 101 is not listed and is never read, so there are 2 reads.
    const std::vector<std::string> lines = ComposeIndexReport({1, 0}, receivers, Reader());
    const std::vector<std::string> expected = {
        IndexReportHeading,
        IndexLine(1, 0), IndexLine(1, 1), "", IndexLine(2, 0), IndexLine(2, 0), "", Rule, "",
    };
    ExpectLines(lines, expected);
    EXPECT_EQ(reads, 2);
}

TEST_F(IndexReportFixture, NothingSelectedGivesTheHeadingOnly)
{
    Add(1001, 100, 1, 10, ObsRun("u"));
    ExpectLines(ComposeIndexReport({}, receivers, Reader()), {IndexReportHeading});
    EXPECT_EQ(reads, 0);
}

TEST(IndexReport, AddUniqueIndex)
{
    // A duplicate returns false and is not added. Indexes keep the order they were first added in.
    std::vector<std::int32_t> list;
    EXPECT_TRUE(AddUniqueIndex(list, 3));
    EXPECT_TRUE(AddUniqueIndex(list, 1));
    EXPECT_FALSE(AddUniqueIndex(list, 3));
    EXPECT_EQ(list, (std::vector<std::int32_t>{3, 1}));
}

}  // namespace
