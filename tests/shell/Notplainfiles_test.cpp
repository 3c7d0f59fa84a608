// Entries of an input folder that are not plain files: a named pipe, a socket, a link to a
// pipe, a folder named like an input file. A pipe opened to be read holds its reader until
// something writes to it, so none of them is ever opened: the file pages do not list them,
// and one named as a used file is refused, with its name, before anything is read, by
// Start in the window and by the runner. Every other reader of the program (the text
// window's Open, the project and parameter files, Save As's look at what it replaces, the
// project database, the plot attribute and palette files) refuses a pipe at once as well.
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Surveypages.h"
#include "runner/Runproject.h"
#include "Windowcontrols.h"
#include "database/Databaseinuse.h"
#include "database/Dbmanager.h"
#include "framework/app/Inisettings.h"
#include "framework/gui/Logviewform.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutput.h"
#include "plot/Palettefile.h"
#include "plot/Plotattributesmanager.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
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
    TestSupport::PutIntoPages(window, parms, written.projectFile.string());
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

// --- Every other reader -----------------------------------------------------------------

// Lets go of a reader that waits on the pipe: once the reader has taken too long, the
// pipe's other end is opened and closed again and again, so that a reader waiting in
// open() or read() goes on (and finds the pipe empty) and its case fails instead of
// holding the suite.
class PipeWatch {
public:
    explicit PipeWatch(fs::path pipe) : pipe_(std::move(pipe)), thread_([this] { Watch(); }) {}
    ~PipeWatch() { Stop(); }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // Ends the watch: true when the reader had to be let go.
    bool Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return letGo_;
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return stopped_; }))
            return;
        letGo_ = true;
        while (!stopped_) {
            lock.unlock();
            const int fd = ::open(pipe_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopped_; });
        }
    }

    fs::path pipe_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool letGo_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    return all;
}

// A project command of a new main window whose file dialog is answered with the pipe: the
// window stays without a project. The boxes it showed.
std::string ProjectCommand(const fs::path& pipe, const fs::path& folder, const char* dialog,
                           const std::function<void(TFBMain&)>& command)
{
    TestSupport::ScopedRecordingMessageService boxes;
    TestSupport::ScriptedModalRunner runner;
    TFBMain window;
    window.workingFolder = folder.string();
    window.mainParms.Db_Folder = (folder / "Database").string();
    runner.Expect(dialog, {TestSupport::ChooseFile(pipe.string())});
    command(window);
    EXPECT_TRUE(TestSupport::WaitIdle(window));
    EXPECT_TRUE(window.projectPath.empty());
    window.modified = false;
    return Joined(boxes.Texts());
}

struct PipeReader {
    const char* name;
    const char* fileName;  // the pipe stands where this file is expected
    // Reads the pipe in the file's place in folder; answers what the person (or, for a
    // reader of the core, its caller) was told.
    std::function<std::string(const fs::path& pipe, const fs::path& folder)> read;
    bool namesIt;     // the answer names the pipe; otherwise the caller names it
    const char* why;  // in the answer; empty when nothing is to be said
};

