/*
 * Checks how SPS output turns transponder solutions into output positions for preplot receivers,
 * and how it builds header lists, records and whole receiver and transponder files. Survey builds
 * a small line, runs ResolveReceiverOutputPositions with chosen interpolation settings, and
 * ExpectStations compares each station's status, output flag, easting and water depth. The header
 * tests follow which records are copied from the first used receiver file and which are replaced
 * by the file's own unit records. The file tests write to string streams, split on CR LF, and
 * check 80-column records, the count of written receivers, and the report lines for receivers that
 * are left out.
 */
#include "output/Spsoutput.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "compute/Interpolation.h"
#include "support/Testutils.h"

namespace {

// The float null value widened to double; OutputStation gives it as the point depth, and record
// output writes blanks for it.
const double AbsentDepth = static_cast<double>(NullFloatValue);

// A solved preplot station `offset` metres east of 500000 at northing 6000000, with depth and
// water depth 30, so any change to these values shows the resolver wrote them.
receiver_struct Preplot(double line, double point, double offset)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = 1;
    r.offset = offset;
    r.status = ReceiverStatus::Solved;
    r.compute.E0 = r.compute.E = 500000.0 + offset;
    r.compute.N0 = r.compute.N = 6000000.0;
    r.compute.Z0 = r.compute.Z = 30.0;
    r.sps_attributes.water_depth = 30.0;
    return r;
}

// A transponder placed 1 m east and 2 m north of the station at the same offset, with Z = 40 +
// offset/100 (40 at 0, 41 at 100, 43 at 300). The solved flag follows the status.
receiver_struct Transponder(double line, double point, double offset, ReceiverStatus status = ReceiverStatus::Solved,
                            bool depth = true)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = 1;
    r.offset = offset;
    r.status = status;
    r.solved = status == ReceiverStatus::Solved;
    r.depth_computed = depth;
    r.compute.E = 500001.0 + offset;
    r.compute.N = 6000002.0;
    r.compute.Z = 40.0 + offset / 100.0;
    return r;
}

std::vector<line_struct> Lines(const std::vector<receiver_struct>& v)
{
    std::vector<line_struct> lines;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        if (lines.empty() || lines.back().linenum != v[static_cast<std::size_t>(i)].linenum)
            lines.emplace_back(v[static_cast<std::size_t>(i)].linenum, i, i);
        lines.back().last = i;
    }
    return lines;
}

// Line 1001: stations every 50 from -40 to 400; transponders at 0, 100, 200 (failed), 300.
// Line 1002 has no transponders.
struct Survey {
    std::vector<receiver_struct> preplot;
    std::vector<receiver_struct> transponders;
    std::vector<line_struct> preplotLines;
    std::vector<line_struct> transponderLines;

    Survey()
    {
        int point = 1;
        for (double offset : {-40.0, 0.0, 50.0, 100.0, 150.0, 200.0, 250.0, 300.0, 400.0})
            preplot.push_back(Preplot(1001, point++, offset));
        preplot.push_back(Preplot(1002, 1, 0));
        transponders = {Transponder(1001, 11, 0), Transponder(1001, 12, 100),
                        Transponder(1001, 13, 200, ReceiverStatus::Failed), Transponder(1001, 14, 300)};
        preplotLines = Lines(preplot);
        transponderLines = Lines(transponders);
    }

    LineOutputResolution Resolve(int line, int choice, int modelSize = 2)
    {
        OutputPositionOptions o;
        o.interpolation = choice;
        o.modelSize = modelSize;
        o.polynomialOrder = 2;
        o.maxInterpolationDistance = 350.0;
        o.maxExtrapolationDistance = 50.0;
        return ResolveReceiverOutputPositions(line, preplot, preplotLines, transponders,
                                              transponderLines, o);
    }

    // Exact comparison of offsets works because all offsets are whole-number literals; the
    // exception only guards against a typo in a test.
    const receiver_struct& At(double offset) const
    {
        for (const auto& r : preplot)
            if (r.linenum == 1001 && r.offset == offset)
                return r;
        throw std::logic_error("no station");
    }
};

