// A small synthetic survey made of files only - an SPS source file, an SPS receiver file
// and an observation file - read, adjusted, stored, and written as SPS receiver files,
// with no window. Picks and slope ranges are made from the model the adjustment uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "compute/Computecontrols.h"
#include "compute/Computeengine.h"
#include "compute/Rundatabaseobserver.h"
#include "compute/Startrun.h"
#include "compute/Interpolation.h"
#include "database/Dbmanager.h"
#include "import/Importcontext.h"
#include "import/Importtestsupport.h"
#include "import/Spsfiles.h"
#include "model/Recordsearch.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutputcommand.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;

namespace {

// Line number of the single receiver line, written both into every R record and into the
// receiver-line column of each observation record.
constexpr double Line = 1001;
// The odd stations 1, 3, …, 19 are the ten that get observations, which is why the test expects
// ten transponders and ten stored receivers.
constexpr int Stations = 19;       // preplot points 1 to 19; transponders at the odd ones
// The slope ranges are built from this depth, the parameters tell the adjustment to use it, and
// after import every source is expected to carry it as Z.
constexpr double PingerDepth = 5.0;
// Horizontal distance of a pick: 20 + 0.5 t + 1e-4 t^2 (t in ms).
constexpr double C0 = 20.0, C1 = 0.5, C2 = 1e-4;

// Preplot steps 25 m east and 10 m north per point, so station 1 is at 500025, 6000010 and station
// 19 at 500475, 6000190.
double PreplotE(int p) { return 500000.0 + 25.0 * p; }
double PreplotN(int p) { return 6000000.0 + 10.0 * p; }
// The truth: every receiver moved the same way from its preplot, so the line stays straight
// and the even stations lie midway between their solved neighbours.
double TruthE(double p) { return 500000.0 + 25.0 * p + 1.37; }
// The truth is the preplot shifted by +1.37 m east and -0.73 m north; both shifts are below the
// 0.1 m file resolution only in neither case, so the adjustment must really move the receivers.
double TruthN(double p) { return 6000000.0 + 10.0 * p - 0.73; }
// Depth is linear in the point number (station 1 at 80.1 m, station 19 at 81.9 m), so a
// straight-line model reproduces the even stations exactly.
double TruthDepth(double p) { return 80.0 + 0.1 * p; }

// Builds one SPS revision 2 receiver record through the product's formatter, then overwrites the
// record type in column 0, so the same layout serves both S and R records.
std::string Record(char type, double line, double point, double depth, double e, double n,
                   const std::string& dayTime)
{
    SpsRecordFields f;
    f.line = FormatFixedWidth10(line);
    f.point = point;
    f.index = '1';
    f.code = "HG";
    // Widths and one decimal give the file its 0.1 m resolution; this is why the shot grid is kept
    // to whole metres.
    f.waterDepth = FormatSpsReal(depth, 6, 1, "water depth");
    f.easting = FormatSpsReal(e, 9, 1, "easting");
    f.northing = FormatSpsReal(n, 10, 1, "northing");
    f.dayTime = dayTime;
    std::string record = FormatSpsReceiverRecord(2, f);
    // The formatter writes 'R' here; replacing it lets shots go out as 'S' records.
    record[0] = type;
    return record;
}

// Formats a single value into a 32-byte buffer; it renders each pick to seven characters with two
// decimals.
std::string Fixed(const char* format, double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// One source as written to the S file; its hh:mm:ss time also goes into every observation record
// for that shot.
struct Shot {
    double line, point, e, n;
    std::string time;  // hh:mm:ss
};

// Each test gets a temporary folder holding src, rx, obs and db subfolders, the project
// parameters, and the three input files, all written before the test body runs.
class SmallSurvey : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"src", "rx", "obs", "db"})
            fs::create_directories(dir / folder);
        ResetProjectParms(parms);
        parms.Project_Name = "small";
        parms.Db_Folder = (dir / "db").string();
        parms.Convergence = 1e-4f;
        parms.Compute_Depth = true;
        parms.Use_Pinger_Depth = true;
        // Sources are given this fixed depth, and the adjustment solves only the receiver depth
        // against it.
        parms.Pinger_Depth = static_cast<float>(PingerDepth);
        parms.Solve_Scale = false;
        parms.Solve_CO = false;
        // The list is cleared first so that only the one layout below is available; its column
        // widths match the snprintf format in WriteInputFiles field for field.
        parms.Fb_Formats = {};
        fbformat_struct format;
        format.Fileformat = 6;
        format.Format = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";
        parms.Fb_Formats.push_back(format);
        // Runs last, after the parameters are set, so each test body starts with the files on
        // disk.
        WriteInputFiles();
    }

    // Shots all round the line on four source lines, on a whole-metre grid (exact in the
    // files' 0.1 m resolution).
    void WriteInputFiles()
    {
        // Naming the revision in H00 is what lets the import read the file without asking; the
        // test checks that host.asked stays empty.
        std::string text = "H00 SPS format version num.     SPS 2.1;\r\n";
        // Advances 10 s per shot, so the 60 shots run from 08:00:00 to 08:09:50 (second 590 gives
        // 8, 9, 50).
        int second = 0;
        for (int l = 0; l < 4; ++l) {
            for (int k = 0; k < 15; ++k, second += 10) {
                const int hh = 8 + second / 3600, mm = second / 60 % 60, ss = second % 60;
                char time[16];
                std::snprintf(time, sizeof time, "%02d:%02d:%02d", hh, mm, ss);
                char dayTime[16];
                // The day-time field is day 100 followed by hhmmss, which gives nine characters,
                // e.g. 100080950 for the last shot.
                std::snprintf(dayTime, sizeof dayTime, "100%02d%02d%02d", hh, mm, ss);
                Shot s{5001.0 + l, k + 1.0, 499800.0 + 70.0 * k,
                       6000100.0 + std::vector<double>{-500, -150, 150, 500}[static_cast<std::size_t>(l)],
                       time};
                shots.push_back(s);
                text += Record('S', s.line, s.point, 0.0, s.e, s.n, dayTime) + "\r\n";
            }
        }
        TestSupport::WriteFile(dir / "src" / "shots.s01", text);

        text = "H00 SPS format version num.     SPS 2.1;\r\nH26 Depth units metres\r\n";
        // Every receiver starts at its preplot position with depth 80, so the stored results can
        // only match the truth through the adjustment.
        for (int p = 1; p <= Stations; ++p)
            text += Record('R', Line, p, 80.0, PreplotE(p), PreplotN(p), "100000000") + "\r\n";
        TestSupport::WriteFile(dir / "rx" / "line1001.r01", text);

        // The observation records of the SPS V2.1 preset, values to 0.01.
        text.clear();
        // Only the odd stations get picks; the even ones have no observations and are filled in by
        // SPS output interpolation.
        for (int p = 1; p <= Stations; p += 2) {
            for (const Shot& s : shots) {
                const double h = std::hypot(TruthE(p) - s.e, TruthN(p) - s.n);
                // Inverts h = C0 + C1 t + C2 t² by taking the positive root. For example, h = 520
                // gives t = (-0.5 + √0.45) / 2e-4 ≈ 854.1 ms, and h = 20 gives t = 0.
                const double t = (-C1 + std::sqrt(C1 * C1 - 4.0 * C2 * (C0 - h))) / (2.0 * C2);
                // The slope range adds the vertical from the pinger depth (5 m) to the receiver's
                // true depth.
                const double slope = std::hypot(h, TruthDepth(p) - PingerDepth);
                // Each shot–station pair gives two records: the pick time typed T and the slope
                // range typed L.
                for (const auto& [type, value] : {std::pair{'T', t}, std::pair{'L', slope}}) {
                    char record[128];
                    // Values are rounded to 0.01 here, which is why the adjusted positions are
                    // checked to within 0.01.
                    std::snprintf(record, sizeof record, "%10.2f %10.2f %3d %8s %10.2f %10.2f %1d %c %7s",
                                  s.line, s.point, 100, s.time.c_str(), Line, double(p), 1, type,
                                  Fixed("%7.2f", value).c_str());
                    text += std::string(record) + "\r\n";
                }
            }
        }
        TestSupport::WriteFile(dir / "obs" / "picks.txt", text);
    }

    TestSupport::TempDir dir;
    // Collects any message boxes shown during the test; the test ends by requiring none.
    TestSupport::ScopedRecordingMessageService boxes;
    tessor_parms_struct parms;
    std::vector<Shot> shots;
};