const std::vector<PipeReader>& PipeReaders()
{
    static const std::vector<PipeReader> readers{
        {"TheLogViewsOpen", "notes.txt",
         [](const fs::path& pipe, const fs::path&) {
             TestSupport::ScopedRecordingMessageService boxes;
             TestSupport::ScriptedModalRunner runner;
             TLogView view(nullptr);
             view.setAttribute(Qt::WA_DeleteOnClose, false);
             view.AddLine("kept");
             runner.Expect("OpenDialog", {TestSupport::ChooseFile(pipe.string())});
             view.PopupMenuOpenClick();
             EXPECT_EQ(view.MainLog->toPlainText(), "kept");
             return Joined(boxes.Texts());
         },
         true, "not a plain file"},
        {"OpenProject", "Pipe.fbp",
         [](const fs::path& pipe, const fs::path& folder) {
             return ProjectCommand(pipe, folder, "OpenDialog",
                                   [](TFBMain& window) { window.Project().MainMenuFileOpenProjectClick(); });
         },
         true, "not a plain file"},
        {"SaveProjectAsOverIt", "Copy.fbp",
         [](const fs::path& pipe, const fs::path& folder) {
             const std::string said = ProjectCommand(pipe, folder, "SaveDialog", [](TFBMain& window) {
                 EXPECT_FALSE(window.Project().MainMenuFileSaveProjectAsClick());
             });
             EXPECT_FALSE(fs::exists(ProjectRules::RmdPathOf(pipe.string())));
             return said;
         },
         true, "not a plain file"},
        {"TheProjectFile", "Pipe.fbp",
         [](const fs::path& pipe, const fs::path&) {
             double version = 0.0;
             tessor_parms_struct parms;
             EXPECT_FALSE(LoadProjectFile(pipe.string(), version, parms));
             const App::IniSettings ini(pipe.string(), true);
             EXPECT_FALSE(ini.IsValid());
             return ini.LastError();
         },
         false, "not a plain file"},
        {"TheRunnersProjectFile", "Pipe.fbp",
         [](const fs::path& pipe, const fs::path& folder) {
             run_options_struct options;
             options.workFolder = folder / "run";
             const run_report_struct report = RunProject(pipe, options);
             EXPECT_FALSE(report.ok);
             EXPECT_FALSE(fs::exists(folder / "run"));
             return report.error;
         },
         true, "not a plain file"},
        {"TheRunnersRmdFile", "Pipe.rmd",
         [](const fs::path& pipe, const fs::path& folder) {
             tessor_parms_struct parms;
             EXPECT_TRUE(SaveProjectFile((folder / "Pipe.fbp").string(), 6.10, parms));
             run_options_struct options;
             options.workFolder = folder / "run";
             const run_report_struct report = RunProject(folder / "Pipe.fbp", options);
             EXPECT_FALSE(report.ok);
             EXPECT_FALSE(fs::exists(folder / "run"));
             return report.error;
         },
         true, "not a plain file"},
        {"TheDatabaseReplaced", "Survey.db",
         [](const fs::path& pipe, const fs::path& folder) {
             TestSupport::WriteFile(folder / "new.db", "");
             std::vector<std::string> errors;
             EXPECT_FALSE(DBManager::ReplaceDatabaseFile((folder / "new.db").string(), pipe.string(), errors));
             return Joined(errors);
         },
         true, "not a plain file"},
        {"TheProjectDatabase", "Survey.db",
         [](const fs::path&, const fs::path& folder) {
             tessor_parms_struct parms;
             parms.Db_Folder = folder.string();
             parms.Project_Name = "Survey";
             const DBManager db(parms);
             EXPECT_FALSE(db.IsOpen());
             return Joined(db.Errors);
         },
         true, "not a plain file"},
        {"TheDatabaseLockHolder", "Survey.db",
         [](const fs::path& pipe, const fs::path&) {
             EXPECT_EQ(FindDatabaseLockHolder(pipe.string()).pid, 0);
             return std::string();
         },
         false, ""},
        // Nothing is said of the plot attribute file: its plots keep their starting scales.
        {"ThePlotAttributeFile", "Plots.atr",
         [](const fs::path& pipe, const fs::path&) {
             TestSupport::ScopedRecordingMessageService boxes;
             MultiplotData data;
             data.PlotNames = {"R1 Easting"};
             data.Plots.resize(1);
             data.Overlays.resize(1);
             EXPECT_FALSE(PlotAttributesManager(&data).Load(pipe.string(), 1, 1));
             return Joined(boxes.Texts());
         },
         false, ""},
        {"ThePaletteFile", "colours.pal",
         [](const fs::path& pipe, const fs::path&) {
             TestSupport::ScopedRecordingMessageService boxes;
             MultiplotColourTable colours{};
             EXPECT_FALSE(ReadPaletteFile(pipe.string(), colours));
             return Joined(boxes.Texts());
         },
         true, "not a plain file"},
        {"TheReceiverFileHeaders", "R.sps",
         [](const fs::path& pipe, const fs::path& folder) {
             EXPECT_EQ(AssembleSpsHeaderList(1, {pipe.filename().string()}, folder),
                       std::vector<std::string>{SpsH00Revision1});
             return std::string();
         },
         false, ""},
    };
    return readers;
}

class NotPlainReaders : public ::testing::TestWithParam<std::size_t> {
protected:
    const PipeReader& Reader() const { return PipeReaders()[GetParam()]; }
    TempDir dir;
};

// Refused at once, by name where the reader tells the person, and left as it is.
TEST_P(NotPlainReaders, APipeIsRefusedAtOnce)
{
    const fs::path pipe = dir / Reader().fileName;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::string said;
    bool waited = false;
    {
        PipeWatch watch(pipe);
        said = Reader().read(pipe, dir.Path());
        waited = watch.Stop();
    }
    EXPECT_FALSE(waited) << "the reader waited on the pipe";
    if (Reader().namesIt) {
        EXPECT_NE(said.find(pipe.string()), std::string::npos) << said;
    }
    if (*Reader().why == '\0') {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_NE(said.find(Reader().why), std::string::npos) << said;
    }
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
}

INSTANTIATE_TEST_SUITE_P(EveryReader, NotPlainReaders, ::testing::Range<std::size_t>(0, PipeReaders().size()),
                         [](const auto& info) { return std::string(PipeReaders()[info.param].name); });

}  // namespace