struct Expected {
    double offset;
    ReceiverStatus status;
    bool canOutput;
    double e;  // output easting
    double waterDepth;
};

void ExpectStations(const Survey& s, const std::vector<Expected>& expected)
{
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.offset);
        const receiver_struct& r = s.At(x.offset);
        EXPECT_EQ(r.status, x.status);
        EXPECT_EQ(r.can_output, x.canOutput);
        // Checks only the easting; these stations all have the same northing, so the easting alone
        // shows which source the position came from.
        EXPECT_NEAR(r.compute.Ef, x.e, 1e-6);
        EXPECT_NEAR(r.sps_attributes.water_depth, x.waterDepth, 1e-6);
    }
}

}  // namespace

// Without interpolation, a station with a solved transponder takes the transponder's position and
// its Z as water depth; 0 gives 500001 and 40, 300 gives 500301 and 43. Every other station keeps
// its preplot values and cannot be output; a failed transponder (at 200) counts as none.
TEST(ReceiverOutputPositions, NoneUsesSolvedTranspondersOnly)
{
    using enum ReceiverStatus;
    Survey s;
    const auto result = s.Resolve(0, SpsInterpolateNone);
    EXPECT_TRUE(result.hasTransponders);
    EXPECT_EQ(result.interpolatedCount, 0);
    EXPECT_TRUE(result.notInterpolated.empty());
    ExpectStations(s, {{0, NotInterpolated, true, 500001, 40},
                       {50, NotInterpolated, false, 500050, 30},
                       {200, NotInterpolated, false, 500200, 30},  // its transponder failed
                       {300, NotInterpolated, true, 500301, 43}});
    EXPECT_DOUBLE_EQ(s.At(0).compute.Nf, 6000002.0);
    EXPECT_DOUBLE_EQ(s.At(0).compute.Zf, 40.0);
    // A station with no solved transponder keeps its preplot depth 30 as output depth.
    EXPECT_DOUBLE_EQ(s.At(50).compute.Zf, 30.0);
}

TEST(ReceiverOutputPositions, UnsolvedReceiversAreInterpolatedWithinTheLimits)
{
    using enum ReceiverStatus;
    Survey s;
    // For example, 50 lies between the transponders at 0 (500001, Z 40) and 100 (500101, Z 41), so
    // it gets 500051 and 40.5. The failed 200 is skipped, so 200 is interpolated from 100 and 300
    // to 500201 and 42, and -40 is extrapolated from 0 to 499961 and 39.6.
    const auto result = s.Resolve(0, SpsInterpolateUnsolved);
    // -40 (extrapolated, 40 from the first), 50, 150, 200, 250 interpolated; 400 is 100
    // beyond the last transponder and stays.
    EXPECT_EQ(result.interpolatedCount, 5);
    EXPECT_TRUE(result.notInterpolated.empty());
    ExpectStations(s, {{-40, Interpolated, true, 499961, 39.6},
                       {0, NotInterpolated, true, 500001, 40},
                       {50, Interpolated, true, 500051, 40.5},
                       {200, Interpolated, true, 500201, 42},
                       {300, NotInterpolated, true, 500301, 43},
                       {400, NotInterpolated, false, 500400, 30}});
}

TEST(ReceiverOutputPositions, AllReceiversInterpolatesMatchedStationsToo)
{
    using enum ReceiverStatus;
    Survey s;
    // Moving one transponder 10 m east shows that a matched station also takes the model's value;
    // with the two-point model, stations 0 and 100 come out at their own transponders' positions.
    s.transponders[0].compute.E += 10.0;  // off the straight line of the others
    const auto result = s.Resolve(0, SpsInterpolateAll);
    // Eight stations, -40 to 300, are interpolated; 400 stays outside the 50 m extrapolation
    // limit.
    EXPECT_EQ(result.interpolatedCount, 8);
    ExpectStations(s, {{0, Interpolated, true, 500011, 40}, {100, Interpolated, true, 500101, 41}});
    // The polynomial model over three transponders does the same for a matched station.
    Survey p;
    // A quadratic over three transponders of a straight line is exact, so 150 gets 500151 and
    // 41.5, midway between 100 and 200.
    const auto poly = p.Resolve(0, SpsInterpolateAll, 3);
    EXPECT_EQ(poly.interpolatedCount, 8);
    ExpectStations(p, {{150, Interpolated, true, 500151, 41.5}});
}

