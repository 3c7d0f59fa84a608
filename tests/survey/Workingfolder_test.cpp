// A project whose folders are relative ("./Data", as tessor_surveygen --out . writes them)
// is run from its own survey's files wherever the run starts, even where another survey
// names its files alike.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/utils/Pathutils.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;
using TestSupport::TempDir;

// The survey written as the README writes the sample: from its folder, folders relative.
fs::path WriteRelativeSurvey(const Survey& survey, const fs::path& folder)
{
    const Utils::ScopedCurrentFolder inFolder(folder.string());
    EXPECT_TRUE(inFolder.Entered());
    return folder / WriteSurveyProject(survey, ".").projectFile.lexically_normal();
}

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

TEST(WorkingFolder, TheRunnerReadsTheProjectsOwnFilesWhereverItStarts)
{
    // Two surveys of the same name over the same lines: their files are named alike.
    survey_spec_struct spec;
    spec.name = "Big";
    spec.receiverLines = 1;
    spec.receiversPerLine = 4;
    spec.observationsPerReceiver = 30;
    const Survey own(spec);
    spec.receiversPerLine = 6;
    spec.originE += 2000.0;
    const Survey other(spec);
    TempDir ownFolder, otherFolder, emptyFolder;
    const fs::path project = WriteRelativeSurvey(own, ownFolder.Path());
    WriteRelativeSurvey(other, otherFolder.Path());
    ASSERT_EQ(TestSupport::ReadFile(otherFolder / "Project" / "Big.fbp"), TestSupport::ReadFile(project));

    struct Case {
        const char* name;
        fs::path start;
        fs::path argument;
    };
    const Case cases[] = {
        {"started in another survey's folder", otherFolder.Path(), project},
        {"started in an empty folder", emptyFolder.Path(), project},
        {"started in its own folder, the README's way", ownFolder.Path(), "Project/Big.fbp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> before = Listing(c.start);
        run_report_struct report;
        {
            const Utils::ScopedCurrentFolder started(c.start.string());
            ASSERT_TRUE(started.Entered());
            report = RunProject(c.argument, run_options_struct());
        }
        ASSERT_TRUE(report.ok) << report.error;
        ASSERT_EQ(report.receivers, own.ReceiverCount());
        EXPECT_EQ(report.solved, own.ReceiverCount());
        std::vector<receiver_struct> stored;
        ASSERT_TRUE(ReadRunReceivers(report.parms, stored));
        ASSERT_EQ(stored.size(), own.Truth().size());
        for (const receiver_struct& r : stored) {
            SCOPED_TRACE(r.num);
            const auto truth = std::find_if(own.Truth().begin(), own.Truth().end(), [&r](const auto& t) {
                return t.line == r.linenum && t.point == r.num;
            });
            ASSERT_NE(truth, own.Truth().end());
            EXPECT_NEAR(r.compute.E, truth->E, 0.05);
            EXPECT_NEAR(r.compute.N, truth->N, 0.05);
        }
        // The run's database and output are beside the project, never in the start folder.
        EXPECT_TRUE(fs::exists(ownFolder / "Project" / "Run" / "Big" / "Database" / "Big.db"));
        if (c.start != ownFolder.Path()) {
            EXPECT_EQ(Listing(c.start), before);
        }
    }
}

}  // namespace
