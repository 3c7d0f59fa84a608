// The generated project reads back through the system's own readers: project file, SPS
// source and receiver files, the observation records through the data format, and the
// truth file; and the generated observations are those of the true positions.
#include "Surveygen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/Moduleerrorhandler.h"
#include "import/Dataformat.h"
#include "import/Spsfiles.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using TestSupport::TempDir;

// A small mixed survey: 2 lines of 4 receivers with 24 observations each, so 192 observation
// records in all, with receiver 5 moving part-way and seed 7 fixing the noise and outliers.
survey_spec_struct SmallSpec(ObservationKinds kinds)
{
    survey_spec_struct spec;
    spec.name = "Small";
    spec.receiverLines = 2;
    spec.receiversPerLine = 4;
    spec.observationsPerReceiver = 24;
    spec.kinds = kinds;
    spec.rangeNoiseSd = 0.3;
    spec.pickNoiseSd = 1.0;
    spec.outlierFraction = 0.1;
    spec.movingReceiver = 5;
    spec.seed = 7;
    return spec;
}

// The stream is opened in binary so each line keeps its CR, which lets the CR LF ending be
// checked; a line without it still counts as a record, and the CR is stripped so callers see the
// bare text.
std::vector<std::string> Lines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << path << ": lines end with CR LF";
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Members are built in declaration order, so the temporary folder exists before the survey is
// written into it, and the survey exists before WriteSurveyProject reads it; reordering these
// fields would break the initializer list.
class SurveyFiles : public ::testing::Test {
protected:
    SurveyFiles() : survey(SmallSpec(ObservationKinds::Mixed)), written(WriteSurveyProject(survey, dir.Path())) {}

    TempDir dir;
    Survey survey;
    written_survey_struct written;
};

TEST_F(SurveyFiles, ProjectFileNamesTheWrittenFilesAndFormat)
{
    tessor_parms_struct parms;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(written.projectFile.string(), version, parms));
    EXPECT_TRUE(std::filesystem::exists(written.rmdFile));
    ASSERT_EQ(parms.Src_Files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(parms.Src_Folder) / parms.Src_Files[0], written.sourceFile);
    ASSERT_EQ(parms.Rx_Files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(parms.Rx_Folder) / parms.Rx_Files[0], written.receiverFile);
    ASSERT_EQ(parms.Fb_Files.size(), written.dataFiles.size());
    for (std::size_t i = 0; i < parms.Fb_Files.size(); ++i) {
        EXPECT_EQ(std::filesystem::path(parms.Fb_Folder) / parms.Fb_Files[i], written.dataFiles[i]);
        // Every listed data file carries index 0.
        EXPECT_EQ(parms.Fb_Indexes[i], 0);
    }
    ASSERT_EQ(parms.Fb_Formats.size(), 1u);
    EXPECT_EQ(parms.Fb_Formats[0], SurveyDataFormat());
    EXPECT_TRUE(parms.Compute_Depth);
    EXPECT_EQ(parms.Source_Matching, 2);
    EXPECT_FLOAT_EQ(parms.Convergence, 0.001f);
    // 2 receiver lines times 4 receivers times 24 observations per receiver.
    EXPECT_EQ(written.observations, 8 * 24);
}

TEST_F(SurveyFiles, SpsSourceFileReadsBackAsTheSurveySources)
{
    std::int32_t h023 = 0, index = 0;
    char letter = 0;
    // The revision is detected from the file's own contents before it is read with that revision.
    EXPECT_EQ(DetectSpsRevisionOfStream(written.sourceFile.string(), h023, index, letter), SpsRevision2);
    file_attributes_struct file(written.sourceFile.string());
    file.id = 3;
    file.file_format = SpsRevision2;
    std::vector<source_struct> read;
    App::ModuleErrorHandler errors;
    ASSERT_TRUE(ReadSpsSourceFile(file, read, 2, 10, &errors));
    // A clean read raises neither errors nor warnings, not just no failure.
    EXPECT_FALSE(errors.HasErrors() || errors.HasWarnings());
    const std::vector<source_struct>& sources = survey.Sources();
    ASSERT_EQ(read.size(), sources.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].linenum, sources[i].linenum);
        EXPECT_EQ(read[i].num, sources[i].num);
        // The generated sources are all written with index 1.
        EXPECT_EQ(read[i].sps_index, 1);
        EXPECT_EQ(read[i].E, sources[i].E);
        EXPECT_EQ(read[i].N, sources[i].N);
        EXPECT_EQ(read[i].water_depth, sources[i].water_depth);
        EXPECT_EQ(read[i].day, sources[i].day);
        EXPECT_EQ(read[i].time, sources[i].time);
    }
}