TEST(ReceiverOutputPositions, FailedInterpolationIsListedAndLeavesNoDepth)
{
    // Line 1003: one solved transponder at 0 and a failed one at 100.
    Survey s;
    // Matching here is by offset: station 2035 sits at the solved transponder's offset and 2036 at
    // an offset with no transponder of its own.
    s.preplot = {Preplot(1003, 2035, 0), Preplot(1003, 2036, 50)};
    s.transponders = {Transponder(1003, 1, 0), Transponder(1003, 2, 100, ReceiverStatus::Failed)};
    s.preplotLines = Lines(s.preplot);
    s.transponderLines = Lines(s.transponders);
    const auto result = s.Resolve(0, SpsInterpolateAll);
    // With only one solved transponder no model can be built, so nothing is interpolated, and each
    // station on the line is listed as "Line L ID P Index I".
    EXPECT_EQ(result.interpolatedCount, 0);
    ASSERT_EQ(result.notInterpolated.size(), 2u);
    EXPECT_EQ(result.notInterpolated[0], "Line 1003 ID 2035 Index 1");
    EXPECT_EQ(result.notInterpolated[1], "Line 1003 ID 2036 Index 1");
    // The matched one keeps its transponder position and stays output.
    const receiver_struct& matched = s.preplot[0];
    EXPECT_EQ(matched.status, ReceiverStatus::NotInterpolated);
    EXPECT_TRUE(matched.can_output);
    EXPECT_DOUBLE_EQ(matched.compute.Ef, 500001.0);
    EXPECT_DOUBLE_EQ(matched.compute.Zf, 40.0);
    // Even the matched station loses its water depth when interpolation fails, although its
    // position is kept.
    EXPECT_TRUE(IsAbsentSpsDepth(matched.sps_attributes.water_depth));
    const receiver_struct& other = s.preplot[1];
    EXPECT_FALSE(other.can_output);
    EXPECT_DOUBLE_EQ(other.compute.Ef, 500050.0);
    EXPECT_TRUE(IsAbsentSpsDepth(other.sps_attributes.water_depth));
}

TEST(ReceiverOutputPositions, PositionWithoutDepthBlanksTheWaterDepth)
{
    Survey s;
    // The transponder at 0 has a position but no solved depth, so station 50, interpolated from it
    // and the one at 100, gets a position with no water depth.
    s.transponders[0].depth_computed = false;
    s.Resolve(0, SpsInterpolateUnsolved);
    const receiver_struct& r = s.At(50);
    EXPECT_EQ(r.status, ReceiverStatus::Interpolated);
    EXPECT_TRUE(IsAbsentSpsDepth(r.sps_attributes.water_depth));
    // In revision 2 an absent water depth is written as six blanks, the full width of the field.
    EXPECT_EQ(FormatSpsWaterDepth(2, r, false), "      ");
}

TEST(ReceiverOutputPositions, ALineWithoutTranspondersIsNotTouched)
{
    Survey s;
    // A status value outside the enumeration shows that the resolver leaves this line's stations
    // alone instead of resetting them.
    const auto unknown = static_cast<ReceiverStatus>(77);
    s.preplot[9].status = unknown;
    const auto result = s.Resolve(1, SpsInterpolateAll);
    EXPECT_FALSE(result.hasTransponders);
    EXPECT_EQ(s.preplot[9].status, unknown);
    EXPECT_FALSE(s.preplot[9].can_output);
}

