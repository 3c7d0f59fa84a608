// SPS files written by the output and read back by the project's own SPS receiver reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compute/Interpolation.h"
#include "framework/utils/Stringutils.h"
#include "import/Spsfiles.h"
#include "output/Spsoutput.h"
#include "support/Testutils.h"

namespace {

// Stations of two lines with indexes across the character range, positive and negative
// coordinates, and one without a water depth.
std::vector<receiver_struct> Stations()
{
    // One station's values as the rows below give them; the rows are turned into receiver structs
    // in the loop that follows.
    struct Row {
        double line;
        double point;
        int index;
        double e;
        double n;
        double depth;
    };
    const std::vector<Row> rows{
        {1001, 2035, 0, 456789.1, 6543210.9, 12.3},
        {1001, 2036, 1, 456801.25, 6543222.75, 99.9},
        {1001, 2037, 10, 456812.5, 6543233.5, 150.4},
        {1001, 2038, 35, 456823.0, 6543244.0, static_cast<double>(NullFloatValue)},
        {2002, 17, 9, -12345.6, 9876543.2, 0.0},
        {2002, 18, 2, 999999.9, 0.1, 5.05},
    };
    // Each station is marked solved and outputtable so that both writers include it. The final and
    // computed coordinates are set to the same value. Z equals the water depth, so a receiver file
    // and a transponder file carry the same depth for every row.
    std::vector<receiver_struct> stations;
    for (const Row& row : rows) {
        receiver_struct r;
        r.linenum = row.line;
        // The line name is the integer form of the line number, so 1001.0 gives "1001".
        r.linename = std::to_string(static_cast<int>(row.line));
        r.num = row.point;
        r.sps_index = row.index;
        r.can_output = true;
        r.status = ReceiverStatus::Solved;
        r.compute.Ef = r.compute.E = row.e;
        r.compute.Nf = r.compute.N = row.n;
        r.compute.Z = row.depth;
        r.sps_attributes.water_depth = row.depth;
        r.sps_attributes.day_str = "123";
        r.sps_attributes.time_str = "101010";
        stations.push_back(r);
    }
    return stations;
}

// Stations read back from a written file, together with the scale the test needs for the depth
// tolerance.
struct Written {
    std::vector<receiver_struct> read;
    double scale;  // file units per metre: the reader converts them back by the file's header
};

// Writes the six stations as a receiver or transponder file named out.R01 in dir, using headers
// assembled for the revision with no input files, then reads that file back with the receiver
// reader at the same revision. The reader's third number argument is 16 for revision 1 and 10
// otherwise.
Written WriteAndRead(const TestSupport::TempDir& dir, int revision, bool centimetres,
                     bool transponderFile)
{
    std::vector<receiver_struct> stations = Stations();
    SpsRecordOptions o;
    o.revision = revision;
    o.instrumentCodes = {"HG"};
    o.centimetres = centimetres;
    const auto headers = AssembleSpsHeaderList(revision, {}, dir.Path());
    const auto path = dir / "out.R01";
    std::vector<std::string> report;
    {
        std::ofstream out(path, std::ios::binary);
        if (transponderFile)
            WriteSpsTransponderFile(out, headers, stations, 0, 5, o, 0.0f, report);
        else
            WriteSpsReceiverFile(out, headers, stations, 0, 5, SpsOutputAllReceivers, o,
                                 report);
    }
    // An empty report means the writer raised nothing about any station.
    EXPECT_TRUE(report.empty());
    // The scale is 100 for centimetres and 1 for metres. It turns half a file unit into metres,
    // for example 0.5 / 100 = 0.005 m.
    Written w{{}, centimetres ? 100.0 : 1.0};
    EXPECT_TRUE(ReadSpsReceiverFile(path, w.read, revision, 2, revision == 1 ? 16 : 10, 7));
    return w;
}

}  // namespace