TEST_F(SurveyFiles, SpsReceiverFileReadsBackAsThePreplot)
{
    std::vector<receiver_struct> read;
    App::ModuleErrorHandler errors;
    ASSERT_TRUE(ReadSpsReceiverFile(written.receiverFile, read, SpsRevision2, 2, 10, 0, &errors));
    ASSERT_EQ(static_cast<int>(read.size()), survey.ReceiverCount());
    for (int i = 0; i < survey.ReceiverCount(); ++i) {
        SCOPED_TRACE(i);
        const receiver_struct expected = survey.PreplotReceiver(i);
        const receiver_struct& r = read[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.linenum, expected.linenum);
        EXPECT_EQ(r.num, expected.num);
        EXPECT_EQ(r.sps_index, 1);
        EXPECT_EQ(r.compute.E0, expected.compute.E0);
        EXPECT_EQ(r.compute.N0, expected.compute.N0);
        EXPECT_EQ(r.compute.Z0, expected.compute.Z0);
        // The reader marks each preplot receiver's depth as computed.
        EXPECT_TRUE(r.depth_computed);
    }
}

TEST_F(SurveyFiles, ObservationRecordsExtractThroughTheDataFormat)
{
    TestSupport::ScopedRecordingMessageService messages;
    fbformat_struct format = SurveyDataFormat();
    fb_files_parms_struct parms;
    fb_field_layout_struct layout;
    ResetFormatFields(layout, format, parms);
    bool timeFlag = false;
    ASSERT_TRUE(ParseFormatSpec(layout, timeFlag));
    EXPECT_TRUE(timeFlag);
    // Parsing the survey's data format posts no messages.
    EXPECT_TRUE(messages.Texts().empty());

    int receiver = 0;
    // The receiver counter runs on across files: each data file holds one receiver line, its
    // receivers in order and each receiver's observations in order, so at walks the file's lines
    // one by one.
    for (const std::filesystem::path& path : written.dataFiles) {
        const std::vector<std::string> lines = Lines(path);
        std::size_t at = 0;
        for (int j = 0; j < survey.Spec().receiversPerLine; ++j, ++receiver) {
            const truth_receiver_struct& t = survey.Truth()[static_cast<std::size_t>(receiver)];
            for (const survey_observation_struct& o : survey.Observations(receiver)) {
                ASSERT_LT(at, lines.size());
                source_struct key;
                receiver_struct rkey;
                std::vector<FB_struct> obs;
                std::string problem;
                ASSERT_TRUE(ExtractFormatFields(layout, lines[at], key, rkey, obs, &problem)) << problem;
                const source_struct& s = survey.Sources()[static_cast<std::size_t>(o.source)];
                EXPECT_EQ(key.linenum, s.linenum);
                EXPECT_EQ(key.num, s.num);
                EXPECT_EQ(key.day, s.day);
                EXPECT_EQ(key.time, s.time);
                EXPECT_EQ(rkey.linenum, t.line);
                EXPECT_EQ(rkey.num, t.point);
                EXPECT_EQ(rkey.sps_index, t.index);
                // Each record carries exactly one observation.
                ASSERT_EQ(obs.size(), 1u);
                EXPECT_EQ(obs[0].type, o.type);
                EXPECT_DOUBLE_EQ(obs[0].observed, o.value);
                ++at;
            }
        }
        // No lines are left over after the last receiver of the line.
        EXPECT_EQ(at, lines.size()) << path;
    }
}

TEST_F(SurveyFiles, TruthFileReadsBack)
{
    std::vector<truth_receiver_struct> read;
    std::string error;
    ASSERT_TRUE(ReadTruthFile(written.truthFile, read, &error)) << error;
    ASSERT_EQ(read.size(), survey.Truth().size());
    int moved = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const truth_receiver_struct& a = read[i];
        const truth_receiver_struct& b = survey.Truth()[i];
        EXPECT_EQ(a.line, b.line);
        EXPECT_EQ(a.point, b.point);
        EXPECT_EQ(a.preplotE, b.preplotE);
        EXPECT_EQ(a.preplotN, b.preplotN);
        EXPECT_EQ(a.E, b.E);
        EXPECT_EQ(a.N, b.N);
        EXPECT_EQ(a.depth, b.depth);
        EXPECT_EQ(a.moved, b.moved);
        EXPECT_EQ(a.movedE, b.movedE);
        EXPECT_EQ(a.moveObservation, b.moveObservation);
        EXPECT_EQ(a.outliers, b.outliers);
        moved += a.moved ? 1 : 0;
    }
    // Exactly one receiver moved, the one the spec names.
    EXPECT_EQ(moved, 1);
    // Receiver 5 is the moving one in SmallSpec; its move is 5 m horizontally, checked within 1
    // mm.
    EXPECT_NEAR(std::hypot(read[5].movedE - read[5].E, read[5].movedN - read[5].N), 5.0, 1e-3);
}