TEST(SpsHeaders, AssembledFromTheFirstUsedReceiverFile)
{
    TestSupport::TempDir dir;
    // The H99 record after the first R record must not be collected, so header reading stops at
    // the records.
    TestSupport::WriteFile(dir / "first.r01",
                           "H00 SPS format version num.     SPS 2.1;\r\n"
                           "H20 Description of grid units   Metres\r\n"
                           "H201Factor to metre                 1.00000000\r\n"
                           "H26 Depth units Metres\r\n"
                           "R      1001   2035.00  1HG\r\n"
                           "H99 after the records\r\n");
    TestSupport::WriteFile(dir / "second.r01", "H10 second\n");
    // Only the first used file contributes; nothing from second.r01 (its H10) appears.
    const auto list = AssembleSpsHeaderList(2, {"first.r01", "second.r01"}, dir.Path());
    ASSERT_EQ(list.size(), 4u);
    // The list starts with the product's H00 for the requested revision.
    EXPECT_EQ(list[0], SpsH00Revision2);
    EXPECT_EQ(list[1], "H20 Description of grid units   Metres");
    EXPECT_EQ(list[3], "H26 Depth units Metres");

    // With no file, or a missing one, the list holds only the revision's H00.
    const auto rev1 = AssembleSpsHeaderList(1, {}, dir.Path());
    ASSERT_EQ(rev1.size(), 1u);
    EXPECT_EQ(rev1[0], SpsH00Revision1);
    EXPECT_EQ(AssembleSpsHeaderList(1, {"missing.r01"}, dir.Path()).size(), 1u);

    // Centimetres: H20 and H201 replaced, the input's depth units left out and the file's
    // own after the list.
    const auto lines = ReceiverFileHeaderLines(list, true);
    // In centimetres, the input's H20 and H201 are replaced in place by the centimetre records,
    // its depth-units H26 is dropped, and the file's own depth-units record comes last.
    EXPECT_EQ(lines, (std::vector<std::string>{SpsH00Revision2, SpsGridUnitsCentimetres, SpsFactorToMetreCentimetres,
                                               SpsDepthUnitsCentimetres}));
    // In metres this list comes back unchanged, because it already holds the metres unit records
    // in the same places.
    EXPECT_EQ(ReceiverFileHeaderLines(list, false), list);
    EXPECT_EQ(ReceiverFileHeaderLines(rev1, true),
              (std::vector<std::string>{SpsH00Revision1, SpsGridUnitsCentimetres,
                                        SpsFactorToMetreCentimetres, SpsDepthUnitsCentimetres}));
    // Metres say so too, also without a copied header.
    EXPECT_EQ(ReceiverFileHeaderLines(rev1, false),
              (std::vector<std::string>{SpsH00Revision1, SpsGridUnitsMetres, SpsFactorToMetreMetres,
                                        SpsDepthUnitsMetres}));
    // Transponder files get the H00 and the three unit records of the chosen unit.
    EXPECT_EQ(TransponderFileHeaderLines(list, true),
              (std::vector<std::string>{SpsH00Revision2, SpsGridUnitsCentimetres,
                                        SpsFactorToMetreCentimetres, SpsDepthUnitsCentimetres}));
    EXPECT_EQ(TransponderFileHeaderLines(list, false),
              (std::vector<std::string>{SpsH00Revision2, SpsGridUnitsMetres, SpsFactorToMetreMetres,
                                        SpsDepthUnitsMetres}));
    // The unit records keep their columns.
    EXPECT_EQ(std::string(SpsGridUnitsCentimetres).find("Centimetres"), 32u);
    EXPECT_EQ(std::string(SpsFactorToMetreCentimetres).find("0.01"), 36u);
    EXPECT_EQ(std::string(SpsDepthUnitsCentimetres).find("Centimetres"), 16u);
    EXPECT_EQ(std::string(SpsGridUnitsMetres).find("Metres"), 32u);
    EXPECT_EQ(std::string(SpsFactorToMetreMetres).find("1.00"), 36u);
    EXPECT_EQ(std::string(SpsDepthUnitsMetres).find("Metres"), 16u);
}

