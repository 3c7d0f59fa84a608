// Entries of an input folder that are not plain files: a named pipe, a socket, a link to a
// pipe, a folder named like an input file. A pipe opened to be read holds its reader until
// something writes to it, so none of them is ever opened: the file pages do not list them,
// and one named as a used file is refused, with its name, before anything is read, by
// Start in the window and by the runner.
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Surveypages.h"
#include "Surveyrun.h"
#include "Windowcontrols.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

namespace fs = std::filesystem;
using namespace SurveyGen;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// A socket file stays on disk after its descriptor is closed.
void MakeSocket(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    ASSERT_LT(text.size(), sizeof address.sun_path);
    text.copy(address.sun_path, text.size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << text;
    ::close(fd);
}

struct EntryKind {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* why;  // how the refusal names it
};

const std::vector<EntryKind>& EntryKinds()
{
    static const std::vector<EntryKind> kinds{
        {"NamedPipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, " is not a plain file"},
        {"Socket", MakeSocket, " is not a plain file"},
        {"LinkToAPipe",
         [](const fs::path& p) {
             ASSERT_EQ(::mkfifo((p.string() + ".pipe").c_str(), 0644), 0);
             fs::create_symlink(p.filename().string() + ".pipe", p);
         },
         " is not a plain file"},
        {"Folder", [](const fs::path& p) { fs::create_directories(p); }, " is a folder"},
    };
    return kinds;
}

struct PageCase {
    const char* name;
    const char* folderField;
    const char* folderList;
    const char* kind;  // how the refusal names the file
    std::function<fs::path(const written_survey_struct&)> usedFile;
};

const std::vector<PageCase>& PageCases()
{
    static const std::vector<PageCase> pages{
        {"SourcePage", "SFolder", "SSrcList", "Source file ", [](const auto& w) { return w.sourceFile; }},
        {"ReceiverPage", "RFolder", "RSrcList", "Receiver file ", [](const auto& w) { return w.receiverFile; }},
        {"DataPage", "XFolder", "XSrcList", "Data file ", [](const auto& w) { return w.dataFiles.front(); }},
    };
    return pages;
}

using NotPlainCase = std::tuple<std::size_t, std::size_t>;  // entry kind, page

class NotPlainFiles : public ::testing::TestWithParam<NotPlainCase> {
protected:
    const EntryKind& Kind() const { return EntryKinds()[std::get<0>(GetParam())]; }
    const PageCase& Page() const { return PageCases()[std::get<1>(GetParam())]; }

    // A small survey whose page's used file is replaced by the entry.
    written_survey_struct SurveyWithTheEntry(const fs::path& folder)
    {
        const Survey survey(TestSupport::SmallSurveySpec());
        written_survey_struct written = WriteSurveyProject(survey, folder);
        const fs::path used = Page().usedFile(written);
        fs::remove(used);
        Kind().make(used);
        return written;
    }

    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
};

TEST_P(NotPlainFiles, TheFolderListLeavesItOut)
{
    WriteFile(dir / "a.txt", "plain\r\n");
    Kind().make(dir / "b.txt");
    TFBMain window;
    Child<QLineEdit>(window, Page().folderField)->setText(QString::fromStdString(dir.Path().string()));
    EXPECT_EQ(FileListItems::Names(*Child<QTreeWidget>(window, Page().folderList)), std::vector<std::string>{"a.txt"});
}

TEST_P(NotPlainFiles, StartRefusesItNamingItBeforeReadingAnything)
{
    const written_survey_struct written = SurveyWithTheEntry(dir.Path());
    const fs::path used = Page().usedFile(written);
    tessor_parms_struct parms;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(written.projectFile.string(), version, parms));
    parms.Project_Name = written.projectFile.stem().string();
    TFBMain window;
    TestSupport::PutIntoPages(window, parms);
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    EXPECT_EQ(window.computeThread, nullptr);
    EXPECT_TRUE(window.receivers.empty());
    const std::string expected = Page().kind + used.string() + Kind().why;
    bool named = false;
    for (const std::string& text : messages.Texts())
        named = named || text.find(expected) != std::string::npos;
    EXPECT_TRUE(named) << "no box names " << expected;
    window.modified = false;
}

TEST_P(NotPlainFiles, TheRunnerRefusesItNamingIt)
{
    const written_survey_struct written = SurveyWithTheEntry(dir.Path());
    run_options_struct options;
    options.workFolder = dir / "run";
    const run_report_struct report = RunProject(written.projectFile, options);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.error,
              "The run did not start: " + std::string(Page().kind) + Page().usedFile(written).string() + Kind().why);
}

INSTANTIATE_TEST_SUITE_P(InputFolders, NotPlainFiles,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 4), ::testing::Range<std::size_t>(0, 3)),
                         [](const auto& info) {
                             return std::string(EntryKinds()[std::get<0>(info.param)].name) + "On" +
                                    PageCases()[std::get<1>(info.param)].name;
                         });

}  // namespace
