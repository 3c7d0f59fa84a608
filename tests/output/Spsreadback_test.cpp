// SPS files written by the output and read back by the project's own SPS receiver reader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "compute/Interpolation.h"
#include "import/Spsfiles.h"
#include "output/Spsoutput.h"
#include "support/Testutils.h"

namespace {

// Stations of two lines with indexes across the character range, positive and negative
// coordinates, and one without a water depth.
std::vector<receiver_struct> Stations()
{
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
    std::vector<receiver_struct> stations;
    for (const Row& row : rows) {
        receiver_struct r;
        r.linenum = row.line;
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

struct Written {
    std::vector<receiver_struct> read;
    double scale;  // file units per metre: the reader converts them back by the file's header
};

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
    EXPECT_TRUE(report.empty());
    Written w{{}, centimetres ? 100.0 : 1.0};
    EXPECT_TRUE(ReadSpsReceiverFile(path, w.read, revision, 2, revision == 1 ? 16 : 10, 7));
    return w;
}

}  // namespace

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
            EXPECT_NEAR(r.compute.E, s.compute.E, tolerance + 1e-9);
            EXPECT_NEAR(r.compute.N, s.compute.N, tolerance + 1e-9);
            // A transponder file carries Z (plus a pinger depth of 0) as its water depth.
            const double depth =
                c.transponderFile ? s.compute.Z : s.sps_attributes.water_depth;
            if (IsAbsentSpsDepth(depth)) {
                EXPECT_FALSE(r.depth_computed);
                EXPECT_EQ(r.sps_attributes.water_depth, 0.0);
            } else {
                EXPECT_TRUE(r.depth_computed);
                // Depths from 100 (10000 in the wider field) lose their decimal.
                EXPECT_NEAR(r.sps_attributes.water_depth, depth, 0.5 / w.scale + 1e-9);
                EXPECT_EQ(r.compute.Z0, r.sps_attributes.water_depth);
            }
        }
    }
}