// Only unit records are the file's own: other H20-H26 records, comments among them, are
// copied; a second H20 or H201 of the input is not.
TEST(SpsHeaders, OnlyTheInputsUnitRecordsAreReplaced)
{
    const std::vector<std::string> input{SpsH00Revision2,
                                         "H18 Projection type             UTM",
                                         "H20 Description of grid units   Feet",
                                         "H201Factor to metre                 0.30480000",
                                         "H26 Receivers laid by the second vessel",
                                         "H26 depth units feet",
                                         "H20 Description of grid units   Feet",
                                         "H201Factor to metre                 0.30480000",
                                         "H26"};
    // The first H20 and H201 become the metres records in place, and the repeated H20 and H201 are
    // dropped. The "depth units feet" H26 is dropped too, while the other H26 comment and the bare
    // "H26" are kept, and the file's depth-units record goes last.
    EXPECT_EQ(ReceiverFileHeaderLines(input, false),
              (std::vector<std::string>{SpsH00Revision2, "H18 Projection type             UTM", SpsGridUnitsMetres,
                                        SpsFactorToMetreMetres, "H26 Receivers laid by the second vessel", "H26",
                                        SpsDepthUnitsMetres}));
    // A depth-units record is recognised whatever its capital letters and punctuation, but only in
    // an H26; an R record with the same words is not a unit record.
    EXPECT_EQ(SpsUnitRecordOf("H26 Depth Units: cm"), SpsUnitRecord::DepthUnits);
    EXPECT_EQ(SpsUnitRecordOf("H21 Longitude of central meridian"), SpsUnitRecord::None);
    EXPECT_EQ(SpsUnitRecordOf("R  1001 depth units"), SpsUnitRecord::None);
}

TEST(SpsRecords, ColumnsOfBothRevisions)
{
    SpsRecordFields f;
    f.line = "1001";
    f.point = 2035.5;
    f.index = '1';
    f.code = "HG";
    f.staticCorrection = -5;
    f.pointDepth = "12.5";
    f.seismicDatum = 10;
    f.upholeTime = 7;
    f.easting = " 456789.1";
    f.northing = " 6543210.9";
    f.surfaceElevation = -3.25;
    f.dayTime = "123101010";

    f.waterDepth = " 123.4";
    const std::string rev2 = FormatSpsReceiverRecord(2, f);
    // Revision 2 writes the line and point as reals with two decimals. Static -5 and point depth
    // 12.5 run together as "  -512.5", and surface elevation -3.25 comes out as -3.2 with one
    // decimal.
    EXPECT_EQ(rev2,
              "R      1001   2035.50  1HG  -512.5  10 7 123.4 456789.1 6543210.9  -3.2123101010");
    EXPECT_EQ(rev2.size(), 80u);

    f.waterDepth = "12.3";
    const std::string rev1 = FormatSpsReceiverRecord(1, f);
    // Revision 1 right-aligns the line in 16 columns and rounds the point to an integer: 2035.5
    // becomes 2036.
    EXPECT_EQ(rev1,
              "R            1001    20361HG  -512.5  10 712.3 456789.1 6543210.9  -3.2123101010");
    EXPECT_EQ(rev1.size(), 80u);

    f.code = "HGX";
    // A three-character code or a three-digit uphole time does not fit its column and throws
    // instead of shifting the record.
    EXPECT_THROW(FormatSpsReceiverRecord(2, f), SpsFieldOverflow);
    f.code = "HG";
    f.upholeTime = 100;
    EXPECT_THROW(FormatSpsReceiverRecord(2, f), SpsFieldOverflow);
}

