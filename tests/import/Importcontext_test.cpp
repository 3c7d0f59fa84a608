#include "import/Importcontext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/utils/Pathutils.h"
#include "import/Importtestsupport.h"
#include "import/Inputfiles.h"
#include "import/Receiverimport.h"
#include "import/Sourceimport.h"
#include "model/Settings.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

TEST(PagesOf, TheFilePagesFromTheProjectParameters)
{
    tessor_parms_struct p;
    p.Src_Folder = "/s";
    p.Src_Files = {"a.s", "b.s"};
    p.P1_Source = true;
    p.Sline_Parse = true;
    p.Sline_Col = 3;
    p.Sline_Len = 4;
    p.Rx_Folder = "/r";
    p.Rx_Files = {"a.r"};
    p.Rline_Col = 5;
    p.Rline_Len = 6;
    p.Fb_Folder = "/x";
    p.Fb_Files = {"1.txt", "2.txt", "3.txt"};
    p.Fb_Indexes = {0, 4};  // the third file has no format
    p.Transponder_Matching = 1;

    struct Matching {
        std::int32_t stored;
        bool time;
        bool id;
    };
    for (const Matching m : {Matching{0, true, false}, Matching{1, false, true}, Matching{2, true, true}}) {
        p.Source_Matching = m.stored;
        const import_pages_struct pages = PagesOf(p);
        EXPECT_EQ(pages.SourceMatchingTime, m.time) << m.stored;
        EXPECT_EQ(pages.SourceMatchingID, m.id) << m.stored;
        EXPECT_EQ(pages.SFolder, "/s");
        EXPECT_EQ(pages.SDstList, p.Src_Files);
        EXPECT_FALSE(pages.SFormatSPS);
        EXPECT_TRUE(pages.SLineParse);
        EXPECT_EQ(pages.SLineCol, 3);
        EXPECT_EQ(pages.SLineLen, 4);
        EXPECT_EQ(pages.RFolder, "/r");
        EXPECT_EQ(pages.RDstList, p.Rx_Files);
        EXPECT_FALSE(pages.RLineParse);
        EXPECT_EQ(pages.RLineCol, 5);
        EXPECT_EQ(pages.RLineLen, 6);
        EXPECT_EQ(pages.XFolder, "/x");
        ASSERT_EQ(pages.XDstList.size(), 3u);
        EXPECT_EQ(pages.XDstList[0].name, "1.txt");
        EXPECT_EQ(pages.XDstList[0].format, 1);
        EXPECT_EQ(pages.XDstList[1].format, 5);
        EXPECT_EQ(pages.XDstList[2].format, 0);
        EXPECT_EQ(pages.TransponderMatchingOption, 1);
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;
using ImportTest::FakeHost;
using ImportTest::Lines;
using TestSupport::WriteFile;

// A revision 2.1 record without the marks the detection sees (a letter in column 25).
ImportTest::Record Unmarked(ImportTest::Record r) { return r.At(25, "  "); }

// Two surveys laid out alike, each naming its files from its own working folder
// ("./Receivers/Survey.R01"), none with a header and none of a shape that tells its
// revision: only a person can tell it. A's files are of revision 1.0, B's of 2.1.
class TwoSurveys : public ::testing::Test {
public:
    TwoSurveys()
    {
        using namespace ImportTest;
        for (const char* survey : {"A", "B"}) {
            fs::create_directories(dir / survey / "Project");
            fs::create_directories(dir / survey / "Receivers");
            fs::create_directories(dir / survey / "Sources");
            WriteFile(dir / survey / "Project" / "Survey.fbp", "");
        }
        WriteFile(dir / "A" / "Receivers" / "Survey.R01",
                  Lines({SpsReceiver10("1001", "5", '1'), SpsReceiver10("1001", "6", '1')}));
        WriteFile(dir / "A" / "Sources" / "Survey.S01",
                  Lines({SpsSource10("2002", "20", '1', "100", "020000"), SpsSource10("2002", "21", '1', "100", "020010")}));
        WriteFile(dir / "B" / "Receivers" / "Survey.R01",
                  Lines({SpsReceiver21("1002", "7", '1', ""), SpsReceiver21("1002", "8", '1', "")}));
        WriteFile(dir / "B" / "Sources" / "Survey.S01",
                  Lines({Unmarked(SpsSource21("3003", "30", '1', "100", "030000")),
                         Unmarked(SpsSource21("3003", "31", '1', "100", "030010"))}));
    }

    // The file as the person was asked about it and as it is remembered: its full path.
    std::string FullPath(const char* survey, const char* file) const
    {
        return Utils::CanonicalPath((dir / survey / file).string());
    }
    std::string WorkingFolder(const char* survey) const { return (dir / survey).string(); }

    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
};

struct remembered_case_struct {
    const char* name;
    const char* survey;  // whose file is settled
    std::function<SpsRevisionMap(const TwoSurveys&)> remembered;
    bool asked;                  // the person is asked again
    std::int32_t revision;       // what the file is read as
};

// A revision is remembered for one file, by its full path: another survey's file of the
// same name is asked about, and so is a file an earlier version remembered under the path
// as the project names it. A full path that reaches the same file another way counts.
TEST_F(TwoSurveys, ARevisionIsTakenOnlyForTheFileItWasChosenFor)
{
    const char* r01 = "Receivers/Survey.R01";
    const remembered_case_struct cases[] = {
        {"NothingRemembered", "A", [](const TwoSurveys&) { return SpsRevisionMap{}; }, true, 1},
        {"ItsOwn", "A", [&](const TwoSurveys& t) { return SpsRevisionMap{{t.FullPath("A", r01), 2}}; }, false, 2},
        {"AnotherSurveysFileOfTheSameName", "B",
         [&](const TwoSurveys& t) { return SpsRevisionMap{{t.FullPath("A", r01), 2}}; }, true, 1},
        {"NotTheOtherWayEither", "A", [&](const TwoSurveys& t) { return SpsRevisionMap{{t.FullPath("B", r01), 2}}; },
         true, 1},
        {"AnEarlierVersionsRelativeEntry", "A",
         [](const TwoSurveys&) { return SpsRevisionMap{{"./Receivers/Survey.R01", 2}, {"Receivers/Survey.R01", 2}}; },
         true, 1},
        {"ItsOwnByAPathNotNormalised", "A",
         [](const TwoSurveys& t) {
             return SpsRevisionMap{{(t.dir / "A" / "Receivers" / ".." / "Receivers" / "Survey.R01").string(), 2}};
         },
         false, 2},
        {"ItsOwnThroughALinkedFolder", "A",
         [](const TwoSurveys& t) {
             fs::create_directory_symlink(t.dir / "A", t.dir / "linked");
             return SpsRevisionMap{{(t.dir / "linked" / "Receivers" / "Survey.R01").string(), 2}};
         },
         false, 2},
    };
    for (const remembered_case_struct& c : cases) {
        SCOPED_TRACE(c.name);
        SpsRevisionMap remembered = c.remembered(*this);
        FakeHost host;
        host.revisionAnswer = 1;
        file_attributes_struct file;
        file.path = "./Receivers/Survey.R01";
        file.file_format = -1;
        // The current folder is the other survey's: the project's working folder decides.
        const Utils::ScopedCurrentFolder elsewhere(WorkingFolder(std::string(c.survey) == "A" ? "B" : "A"));
        EXPECT_EQ(SettleSpsRevision(file, remembered, host, WorkingFolder(c.survey)), c.revision);
        EXPECT_EQ(file.file_format, c.revision);
        if (c.asked) {
            EXPECT_EQ(host.asked, std::vector<std::string>{FullPath(c.survey, r01)});
            EXPECT_EQ(remembered.at(FullPath(c.survey, r01)), 1);
        } else {
            EXPECT_TRUE(host.asked.empty());
        }
        std::error_code ec;
        fs::remove(dir / "linked", ec);
    }
}

// With no project open, a relative folder is taken from the current folder.
TEST_F(TwoSurveys, WithNoProjectOpenTheCurrentFolderDecides)
{
    const Utils::ScopedCurrentFolder inB(WorkingFolder("B"));
    SpsRevisionMap remembered{{FullPath("A", "Receivers/Survey.R01"), 2}};
    FakeHost host;
    host.revisionAnswer = 1;
    file_attributes_struct file;
    file.path = "./Receivers/Survey.R01";
    EXPECT_EQ(SettleSpsRevision(file, remembered, host, ""), 1);
    EXPECT_EQ(host.asked, std::vector<std::string>{FullPath("B", "Receivers/Survey.R01")});
}

// The imports as the window runs them, the window in each project's working folder and
// the person answering through the revision question: each survey's file is asked about
// once, and the answer for one is never taken for the other; the settings file remembers
// each by its full path. Source and receiver files alike.
class TwoSurveysImported : public TwoSurveys, public ::testing::WithParamInterface<bool> {
protected:
    struct survey_struct {
        tessor_parms_struct parms;
        ImportState state;
        FakeHost host;
        std::unique_ptr<ImportContext> context;
    };

    void SetUpSurvey(survey_struct& s, const char* name)
    {
        s.parms.Db_Folder = (dir / name / "Database").string();
        s.parms.Project_Name = "Survey";
        s.context = std::make_unique<ImportContext>(s.parms, s.state, s.host);
        s.context->ProjectPath = (dir / name / "Project" / "Survey.fbp").string();
        s.context->Settings = &settings;
        s.context->Pages.SFolder = "./Sources";
        s.context->Pages.SDstList = {"Survey.S01"};
        s.context->Pages.RFolder = "./Receivers";
        s.context->Pages.RDstList = {"Survey.R01"};
    }

    // One read of the survey's source or receiver file, forced, from its working folder.
    bool Import(survey_struct& s, const char* name, std::int32_t answer)
    {
        const Utils::ScopedCurrentFolder inProject(WorkingFolder(name));
        s.host.revisionAnswer = answer;
        s.host.asked.clear();
        InputFilesChanged(*s.context);
        EXPECT_TRUE(SyncInputFiles(*s.context));
        std::vector<std::string> warnings;
        return GetParam() ? ReadReceiverFiles(*s.context, false, true, warnings)
                          : ReadSourceFiles(*s.context, false, true, warnings);
    }

    const char* File() const { return GetParam() ? "Receivers/Survey.R01" : "Sources/Survey.S01"; }

    App::Settings settings{(dir / "tessor.ini").string()};
};

TEST_P(TwoSurveysImported, EachSurveysFileIsAskedAboutOnceAndKeepsItsOwnAnswer)
{
    survey_struct a, b;
    SetUpSurvey(a, "A");
    SetUpSurvey(b, "B");
    ASSERT_TRUE(Import(a, "A", 1));
    EXPECT_EQ(a.host.asked, std::vector<std::string>{FullPath("A", File())});
    // Another survey's file of the same relative name: asked, not taken as A's.
    ASSERT_TRUE(Import(b, "B", 2));
    EXPECT_EQ(b.host.asked, std::vector<std::string>{FullPath("B", File())});
    EXPECT_EQ(settings.GetFormatList(), (App::FormatList{{FullPath("A", File()), 1}, {FullPath("B", File()), 2}}));
    // Each read again as chosen for it, without a question (the person would now answer wrong).
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(Import(b, "B", 1));
        EXPECT_TRUE(b.host.asked.empty());
        ASSERT_TRUE(Import(a, "A", 2));
        EXPECT_TRUE(a.host.asked.empty());
    }
    EXPECT_EQ(settings.GetFormatList(), (App::FormatList{{FullPath("A", File()), 1}, {FullPath("B", File()), 2}}));
    if (GetParam()) {
        ASSERT_EQ(a.state.Preplot.size(), 2u);
        EXPECT_EQ(a.state.Preplot[0].num, 5.0);
        ASSERT_EQ(b.state.Preplot.size(), 2u);
        EXPECT_EQ(b.state.Preplot[0].num, 7.0);
        EXPECT_EQ(b.state.CurrentSpsRevision, 2);
    } else {
        ASSERT_EQ(a.state.Sources.size(), 2u);
        EXPECT_EQ(a.state.Sources[0].num, 20.0);
        ASSERT_EQ(b.state.Sources.size(), 2u);
        EXPECT_EQ(b.state.Sources[0].num, 30.0);
    }
}

// An entry an earlier version wrote under the path as the project names it is not taken:
// the window asks again, and remembers the answer by the full path beside it.
TEST_P(TwoSurveysImported, AnEarlierVersionsRelativeEntryIsAskedAboutAgain)
{
    settings.SetFormatList({{std::string("./") + File(), 2}});
    survey_struct a;
    SetUpSurvey(a, "A");
    ASSERT_TRUE(Import(a, "A", 1));
    EXPECT_EQ(a.host.asked, std::vector<std::string>{FullPath("A", File())});
    EXPECT_EQ(settings.GetFormatList().at(FullPath("A", File())), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, TwoSurveysImported, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ReceiverFile" : "SourceFile"; });

}  // namespace