TEST_F(SmallSurvey, FilesGoThroughImportAdjustmentAndSpsOutput)
{
    // The import fills these lists with sources, preplot and transponders; the references below
    // read them after PrepareComputeRun.
    ImportState lists;
    ImportTest::FakeHost host;
    ImportContext import(parms, lists, host);
    import.Pages.SFolder = (dir / "src").string();
    import.Pages.SDstList = {"shots.s01"};
    import.Pages.RFolder = (dir / "rx").string();
    import.Pages.RDstList = {"line1001.r01"};
    import.Pages.XFolder = (dir / "obs").string();
    import.Pages.XDstList = {{"picks.txt", 1}};
    import.Pages.SourceMatchingTime = false;
    import.Pages.SourceMatchingID = true;
    std::vector<source_struct>& sources = lists.Sources;
    std::vector<receiver_struct>& preplot = lists.Preplot;
    std::vector<receiver_struct>& transponders = lists.Transponders;

    tessor_parms_struct rmdParms = parms;
    ParameterSetLists parameterSets;
    int currentRow = -1;
    // Seeded with stale text so the later check that it is empty shows that preparing the run
    // clears it.
    std::vector<std::string> messages{"left from an earlier run"};
    ComputeRunState state{parms, rmdParms, sources, transponders, parameterSets, currentRow, messages};

    StartRequest request;
    request.dataFormatColumn = {1};
    // This folder does not exist yet; preparation is expected to create it, and the metres SPS
    // output is later written into it.
    request.outputFolder = (dir / "out").string();
    request.import = &import;

    // Imports all three files and prepares the run. On failure the first failure message is
    // printed.
    const StartPreparation start = PrepareComputeRun(request, state);
    ASSERT_EQ(start.outcome, StartOutcome::Ready)
        << (start.failures.empty() ? "" : start.failures[0].message);
    ASSERT_EQ(sources.size(), shots.size());
    ASSERT_EQ(preplot.size(), static_cast<std::size_t>(Stations));
    ASSERT_EQ(transponders.size(), 10u);
    EXPECT_TRUE(start.hasPicks);
    // The streamed text is evaluated only when the check fails, so front() is reached only on a
    // non-empty list; the same holds at the other checks below.
    EXPECT_TRUE(host.shownWarnings.empty()) << host.shownWarnings.front().front();
    EXPECT_TRUE(host.asked.empty());  // both SPS files tell their revision
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fs::is_directory(dir / "out"));
    // With Use_Pinger_Depth set, every imported source takes the pinger depth as Z, even though
    // the S file gives water depth 0.
    for (const source_struct& s : sources)
        EXPECT_EQ(s.Z, PingerDepth);

    // The run on this thread: the observer reads each receiver's observations from the
    // database and writes its results back.
    RunDatabaseObserver observer(state);
    std::unique_ptr<TCompute> run = CreateComputeRun(state, observer, StartSender::Start, "");
    // Runs the whole adjustment synchronously; the observer stores each receiver's results in the
    // database before this returns.
    run->Execute();
    EXPECT_TRUE(messages.empty()) << messages.front();

    // Every adjusted position as stored.
    std::vector<receiver_struct> stored;
    {
        // Kept in its own block so the reader is destroyed as soon as the receivers are read.
        DBManager reader(parms);
        ASSERT_TRUE(reader.ReadReceivers(stored, false, false));
    }
    ASSERT_EQ(stored.size(), 10u);
    for (const receiver_struct& r : stored) {
        SCOPED_TRACE(r.num);
        EXPECT_EQ(r.status, ReceiverStatus::Solved) << r.failflags.Bits();
        EXPECT_EQ(r.comp_parm_set, 0);
        // The tolerance of 0.01 matches the rounding of the picks in the observation file.
        EXPECT_NEAR(r.compute.E, TruthE(r.num), 0.01);
        EXPECT_NEAR(r.compute.N, TruthN(r.num), 0.01);
        EXPECT_NEAR(r.compute.Z, TruthDepth(r.num), 0.01);
    }

    // SPS output of every station, in metres and in centimetres, read back at the files'
    // resolution (in metres: the reader applies the file's units): transponders where they
    // were solved, the others midway between.
    for (const bool centimetres : {false, true}) {
        SCOPED_TRACE(centimetres ? "centimetres" : "metres");
        SpsOutputSettings settings;
        // Metres output reuses the folder that run preparation created; centimetres output goes to
        // a separate folder.
        settings.outputFolder = (dir / (centimetres ? "out-cm" : "out")).string();
        settings.revision = 2;
        settings.outputMode = SpsOutputAllReceivers;
        // Interpolating the unsolved receivers makes the nine even stations get positions from the
        // model, while the ten solved ones keep their adjusted positions.
        settings.interpolation = SpsInterpolateUnsolved;
        settings.modelSize = 2;
        // A two-point first-order model: because the truth is linear, station 2 lands midway
        // between stations 1 and 3, at 500050 + 1.37, 6000020 - 0.73.
        settings.polynomialOrder = 1;
        // Neighbouring transponders are about 53.9 m apart (two steps of 25 m by 10 m), within
        // both limits. Stations 1 and 19 are solved, so nothing has to be extrapolated.
        settings.maxInterpolationDistance = 100.0;
        settings.maxExtrapolationDistance = 100.0;
        settings.instrumentCodes = {"HG"};
        settings.centimetres = centimetres;
        settings.usedReceiverFiles = {"line1001.r01"};
        settings.receiverFolder = (dir / "rx").string();
        std::vector<line_struct> receiverLines;
        const SpsOutputResult result = OutputSpsReceiverFiles(settings, transponders, preplot, receiverLines);
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_FALSE(result.reportPath.empty());

        std::vector<receiver_struct> back;
        ASSERT_TRUE(ReadSpsReceiverFile(result.files[0], back, SpsRevision2, 2, 10, 0));
        ASSERT_EQ(back.size(), static_cast<std::size_t>(Stations));
        // Half of the last written digit: 0.1 m in a metres file and 1 cm in a centimetres file.
        const double resolution = centimetres ? 0.005 : 0.05;
        for (const receiver_struct& r : back) {
            SCOPED_TRACE(r.num);
            EXPECT_EQ(r.code, "HG");
            // Allows the 0.01 solution error, plus the file rounding, plus a little floating-point
            // slack.
            EXPECT_NEAR(r.compute.E0, TruthE(r.num), 0.01 + resolution + 1e-9);
            EXPECT_NEAR(r.compute.N0, TruthN(r.num), 0.01 + resolution + 1e-9);
            EXPECT_NEAR(r.sps_attributes.water_depth, TruthDepth(r.num), 0.01 + resolution + 1e-9);
        }
        for (const receiver_struct& t : stored) {
            // Indexes the read-back records by station number minus one, which relies on the file
            // listing stations 1 to 19 in order.
            const receiver_struct& r = back[static_cast<std::size_t>(t.num) - 1];
            // Solved stations must come back as stored, up to the file's rounding alone.
            EXPECT_NEAR(r.compute.E0, t.compute.E, resolution + 1e-9);
            EXPECT_NEAR(r.compute.N0, t.compute.N, resolution + 1e-9);
        }
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

}  // namespace