namespace {

// Splits written text into lines at CR LF. Trailing text without a CR LF fails the expectation and
// is dropped, so a missing terminator shows up as a failure and not as a short last line.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

receiver_struct OutputStation(double point, bool canOutput)
{
    // The point doubles as the offset, so stations differ only in point number and preplot
    // easting.
    receiver_struct r = Preplot(1001, point, point);
    r.linename = "            1001";
    r.can_output = canOutput;
    r.compute.Ef = 456789.12;
    r.compute.Nf = 6543210.98;
    r.sps_attributes.water_depth = 45.3;
    // An absent point depth, written as blanks in the record.
    r.sps_attributes.point_depth = AbsentDepth;
    r.sps_attributes.day_str = "123";
    r.sps_attributes.time_str = "101010";
    return r;
}

}  // namespace

TEST(SpsReceiverFile, RecordsPerModeAndInstrumentCode)
{
    const std::vector<receiver_struct> stations{OutputStation(2035, true),
                                                OutputStation(2036, false)};
    SpsRecordOptions o;
    o.revision = 1;
    o.instrumentCodes = {"HG", "HZ"};
    std::vector<std::string> report;

    std::ostringstream all;
    // Each station that is written gets one record per instrument code, and the return value
    // counts stations: two stations with codes HG and HZ give four records and return 2.
    EXPECT_EQ(WriteSpsReceiverFile(all, {SpsH00Revision1}, stations, 0, 1,
                                   SpsOutputAllReceivers, o, report),
              2);
    const auto lines = SplitCrLf(all.str());
    ASSERT_EQ(lines.size(), 8u);
    // The H00 is padded with spaces to the full 80 columns.
    EXPECT_EQ(lines[0], std::string(SpsH00Revision1) +
                            std::string(80 - std::string(SpsH00Revision1).size(), ' '));
    // The file's own unit records: metres.
    EXPECT_EQ(lines[1].substr(0, 38), SpsGridUnitsMetres);
    EXPECT_EQ(lines[2].substr(0, 46), SpsFactorToMetreMetres);
    EXPECT_EQ(lines[3], std::string(SpsDepthUnitsMetres) + std::string(58, ' '));
    EXPECT_EQ(lines[4],
              "R            1001    20351HG   0       0 045.3 456789.1 6543211.0   0.0123101010");
    EXPECT_EQ(lines[5].substr(26, 2), "HZ");
    // The station that cannot be output is written with code KL in place of each instrument code.
    EXPECT_EQ(lines[6].substr(26, 2), "KL");
    EXPECT_EQ(lines[7].substr(26, 2), "KL");
    EXPECT_TRUE(report.empty());

    std::ostringstream solved;
    EXPECT_EQ(WriteSpsReceiverFile(solved, {SpsH00Revision1}, stations, 0, 1,
                                   SpsOutputSolvedReceivers, o, report),
              1);
    // In solved-only mode the non-outputable station is left out: H00, three unit records, and the
    // two records of the one station.
    EXPECT_EQ(SplitCrLf(solved.str()).size(), 6u);
}

TEST(SpsReceiverFile, CentimetresAndRevision21Fields)
{
    std::vector<receiver_struct> stations{OutputStation(2035.5, true)};
    stations[0].sps_index = 10;
    SpsRecordOptions o;
    o.revision = 2;
    o.instrumentCodes = {"H"};
    o.centimetres = true;
    std::vector<std::string> report;
    std::ostringstream out;
    EXPECT_EQ(WriteSpsReceiverFile(out, {SpsH00Revision2}, stations, 0, 0,
                                   SpsOutputAllReceivers, o, report),
              1);
    const auto lines = SplitCrLf(out.str());
    ASSERT_EQ(lines.size(), 5u);
    // The centimetre depth-units record is five characters longer than the metres one, so it needs
    // five fewer padding spaces.
    EXPECT_EQ(lines[3], std::string(SpsDepthUnitsCentimetres) + std::string(53, ' '));
    EXPECT_EQ(lines[4],
              "R   1001.00   2035.50  A H   0       0 04530.0 45678912 654321098   0.0123101010");

    // The override replaces every index; the time of the first shot replaces the texts.
    o.indexOverride = 'Z';
    o.useTimeOfFirstShot = true;
    o.centimetres = false;
    stations[0].day = 45;
    stations[0].time = 3725.0;
    std::ostringstream second;
    WriteSpsReceiverFile(second, {SpsH00Revision2}, stations, 0, 0, SpsOutputAllReceivers, o,
                         report);
    const std::string record = SplitCrLf(second.str()).back();
    EXPECT_EQ(record[23], 'Z');
    // Day 45 and time 3725 s (3600 + 120 + 5) give day 045 and 01:02:05.
    EXPECT_EQ(record.substr(71), " 45010205");
}