// Five write setups are checked. Revision 1 is only written in metres.
TEST(SpsReadBack, EveryReceiverComesBackAsWritten)
{
    struct Case {
        int revision;
        bool centimetres;
        bool transponderFile;
    };
    for (const Case c : {Case{1, false, false}, Case{2, false, false}, Case{2, true, false},
                         Case{1, false, true}, Case{2, true, true}}) {
        SCOPED_TRACE(std::to_string(c.revision) + (c.centimetres ? " cm" : " m") +
                     (c.transponderFile ? " transponders" : " receivers"));
        TestSupport::TempDir dir;
        const Written w = WriteAndRead(dir, c.revision, c.centimetres, c.transponderFile);
        const std::vector<receiver_struct> stations = Stations();
        // This is an assert so that the indexed loop below never reads past the end of the read
        // stations.
        ASSERT_EQ(w.read.size(), stations.size());
        for (std::size_t i = 0; i < stations.size(); ++i) {
            SCOPED_TRACE(i);
            const receiver_struct& s = stations[i];
            const receiver_struct& r = w.read[i];
            EXPECT_EQ(r.linenum, s.linenum);
            EXPECT_EQ(r.num, s.num);
            EXPECT_EQ(r.sps_index, s.sps_index);
            // Half a unit of the last decimal written: 0.05 m, or 0.5 cm; read back in metres.
            const double tolerance = c.centimetres ? 0.5 / 100.0 : 0.05;
            // The 1e-9 slack keeps an exact half-unit rounding from failing on floating-point
            // error.
            EXPECT_NEAR(r.compute.E, s.compute.E, tolerance + 1e-9);
            EXPECT_NEAR(r.compute.N, s.compute.N, tolerance + 1e-9);
            // A transponder file carries Z (plus a pinger depth of 0) as its water depth.
            const double depth =
                c.transponderFile ? s.compute.Z : s.sps_attributes.water_depth;
            // This branch is taken for the row whose depth is NullFloatValue. The reader then
            // leaves depth_computed false and the water depth at 0.
            if (IsAbsentSpsDepth(depth)) {
                EXPECT_FALSE(r.depth_computed);
                EXPECT_EQ(r.sps_attributes.water_depth, 0.0);
            } else {
                EXPECT_TRUE(r.depth_computed);
                // Depths from 100 (10000 in the wider field) lose their decimal.
                EXPECT_NEAR(r.sps_attributes.water_depth, depth, 0.5 / w.scale + 1e-9);
                // A depth that is read also becomes the station's initial Z0.
                EXPECT_EQ(r.compute.Z0, r.sps_attributes.water_depth);
            }
        }
    }
}

namespace {

// An SPS receiver file in some units, as another tool writes it: its header's unit records,
// a comment and a description that stay, and revision 2.1 records in those units.
struct InputUnits {
    // Appears in the scoped trace, so a failure shows which input units were used.
    const char* name;
    // Header records written verbatim after H01. The list is empty for an input without unit
    // records.
    std::vector<std::string> unitHeaders;
    // The size of one file unit in metres. Values written to the input are divided by it.
    double metresPerUnit;
};

struct StationInMetres {
    double point;
    double e;
    double n;
    double depth;
};

// Kept static so that the input writer and every check index the same three stations. Their metre
// values have more decimals than some unit formats keep.
const std::vector<StationInMetres>& TrueStations()
{
    static const std::vector<StationInMetres> stations{
        {2035, 456789.12, 6543210.94, 12.34}, {2036, 456801.25, 6543222.75, 45.3}, {2037, 456812.5, 6543233.5, 98.7}};
    return stations;
}

// The input has CRLF line endings: the H00 and H01 headers, the unit headers, an H26 comment, then
// one R record per true station.
void WriteInputFile(const std::filesystem::path& path, const InputUnits& units)
{
    std::string text = "H00 SPS format version num.     SPS 2.1;\r\nH01 Description of survey area  Test area\r\n";
    for (const std::string& header : units.unitHeaders)
        text += header + "\r\n";
    text += "H26 Receivers laid by the second vessel\r\n";
    for (const StationInMetres& s : TrueStations()) {
        // Formats a metre value in the input's units, right-aligned to the given width. It keeps
        // one decimal unless the value reaches 10^(width-2), then none, so the value fits the
        // width. For example, an easting of 456789.12 m in centimetres is 45678912, which is at
        // least 10^7 for width 9, so it is written with no decimal.
        const auto inUnits = [&](double metres, int width) {
            const double value = metres / units.metresPerUnit;
            char field[32];
            std::snprintf(field, sizeof field, "%*.*f", width, value >= std::pow(10.0, width - 2) ? 0 : 1, value);
            return std::string(field);
        };
        char record[128];
        std::snprintf(record, sizeof record, "R%10s%10.2f  %c%2s%4d%4s%4d%2d%6s%9s%10s%6.1f%9s\r\n", "1001", s.point,
                      '1', "HG", 0, "", 0, 0, inUnits(s.depth, 6).c_str(), inUnits(s.e, 9).c_str(),
                      inUnits(s.n, 10).c_str(), 0.0, "123101010");
        text += record;
    }
    TestSupport::WriteFile(path, text);
}

// Collects the leading H lines of a file and stops at the first line that is not a header.
// Trailing padding is trimmed so that whole lines can be compared.
std::vector<std::string> HeaderLines(const std::filesystem::path& path)
{
    std::vector<std::string> headers;
    std::istringstream in(TestSupport::ReadFile(path));
    for (std::string line; std::getline(in, line) && line.starts_with("H");) {
        headers.push_back(Utils::TrimText(line));  // padded to 80 columns
    }
    return headers;
}

// Counts the lines that SpsUnitRecordOf classifies as the given unit record kind.
int CountOf(const std::vector<std::string>& lines, SpsUnitRecord kind)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& line) { return SpsUnitRecordOf(line) == kind; }));
}

}  // namespace