TEST(SurveyTruthFile, ShortLineNamesFileAndLine)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "t.csv", "header\r\n1001,2001,1\r\n");
    std::vector<truth_receiver_struct> read;
    std::string error;
    EXPECT_FALSE(ReadTruthFile(dir / "t.csv", read, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

// The observations are those of the true geometry, from shots all round each receiver.
TEST(SurveyObservations, NoiseFreeValuesFollowTheModel)
{
    // Each shot pattern is checked with otherwise default settings, where the observed values must
    // match the geometry exactly.
    for (ShotPattern pattern : {ShotPattern::Grid, ShotPattern::Circles}) {
        survey_spec_struct spec;
        spec.pattern = pattern;
        spec.kinds = ObservationKinds::Mixed;
        spec.observationsPerReceiver = 40;
        spec.movingReceiver = 3;
        const Survey survey(spec);
        for (int i = 0; i < survey.ReceiverCount(); ++i) {
            SCOPED_TRACE(i);
            const truth_receiver_struct& t = survey.Truth()[static_cast<std::size_t>(i)];
            const std::vector<double> poly = survey.PickPolynomial(i);
            ASSERT_EQ(poly.size(), 3u);
            int quadrants[4] = {0, 0, 0, 0};
            const std::vector<survey_observation_struct> obs = survey.Observations(i);
            ASSERT_EQ(obs.size(), 40u);
            for (std::size_t k = 0; k < obs.size(); ++k) {
                // Observations from moveObservation on (counting from 0) belong to the moved
                // position; earlier ones to the first.
                const bool moved = t.moved && static_cast<int>(k) >= t.moveObservation;
                const double e = moved ? t.movedE : t.E;
                const double n = moved ? t.movedN : t.N;
                const double depth = moved ? t.movedDepth : t.depth;
                const source_struct& s = survey.Sources()[static_cast<std::size_t>(obs[k].source)];
                // h is the horizontal distance from the shot to the receiver.
                const double h = std::hypot(s.E - e, s.N - n);
                if (k > 0) {
                    // Source indexes strictly increase, standing for time order of the shots.
                    EXPECT_LT(obs[k - 1].source, obs[k].source) << "time order";
                }
                // Kinds alternate: even observations are times (T), odd ones ranges (L).
                EXPECT_EQ(obs[k].type, k % 2 == 0 ? 'T' : 'L');
                if (obs[k].type == 'L') {
                    // A range is the slant distance over horizontal distance and depth: h 30 and
                    // depth 40 give 50.
                    EXPECT_NEAR(obs[k].value, std::hypot(h, depth), 1e-4);
                } else {
                    const double t0 = obs[k].value;
                    // A time, put through the receiver's quadratic pick polynomial, gives back the
                    // horizontal distance within 1 mm.
                    EXPECT_NEAR(poly[0] + poly[1] * t0 + poly[2] * t0 * t0, h, 1e-3);
                }
                // Quadrant index: add 1 if the shot lies east of the receiver, 2 if north; a shot
                // east and south gives 1, west and north 2.
                quadrants[(s.E > e ? 1 : 0) + (s.N > n ? 2 : 0)] += 1;
            }
            // Each of the four quadrants must hold more than 3 shots, so the receiver is
            // surrounded.
            for (int q : quadrants)
                EXPECT_GT(q, 3) << "shots on every side";
        }
    }
}

TEST(SurveyObservations, SeedDecidesNoiseAndOutliers)
{
    survey_spec_struct spec;
    spec.kinds = ObservationKinds::Ranges;
    spec.rangeNoiseSd = 0.5;
    spec.outlierFraction = 0.05;
    spec.observationsPerReceiver = 200;
    // a and b share a spec and so a seed; c differs only by seed 2.
    const Survey a(spec), b(spec);
    spec.seed = 2;
    const Survey c(spec);
    // The same seed gives the same true positions; another seed moves them.
    EXPECT_EQ(a.Truth()[0].E, b.Truth()[0].E);
    EXPECT_NE(a.Truth()[0].E, c.Truth()[0].E);
    const std::vector<survey_observation_struct> oa = a.Observations(3), ob = b.Observations(3);
    int outliers = 0;
    for (std::size_t k = 0; k < oa.size(); ++k) {
        // With the same seed each noisy value repeats exactly.
        EXPECT_EQ(oa[k].value, ob[k].value);
        outliers += oa[k].outlier ? 1 : 0;
    }
    // 200 observations at a fraction of 0.05 expect about 10 outliers; the bounds allow 1 to 29.
    EXPECT_GT(outliers, 0);
    EXPECT_LT(outliers, 30);
    // The outliers flagged on the observations match the count kept in the truth for that
    // receiver.
    EXPECT_EQ(outliers, a.Truth()[3].outliers);
}

}  // namespace