TEST(SpsReceiverFile, AReceiverThatDoesNotFitIsReportedAndLeftOut)
{
    std::vector<receiver_struct> stations{OutputStation(2035, true), OutputStation(2036, true),
                                          OutputStation(2037, true)};
    // An easting of 1e10 does not fit the revision 2 easting column, so only this station is
    // dropped, and it is named in the report.
    stations[1].compute.Ef = 1.0e10;
    stations[1].sps_index = 2;
    SpsRecordOptions o;
    o.revision = 2;
    o.instrumentCodes = {"HG"};
    std::vector<std::string> report;
    std::ostringstream out;
    EXPECT_EQ(WriteSpsReceiverFile(out, {SpsH00Revision2}, stations, 0, 2,
                                   SpsOutputAllReceivers, o, report),
              2);
    const auto lines = SplitCrLf(out.str());
    ASSERT_EQ(lines.size(), 6u);  // H00, the three unit records, two receivers
    for (const auto& line : lines)
        EXPECT_EQ(line.size(), 80u);
    ASSERT_EQ(report.size(), 1u);
    // The report line starts with ERROR and names the line, the receiver and the index; only that
    // prefix is checked.
    EXPECT_EQ(report[0].rfind("ERROR: Line 1001 Receiver 2036 Index 2", 0), 0u) << report[0];
}

// A value that is not a number is never written: the receiver is left out and the
// report names it and the field, as for a value that does not fit.
TEST(SpsFiles, AValueThatIsNotANumberLeavesTheReceiverOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool transponder;
        void (*spoil)(receiver_struct&, double);
        double value;
        const char* reason;
    };
    // Each case spoils one field of the middle station: five fields written from preplot
    // receivers, and two transponder fields that feed the transponder file's easting and its water
    // depth (Z plus pinger depth).
    const Case cases[] = {
        {"output easting", false, [](receiver_struct& r, double v) { r.compute.Ef = v; }, nan,
         "easting is not a number"},
        {"output northing", false, [](receiver_struct& r, double v) { r.compute.Nf = v; }, inf,
         "northing is not a number"},
        {"water depth", false, [](receiver_struct& r, double v) { r.sps_attributes.water_depth = v; }, nan,
         "water depth is not a number"},
        {"point depth", false, [](receiver_struct& r, double v) { r.sps_attributes.point_depth = v; }, -inf,
         "point depth is not a number"},
        {"surface elevation", false,
         [](receiver_struct& r, double v) { r.sps_attributes.surface_elevation = v; }, nan,
         "surface elevation is not a number"},
        {"computed easting", true, [](receiver_struct& r, double v) { r.compute.E = v; }, inf,
         "easting is not a number"},
        {"computed depth", true, [](receiver_struct& r, double v) { r.compute.Z = v; }, nan,
         "water depth is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpsRecordOptions o;
        o.revision = 2;
        o.instrumentCodes = {"HG"};
        std::vector<std::string> report;
        std::ostringstream out;
        int written = 0;
        if (c.transponder) {
            std::vector<receiver_struct> transponders{Transponder(1001, 2035, 0), Transponder(1001, 2036, 100),
                                                      Transponder(1001, 2037, 200)};
            c.spoil(transponders[1], c.value);
            written = WriteSpsTransponderFile(out, {SpsH00Revision2}, transponders, 0, 2, o, 2.5f, report);
        } else {
            std::vector<receiver_struct> stations{OutputStation(2035, true), OutputStation(2036, true),
                                                  OutputStation(2037, true)};
            c.spoil(stations[1], c.value);
            written = WriteSpsReceiverFile(out, {SpsH00Revision2}, stations, 0, 2, SpsOutputAllReceivers, o, report);
        }
        EXPECT_EQ(written, 2);
        const auto lines = SplitCrLf(out.str());
        ASSERT_EQ(lines.size(), 6u);  // H00, the three unit records, two receivers
        // Columns 11 to 20 hold the point, so the two remaining records must be the first and
        // third stations.
        EXPECT_EQ(lines[4].substr(11, 10), "   2035.00");
        EXPECT_EQ(lines[5].substr(11, 10), "   2037.00");
        for (const std::string& line : lines)
            for (const char* text : {"nan", "NAN", "inf", "INF"})
                EXPECT_EQ(line.find(text), std::string::npos) << line;
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(report[0], std::string("ERROR: Line 1001 Receiver 2036 Index 1 - ") + c.reason);
    }
}

