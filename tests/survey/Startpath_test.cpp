// A generated survey project - project file, SPS source and receiver files, observation
// files - opened from its project file and taken through Start, the run and the SPS
// output with no window.
#include "Surveygen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "compute/Rundatabaseobserver.h"
#include "compute/Startrun.h"
#include "database/Dbmanager.h"
#include "import/Importcontext.h"
#include "import/Importtestsupport.h"
#include "import/Spsfiles.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutputcommand.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;

TEST(StartPath, GeneratedSurveyFromItsProjectFileToSpsFiles)
{
    TestSupport::TempDir dir;
    // Records every message box raised during the test; the last check requires that none
    // appeared.
    TestSupport::ScopedRecordingMessageService boxes;
    survey_spec_struct spec;
    spec.name = "Small";
    spec.receiverLines = 1;
    spec.receiversPerLine = 10;
    spec.pattern = ShotPattern::Circles;  // shots all round each receiver
    spec.kinds = ObservationKinds::Mixed;
    spec.pingerDepth = 6.0;
    const Survey survey(spec);
    const written_survey_struct written = WriteSurveyProject(survey, dir.Path());

    tessor_parms_struct parms;
    double version = 0.0;
    // The file's version number lands in version and is not used again.
    ASSERT_TRUE(LoadProjectFile(written.projectFile.string(), version, parms));
    parms.Project_Name = spec.name;
    parms.Convergence = 1e-4f;
    // Copied after the convergence and name are set, so the second parameter set given to the run
    // state carries the same values.
    tessor_parms_struct rmdParms = parms;

    ImportState lists;
    ImportTest::FakeHost host;
    ImportContext import(parms, lists, host);
    import.Pages.SFolder = parms.Src_Folder;
    import.Pages.SDstList = parms.Src_Files;
    import.Pages.RFolder = parms.Rx_Folder;
    import.Pages.RDstList = parms.Rx_Files;
    import.Pages.XFolder = parms.Fb_Folder;
    // Fb_Indexes pairs with Fb_Files by position and is stored zero-based. The page list and the
    // request both get it plus one, so index 0 becomes format column 1.
    StartRequest request;
    for (std::size_t i = 0; i < parms.Fb_Files.size(); ++i) {
        import.Pages.XDstList.push_back({parms.Fb_Files[i], parms.Fb_Indexes[i] + 1});
        request.dataFormatColumn.push_back(parms.Fb_Indexes[i] + 1);
    }
    import.Pages.SourceMatchingTime = parms.Source_Matching != 1;
    import.Pages.SourceMatchingID = parms.Source_Matching != 0;
    import.Pages.TransponderMatchingOption = parms.Transponder_Matching;

    ParameterSetLists parameterSets;
    int currentRow = -1;
    std::vector<std::string> messages;
    // The run state holds the parameter sets, the imported lists and the message list by
    // reference. Whatever the import and the run put there is what the later checks read.
    ComputeRunState state{parms,         rmdParms,   lists.Sources, lists.Transponders,
                          parameterSets, currentRow, messages};
    request.outputFolder = parms.Output_Folder;
    request.import = &import;
    // Builds the lists from the import pages and readies the run. On failure, only the first
    // failure's message is shown.
    const StartPreparation start = PrepareComputeRun(request, state);
    ASSERT_EQ(start.outcome, StartOutcome::Ready)
        << (start.failures.empty() ? "" : start.failures[0].message);
    // One line of 10 receivers.
    ASSERT_EQ(lists.Transponders.size(), 10u);
    EXPECT_TRUE(start.hasPicks);
    // The streamed text is evaluated only when the check fails, so front() is reached only when
    // the list is not empty; the same holds for the checks on messages and boxes below.
    EXPECT_TRUE(host.shownWarnings.empty()) << host.shownWarnings.front().front();

    RunDatabaseObserver observer(state);
    // Creates the run as started from Start and executes it at once; the observer writes its
    // results into the project database.
    CreateComputeRun(state, observer, StartSender::Start, "")->Execute();
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The last receiver read stays in memory with every column, as a whole read gives it.
    const receiver_struct& last = lists.Transponders.back();
    receiver_struct whole = last;
    // Emptied so that the observations come only from the database read, to compare with the ones
    // left in memory.
    whole.fbs.clear();
    ASSERT_TRUE(DBManager(parms).ReadFBs(whole));
    // Keeps the column-by-column loop from passing with nothing to compare.
    ASSERT_FALSE(last.fbs.empty());
    ASSERT_EQ(last.fbs.size(), whole.fbs.size());
    for (std::size_t i = 0; i < whole.fbs.size(); ++i) {
        EXPECT_EQ(last.fbs[i].id, whole.fbs[i].id);
        EXPECT_EQ(last.fbs[i].file_id, whole.fbs[i].file_id);
        EXPECT_EQ(last.fbs[i].format_idx, whole.fbs[i].format_idx);
        EXPECT_EQ(last.fbs[i].r_line_name.str(), whole.fbs[i].r_line_name.str());
        EXPECT_EQ(last.fbs[i].resid, whole.fbs[i].resid);
    }

    // Every adjusted position as stored.
    std::vector<receiver_struct> stored;
    ASSERT_TRUE(DBManager(parms).ReadReceivers(stored, false, false));
    ASSERT_EQ(stored.size(), survey.Truth().size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const truth_receiver_struct& truth = survey.Truth()[i];
        const receiver_struct& r = stored[i];
        SCOPED_TRACE(r.num);
        // Stored receivers come back in the same order as the survey's truth, so the index pairs
        // them.
        ASSERT_EQ(r.num, truth.point);
        // On failure, prints the receiver's fail flags as bits.
        EXPECT_EQ(r.status, ReceiverStatus::Solved) << r.failflags.Bits();
        // The adjusted position and depth must be within 1 cm of the generated truth.
        EXPECT_NEAR(r.compute.E, truth.E, 0.01);
        EXPECT_NEAR(r.compute.N, truth.N, 0.01);
        EXPECT_NEAR(r.compute.Z, truth.depth, 0.01);
    }

    // The SPS files read back at their own resolution.
    for (const bool centimetres : {false, true}) {
        SCOPED_TRACE(centimetres ? "centimetres" : "metres");
        SpsOutputSettings settings;
        // The centimetre pass writes to its own folder, so the two passes never overwrite each
        // other's file.
        settings.outputFolder = parms.Output_Folder + (centimetres ? "-cm" : "");
        settings.outputMode = SpsOutputSolvedReceivers;
        settings.interpolation = SpsInterpolateUnsolved;
        settings.instrumentCodes = {"HG"};
        settings.centimetres = centimetres;
        settings.usedReceiverFiles = parms.Rx_Files;
        settings.receiverFolder = parms.Rx_Folder;
        const SpsOutputResult result = OutputSpsReceiverFiles(
            settings, lists.Transponders, lists.Preplot, lists.TransponderLines);
        ASSERT_EQ(result.files.size(), 1u);
        std::vector<receiver_struct> back;
        ASSERT_TRUE(ReadSpsReceiverFile(result.files[0], back, SpsRevision2, 2, 10, 0));
        ASSERT_EQ(back.size(), stored.size());
        // Allowed error is half of 0.1 m or of 0.01 m. The 1e-9 added in each check keeps a value
        // rounded by exactly half a step from failing on floating-point error.
        const double resolution = centimetres ? 0.005 : 0.05;
        for (std::size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(back[i].num);
            EXPECT_EQ(back[i].num, stored[i].num);
            EXPECT_NEAR(back[i].compute.E0, stored[i].compute.E, resolution + 1e-9);
            EXPECT_NEAR(back[i].compute.N0, stored[i].compute.N, resolution + 1e-9);
            // Depth comes back in the SPS water-depth attribute and is compared with the stored Z.
            EXPECT_NEAR(back[i].sps_attributes.water_depth, stored[i].compute.Z,
                        resolution + 1e-9);
        }
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

}  // namespace