// Whatever units the receiver files came in, the output's records are in metres or
// centimetres, and its header says which: one grid-units, one factor-to-metre and one
// depth-units record, its own, never the input's.
TEST(SpsReadBack, AFileStatesTheUnitsOfItsOwnRecords)
{
    // The first input has no unit records at all. The others state their units in grid, factor and
    // depth records.
    const InputUnits inputs[] = {
        {"none", {}, 1.0},
        {"metres",
         {"H20 Description of grid units   Metres", "H201Factor to metre                 1.00000000",
          "H26 Depth units Metres"},
         1.0},
        {"centimetres",
         {"H20 Description of grid units   Centimetres", "H201Factor to metre                 0.01000000",
          "H26 Depth units Centimetres"},
         0.01},
        {"feet",
         {"H20 Description of grid units   Feet", "H201Factor to metre                 0.30480000",
          "H26 Depth units Feet"},
         0.3048},
    };
    // Four inputs, two output units and two file types give 16 runs, each in a fresh temporary
    // directory.
    for (const InputUnits& input : inputs) {
        for (const bool centimetres : {false, true}) {
            for (const bool transponderFile : {false, true}) {
                SCOPED_TRACE(std::string(input.name) + (centimetres ? " to centimetres" : " to metres") +
                             (transponderFile ? ", transponder file" : ", receiver file"));
                TestSupport::TempDir dir;
                WriteInputFile(dir / "input.r01", input);
                std::vector<receiver_struct> read;
                ASSERT_TRUE(ReadSpsReceiverFile(dir / "input.r01", read, 2, 2, 10, 7));
                ASSERT_EQ(read.size(), TrueStations().size());
                for (std::size_t i = 0; i < read.size(); ++i) {
                    // The input itself was read into metres.
                    EXPECT_NEAR(read[i].compute.E0, TrueStations()[i].e, 0.05 * input.metresPerUnit + 1e-6);
                    // The read station is made eligible for output. Its final coordinates come
                    // from the initial ones it was read with, and Z carries its water depth for
                    // the transponder file.
                    receiver_struct& r = read[i];
                    r.can_output = true;
                    r.status = ReceiverStatus::Solved;
                    r.compute.Ef = r.compute.E = r.compute.E0;
                    r.compute.Nf = r.compute.N = r.compute.N0;
                    r.compute.Z = r.sps_attributes.water_depth;
                }

                SpsRecordOptions o;
                o.revision = 2;
                o.instrumentCodes = {"HG"};
                o.centimetres = centimetres;
                // Passing the input's name lets the receiver file copy that input's other header
                // records, as checked further down.
                const auto headers = AssembleSpsHeaderList(2, {"input.r01"}, dir.Path());
                std::vector<std::string> report;
                std::ostringstream out;
                std::vector<receiver_struct> written = read;
                const int count =
                    transponderFile
                        ? WriteSpsTransponderFile(out, headers, written, 0, 2, o, 0.0f, report)
                        : WriteSpsReceiverFile(out, headers, written, 0, 2, SpsOutputAllReceivers, o, report);
                // All three stations should be written.
                EXPECT_EQ(count, 3);
                EXPECT_TRUE(report.empty());
                TestSupport::WriteFile(dir / "out.R01", out.str());

                const std::vector<std::string> lines = HeaderLines(dir / "out.R01");
                // Exactly one of each kind is expected, even though the input had its own unit
                // records.
                EXPECT_EQ(CountOf(lines, SpsUnitRecord::GridUnits), 1);
                EXPECT_EQ(CountOf(lines, SpsUnitRecord::FactorToMetre), 1);
                EXPECT_EQ(CountOf(lines, SpsUnitRecord::DepthUnits), 1);
                const char* unit = centimetres ? "Centimetres" : "Metres";
                for (const std::string& line : lines) {
                    const std::string text = Utils::TrimText(line);
                    switch (SpsUnitRecordOf(line)) {
                    case SpsUnitRecord::GridUnits:
                    case SpsUnitRecord::DepthUnits:
                        EXPECT_TRUE(text.ends_with(std::string(" ") + unit)) << text;
                        break;
                    case SpsUnitRecord::FactorToMetre:
                        // The factor's value starts at column 32, after the padded record label.
                        EXPECT_EQ(Utils::TrimText(line.substr(32)), centimetres ? "0.01000000" : "1.00000000");
                        break;
                    case SpsUnitRecord::None:
                        break;
                    }
                }
                // Only the receiver file is checked for the input's copied headers. The H26
                // comment must appear once, not once per unit header.
                if (!transponderFile) {
                    // The rest of the input's header is copied.
                    EXPECT_NE(std::find(lines.begin(), lines.end(), "H01 Description of survey area  Test area"),
                              lines.end());
                    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                            [](const std::string& l) { return l.starts_with("H26 Receivers laid"); }),
                              1);
                }

                std::vector<receiver_struct> back;
                ASSERT_TRUE(ReadSpsReceiverFile(dir / "out.R01", back, 2, 2, 10, 7));
                ASSERT_EQ(back.size(), read.size());
                // The comparison is with the values read from the input, not with the true
                // stations, so only the output's rounding counts.
                const double tolerance = (centimetres ? 0.005 : 0.05) + 1e-6;
                for (std::size_t i = 0; i < back.size(); ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_NEAR(back[i].compute.E0, read[i].compute.E0, tolerance);
                    EXPECT_NEAR(back[i].compute.N0, read[i].compute.N0, tolerance);
                    EXPECT_NEAR(back[i].sps_attributes.water_depth, read[i].sps_attributes.water_depth, tolerance);
                }
            }
        }
    }
}