TEST(SpsReceiverFile, EmptyLineNameInRevision10GetsTheLineNumber)
{
    std::vector<receiver_struct> stations{OutputStation(2035, true)};
    stations[0].linename.clear();
    // With no line name, revision 1 writes the line number itself, right-aligned in the 16-column
    // line field.
    stations[0].linenum = 1001.5;
    SpsRecordOptions o;
    o.revision = 1;
    o.instrumentCodes = {"HG"};
    std::vector<std::string> report;
    std::ostringstream out;
    WriteSpsReceiverFile(out, {SpsH00Revision1}, stations, 0, 0, SpsOutputAllReceivers, o,
                         report);
    EXPECT_EQ(SplitCrLf(out.str()).back().substr(1, 16), "          1001.5");
}

TEST(SpsTransponderFile, SolvedTranspondersWithThePingerDepth)
{
    std::vector<receiver_struct> transponders{Transponder(1001, 2035, 0),
                                              Transponder(1001, 2036, 100, ReceiverStatus::Failed),
                                              Transponder(1001, 2037, 200)};
    for (auto& t : transponders)
        t.linename = "ignored";
    SpsRecordOptions o;
    o.revision = 1;
    o.instrumentCodes = {"HG", "HZ"};
    o.centimetres = true;
    std::vector<std::string> report;
    std::ostringstream out;
    // The failed transponder is left out, and each solved one gets a single record with the first
    // instrument code. The copied "H26 copied" is not written, which leaves H00, three unit
    // records and two records.
    EXPECT_EQ(WriteSpsTransponderFile(out, {SpsH00Revision1, "H26 copied"}, transponders, 0, 2,
                                      o, 2.5f, report),
              2);
    const auto lines = SplitCrLf(out.str());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].substr(0, 4), "H20 ");
    EXPECT_EQ(lines[3].substr(0, 4), "H26 ");
    EXPECT_EQ(lines[3], std::string(SpsDepthUnitsCentimetres) + std::string(53, ' '));
    // The line name is ignored here; the line number is written with two decimals instead.
    EXPECT_EQ(lines[4].substr(1, 16), "         1001.00");
    EXPECT_EQ(lines[4].substr(26, 2), "HG");
    EXPECT_EQ(lines[5].substr(17, 8), "    2037");
    // Water depth Z 42 + 2.5, in centimetres; easting and northing from E and N.
    EXPECT_DOUBLE_EQ(transponders[2].sps_attributes.water_depth, 44.5);
    // Water depth is Z 42 plus the 2.5 m pinger depth, which is 44.5 m, written as 4450 cm.
    EXPECT_EQ(lines[5].substr(42, 4), "4450");
    EXPECT_EQ(lines[5].substr(46, 19), " 50020100 600000200");
    // The writer never sets the failed transponder's water depth, so it keeps the value it started
    // with.
    EXPECT_DOUBLE_EQ(transponders[1].sps_attributes.water_depth, 0.0);
}
