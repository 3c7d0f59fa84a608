/*
 * Tests the main window TFBMain as a whole. It checks that each named control exists with the
 * expected Qt class and sits on the expected page. It covers how StartUp chooses the working
 * folder, moves stray project files into a Project folder, and opens a project from an argument or
 * from the recent list. It also covers how closing asks to save and stores the recent list, how
 * the status bar keeps its text while menus are hovered, and several page handlers. The
 * recent-file and help menu mediators are tested on bare QMenus, and window placement is checked
 * against the page tabs. Startup tests use StartedWindow for a private working folder and settings
 * file, and message boxes are recorded and answered from a script.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "Windowcontrols.h"
#include "Pumpuntil.h"
#include "Sessionwait.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Versioninfo.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"
#include "shell/Filepagespanel.h"
#include "shell/Mainformstartup.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// A project file as the program saves it, with what a file without keys would give.
void SaveBareProject(const std::filesystem::path& path)
{
    // Loading a project file that the test never writes fills parms with the values a file without
    // keys gives. Saving them yields a project file that startup can open.
    tessor_parms_struct parms;
    double version = 0.0;
    LoadProjectFile((path.parent_path() / "none.fbp").string(), version, parms);
    ASSERT_TRUE(SaveProjectFile(path.string(), 6.1, parms));
}

QStringList MenuCaptions(const QMenu* menu)
{
    QStringList captions;
    // Separators become "-", so a whole menu can be compared as one comma-joined string.
    for (QAction* action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

struct StartedWindow {
    TempDir work;
    // settingsFile is initialised from work, which is declared first and so is built first.
    // Swapping the two members would read a TempDir that has not been built yet.
    std::string settingsFile = (work / "tessor.ini").string();
    std::unique_ptr<TFBMain> window;
    void Start(const std::vector<std::string>& arguments = {})
    {
        // StartUp gets the test's folder as the start folder and its own settings file, so each
        // test reads and writes only its own settings.
        window = std::make_unique<TFBMain>();
        window->StartUp(arguments, work.Path().string(), settingsFile);
        TestSupport::WaitIdle(*window);
    }
    ~StartedWindow()
    {
        // The project move log window is held by a guarded pointer. If that window is still alive
        // at the end, it is deleted here so it does not outlive the test.
        if (window && window->projectMoveView)
            delete window->projectMoveView.data();
    }
};

}  // namespace

TEST(TFBMainWidgets, EveryNamedControlWithItsKind)
{
    TFBMain window;
    // Each pair is an object name and a class the object must inherit. inherits() also accepts
    // subclasses, so a control may be a derived type.
    const std::pair<const char*, const char*> controls[] = {
        {"StatusBar", "QStatusBar"},         {"PageControl", "QTabWidget"},
        {"SourcePage", "QWidget"},           {"ReceiverPage", "QWidget"},
        {"FBPage", "QWidget"},               {"OptionsPage", "QWidget"},
        {"MainMenu", "QMenuBar"},            {"MainMenuFileMenu", "QMenu"},
        {"MainMenuFileRecentProjects", "QMenu"}, {"MainMenuHelpMenu", "QMenu"},
        {"FileListPopupMenu", "QMenu"},      {"RxListPopupMenu", "QMenu"},
        {"ToolBar", "QToolBar"},             {"RMDControlPanel", "QWidget"},
        {"StartBtn", "QPushButton"},         {"PauseBtn", "QPushButton"},
        {"StepBtn", "QPushButton"},          {"PlotBtn", "QPushButton"},
        {"TimeSeriesBtn", "QPushButton"},    {"ReportBtn", "QPushButton"},
        {"OutputBtn", "QPushButton"},        {"Output2Btn", "QPushButton"},
        {"RMDBackBtn", "QPushButton"},       {"RMDForeBtn", "QPushButton"},
        {"RMDResumeBtn", "QPushButton"},     {"RMDBatch", "QCheckBox"},
        {"SFolder", "QLineEdit"},            {"RFolder", "QLineEdit"},
        {"XFolder", "QLineEdit"},            {"SSrcList", "QTreeWidget"},
        {"SDstList", "QTreeWidget"},         {"RSrcList", "QTreeWidget"},
        {"RDstList", "QTreeWidget"},         {"XSrcList", "QTreeWidget"},
        {"XDstList", "QTreeWidget"},         {"SIncludeBtn", "QPushButton"},
        {"XExAllBtn", "QPushButton"},        {"SRecord1", "QLineEdit"},
        {"RRecord1", "QLineEdit"},           {"SFormatSPS", "QRadioButton"},
        {"SFormatP1", "QRadioButton"},       {"SLineParse", "QCheckBox"},
        {"SLineCol", "QLineEdit"},           {"RLineLen", "QLineEdit"},
        {"P1ID0", "QLineEdit"},              {"P1ID3", "QLineEdit"},
        {"SourceMatchingTime", "QCheckBox"}, {"SourceMatchingID", "QCheckBox"},
        {"InputComponentList", "QListWidget"}, {"OutputComponentList", "QListWidget"},
        {"AddCodeBtn", "QPushButton"},       {"DefineCodeBtn", "QPushButton"},
        {"RemoveCodeBtn", "QPushButton"},    {"OutputFolder", "QLineEdit"},
        {"Suffix", "QLineEdit"},             {"IndexOverride", "QLineEdit"},
        {"UseTimeOfFirstShot", "QCheckBox"}, {"UseCMPrecision", "QCheckBox"},
        {"Interpolation", "QComboBox"},      {"InterpPolyOrder", "QLineEdit"},
        {"InterpModel", "QLineEdit"},        {"OutputReceivers", "QComboBox"},
        {"SPSFormat", "QComboBox"},          {"StartYear", "QLineEdit"},
        {"TransponderMatchingOption", "QComboBox"}, {"DBFolderCheckBox", "QCheckBox"},
        {"DBFolderPanel", "QWidget"},        {"DBFolder", "QLineEdit"},
        {"SPanel", "QWidget"},               {"RPanel", "QWidget"},
        {"DPanel", "QWidget"},               {"ComputeParmsBtn", "QPushButton"},
        {"GeneralBtn", "QPushButton"},       {"ComputeParmsPanel", "QWidget"},
        {"FBParmsPanel", "QWidget"},         {"AcousticParmsPanel", "QWidget"},
        {"ConstrainedParmsPanel", "QWidget"}, {"StatTestPanel", "QWidget"},
        {"RejPanel", "QWidget"},             {"RMDPanel", "QWidget"},
        {"GeneralPanel", "QWidget"},         {"MaxIterations", "QLineEdit"},
        {"MaxIterationsUsed", "QLabel"},     {"ForceUV", "QCheckBox"},
        {"PolyOrder", "QLineEdit"},          {"SolveCO", "QCheckBox"},
        {"STNone", "QRadioButton"},          {"STWeight", "QRadioButton"},
        {"ConfidenceList", "QComboBox"},     {"PowerList", "QComboBox"},
        {"CriticalValUsed", "QLabel"},       {"MinDoF", "QLineEdit"},
        {"RMDEnable", "QCheckBox"},          {"RMDWinLen", "QLineEdit"},
        {"RxInt", "QLineEdit"},              {"SuppressErrorMessages", "QCheckBox"},
        {"Line", "QLabel"},                  {"ExtrelOb", "QLabel"},
        {"CoeffList", "QPlainTextEdit"},     {"TransponderList", "QTableView"},
        {"OpenDialog", "QFileDialog"},       {"SaveDialog", "QFileDialog"},
        {"SelectFolderDialog", "QFileDialog"}};
    for (const auto& [name, kind] : controls) {
        QObject* control = window.findChild<QObject*>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->inherits(kind)) << name << " is " << control->metaObject()->className();
    }
    // Before StartUp, the startup timer has a 1 ms interval but is not running; the startup tests
    // see it active once StartUp has run.
    EXPECT_EQ(window.findChild<QTimer*>("StartupTimer")->interval(), 1);
    EXPECT_FALSE(Child<QTimer>(window, "StartupTimer")->isActive());

    // Page tags of the file pages' controls.
    const std::pair<QObject*, int> tags[] = {{Child<QLineEdit>(window, "SFolder"), 0}, {Child<QTreeWidget>(window, "SSrcList"), 0}, {Child<QTreeWidget>(window, "SDstList"), 0},
                                             {Child<QLineEdit>(window, "RFolder"), 1}, {Child<QTreeWidget>(window, "RSrcList"), 1}, {Child<QTreeWidget>(window, "RDstList"), 1},
                                             {Child<QLineEdit>(window, "XFolder"), 2}, {Child<QTreeWidget>(window, "XSrcList"), 2}, {Child<QTreeWidget>(window, "XDstList"), 2}};
    for (const auto& [control, tag] : tags)
        EXPECT_EQ(control->property("Tag").toInt(), tag) << control->objectName().toStdString();
    // Column 3 of the right lists is the extra column: the index on the receiver page and the
    // format on the data page. The source list has only three columns.
    EXPECT_EQ(Child<QTreeWidget>(window, "RDstList")->headerItem()->text(3), "Index");
    EXPECT_EQ(Child<QTreeWidget>(window, "XDstList")->headerItem()->text(3), "Format");
    EXPECT_EQ(Child<QTreeWidget>(window, "SDstList")->columnCount(), 3);

    QStringList tabs;
    for (int i = 0; i < Child<QTabWidget>(window, "PageControl")->count(); ++i)
        tabs << Child<QTabWidget>(window, "PageControl")->tabText(i);
    EXPECT_EQ(tabs.join(","), "Source Files,Receiver Files,Data Files,Adjustment");
    EXPECT_EQ(MenuCaptions(Child<QMenu>(window, "MainMenuFileMenu")).join(","),
              "New Project,Open Project,Save Project,Save Project As,Recent Projects,-,Delete Project,-,Exit");
    EXPECT_EQ(MenuCaptions(Child<QMenu>(window, "MainMenuToolsMenu")).join(","),
              "Options,-,Save Project Defaults,Load Project Defaults,-,Save Adjustment Defaults,"
              "Load Adjustment Defaults,-,Debug Logging");
    EXPECT_EQ(MenuCaptions(Child<QMenu>(window, "FileListPopupMenu")).join(","), "Edit,Delete,Refresh (F5),Set Receiver Index");
    QStringList rx = MenuCaptions(Child<QMenu>(window, "RxListPopupMenu"));
    // The transponder popup has 25 entries, separators included. The first is Select and the last
    // is the correlation item with its Ctrl+X label.
    EXPECT_EQ(rx.size(), 25);
    EXPECT_EQ(rx.front(), "Select");
    EXPECT_EQ(rx.back(), "RMD-TLA Correlation\tCtrl+X");
    // The confidence list holds 7 levels. The test pins the sixth level, 99.5, and the fifth power
    // entry, 20.
    EXPECT_EQ(Child<QComboBox>(window, "ConfidenceList")->count(), 7);
    EXPECT_EQ(Child<QComboBox>(window, "ConfidenceList")->itemText(5), "99.5");
    EXPECT_EQ(Child<QComboBox>(window, "PowerList")->itemText(4), "20");
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), "Start");
    EXPECT_FALSE(Child<QPushButton>(window, "PauseBtn")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled());
    // This is the same light yellow that TheRmdPanelsAreDrawnYellow counts pixel by pixel.
    EXPECT_EQ(Child<QWidget>(window, "RMDPanel")->palette().color(QPalette::Window), QColor(255, 255, 185));
    // Without a project, the caption is the application caption for an empty name.
    EXPECT_EQ(window.windowTitle().toStdString(), Utils::GetApplicationCaption(""));
}

// Each setting sits on the page the manual sends the person to.
TEST(TFBMainWidgets, TheTransponderMenuShowsEveryCtrlKeyTheListAnswers)
{
    TFBMain window;
    // The Ctrl keys the transponder list answers and the menu item each runs.
    const std::pair<const char*, const char*> keys[] = {{"SelectAll1", "Ctrl+A"}, {"SetAllSolve", "Ctrl+C"},
                                                        {"Compute1", "Ctrl+S"},   {"RMDResults", "Ctrl+R"},
                                                        {"RunTLA", "Ctrl+T"},     {"RMDTLACorrelation", "Ctrl+X"}};
    // Qt shows the text after a tab in a menu item as its shortcut label, so each item's text must
    // end with a tab and its key.
    for (const auto& [item, key] : keys) {
        const auto* action = Child<QMenu>(window, "RxListPopupMenu")->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        EXPECT_TRUE(action->text().endsWith(QStringLiteral("\t") + key)) << item << ": " << action->text().toStdString();
    }
}

TEST(TFBMainWidgets, EachSettingOnItsPage)
{
    TFBMain window;
    const std::pair<const char*, const char*> places[] = {
        {"SFormatP1", "SourcePage"},          {"SLineParse", "SourcePage"},
        {"P1ID0", "SourcePage"},              {"RLineParse", "ReceiverPage"},
        {"OutputFolder", "ReceiverPage"},     {"OutputComponentList", "ReceiverPage"},
        {"SourceMatchingTime", "FBPage"},     {"SourceMatchingID", "FBPage"},
        {"TransponderMatchingOption", "FBPage"}, {"StartYear", "FBPage"},
        {"DBFolderCheckBox", "FBPage"},       {"RMDEnable", "OptionsPage"},
    };
    // isAncestorOf holds at any depth, so a control may sit inside nested panels of its page.
    for (const auto& [control, page] : places) {
        const QWidget* on = Child<QWidget>(window, control);
        const QWidget* expected = Child<QWidget>(window, page);
        EXPECT_TRUE(expected->isAncestorOf(on)) << control << " is not on " << page;
    }
}

// The share of a grabbed widget's pixels in one colour.
double ShareOfColour(QWidget* widget, const QColor& colour)
{
    // grab renders the widget as it is drawn now, children included.
    const QImage image = widget->grab().toImage();
    int hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            hits += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    // A null image has no pixels; returning 0 there avoids dividing zero by zero.
    return image.isNull() ? 0.0 : static_cast<double>(hits) / (image.width() * image.height());
}

// Both RMD panels are drawn light yellow, the tool bar's among the grey buttons too, so the
// person sees at a glance that the window works on the RMD set.
TEST(TFBMainWidgets, TheRmdPanelsAreDrawnYellow)
{
    TFBMain window;
    window.show();
    // The options page is made current and RMD is enabled; after the click, both panels must be
    // visible.
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    Child<QCheckBox>(window, "RMDEnable")->click();
    QApplication::processEvents();
    const QColor yellow(255, 255, 185);
    for (const char* panel : {"RMDControlPanel", "RMDPanel"}) {
        QWidget* widget = Child<QWidget>(window, panel);
        ASSERT_TRUE(widget->isVisible()) << panel;
        // More than 30% of each panel's pixels must be exactly this yellow; buttons and labels
        // cover the rest.
        EXPECT_GT(ShareOfColour(widget, yellow), 0.3) << panel;
    }
}

TEST(TFBMainStartUp, EmptyFolderMovesAndChoices)
{
    ScopedRecordingMessageService messages;
    {
        StartedWindow s;
        s.Start();
        // Even with nothing to move, the Project folder is created, and no move log window is
        // opened.
        EXPECT_TRUE(fs::is_directory(s.work / "Project"));
        EXPECT_TRUE(s.window->projectMoveView.isNull());
        EXPECT_TRUE(s.window->projectPath.empty());
        EXPECT_TRUE(s.window->isVisible());
        EXPECT_TRUE(Child<QTimer>(*s.window, "StartupTimer")->isActive());
        // Even without a project, the parameters hold a default data format.
        EXPECT_FALSE(s.window->mainParms.Fb_Formats.empty());  // the default format
        EXPECT_FALSE(Child<QMenu>(*s.window, "MainMenuFileRecentProjects")->isEnabled());
        // In the defaults, the Network window's stored top is 0, while the Pick window's top is
        // above 0.
        EXPECT_EQ(s.window->mainParms.Network_Wp.Top, 0);
        EXPECT_GT(s.window->mainParms.Pick_Wp.Top, 0);
        QStringList help = MenuCaptions(Child<QMenu>(*s.window, "MainMenuHelpMenu"));
        // Without extra flags, the help menu has no CRS Manual or Online Services entry.
        EXPECT_EQ(help.join(","), "Manual,Multiplot Manual,Release Notes,-,Check For Updates,About");
        // Screenshots of three pages are taken at a fixed window size: files, adjustment and
        // receivers.
        s.window->resize(1100, 700);
        EXPECT_TRUE(SaveScreenshot(*s.window, "main_window.png"));
        Child<QTabWidget>(*s.window, "PageControl")->setCurrentIndex(3);
        EXPECT_TRUE(SaveScreenshot(*s.window, "main_window_adjustment.png"));
        Child<QTabWidget>(*s.window, "PageControl")->setCurrentIndex(1);
        EXPECT_TRUE(SaveScreenshot(*s.window, "main_window_receivers.png"));
    }
    {
        StartedWindow s;
        WriteFile(s.work / "a.fbp", "A");
        WriteFile(s.work / "a.rsf", "R");
        WriteFile(s.work / "a.rmd", "M");
        WriteFile(s.work / "b.fbp", "B");
        WriteFile(s.work / "c.fbp", "new");
        fs::create_directories(s.work / "Project");
        WriteFile(s.work / "Project" / "c.fbp", "old");  // already there: not moved, not overwritten
        s.Start();
        // Project, receiver-set and RMD files in the working folder were moved; each of the .fbp,
        // .rsf and .rmd extensions is covered.
        for (const char* name : {"a.fbp", "a.rsf", "a.rmd", "b.fbp"}) {
            EXPECT_TRUE(fs::exists(s.work / "Project" / name)) << name;
            EXPECT_FALSE(fs::exists(s.work / name)) << name;
        }
        // When a name is already taken in Project, both files are left exactly as they were, and
        // the failed move is logged.
        EXPECT_EQ(ReadFile(s.work / "Project" / "c.fbp"), "old");
        EXPECT_EQ(ReadFile(s.work / "c.fbp"), "new");
        // Since files were moved, a log window titled Project file move is left open, with one
        // line per file.
        ASSERT_FALSE(s.window->projectMoveView.isNull());
        EXPECT_EQ(s.window->projectMoveView->windowTitle(), "Project file move");
        const QString text = s.window->projectMoveView->MainLog->toPlainText();
        EXPECT_TRUE(text.contains("Moved file a.fbp to " + QString::fromStdString(s.work.Path().string()) +
                                  "/Project/"));
        EXPECT_TRUE(text.contains("Moved file a.rsf"));
        EXPECT_TRUE(text.contains("Unable to move file c.fbp:"));
        // Four moves are logged: a.fbp, a.rsf, a.rmd and b.fbp.
        EXPECT_EQ(text.count("Moved file"), 4);
    }
    // The recent list names the project; an argument wins over it.
    {
        StartedWindow s;
        // The first recent entry is the project to open; the entries after it fill the menu.
        App::Settings(s.settingsFile).SetRecentProjects({(s.work / "Project" / "survey7.fbp").string(), "other"});
        SaveBareProject(s.work / "Project" / "survey7.fbp");
        s.Start();
        // The RMD path is the project path with .rmd in place of .fbp.
        EXPECT_EQ(s.window->projectPath, s.work.Path().string() + "/Project/survey7.fbp");
        EXPECT_EQ(s.window->rmdPath, s.work.Path().string() + "/Project/survey7.rmd");
        EXPECT_TRUE(Child<QMenu>(*s.window, "MainMenuFileRecentProjects")->isEnabled());
        // The open project is not listed in the Recent Projects menu; only the entries after it
        // are.
        EXPECT_EQ(MenuCaptions(Child<QMenu>(*s.window, "MainMenuFileRecentProjects")).join(","), "other");
    }
    // The project it names is gone: said by its own path, and none is opened (not even one
    // of its name in the Project folder here).
    for (const bool sameNameHere : {false, true}) {
        SCOPED_TRACE(sameNameHere ? "a project of its name here" : "none of its name here");
        StartedWindow s;
        App::Settings(s.settingsFile).SetRecentProjects({"/old/place/survey7.fbp", "other"});
        if (sameNameHere)
            SaveBareProject(s.work / "Project" / "survey7.fbp");
        // Counting messages from this point checks that startup shows exactly one message.
        const std::size_t before = messages.Texts().size();
        s.Start();
        ASSERT_EQ(messages.Texts().size(), before + 1);
        EXPECT_EQ(messages.Texts().back(), "Unable to find the last project's file:\n\n    /old/place/survey7.fbp"
                                           "\n\nNo project is open: open or create one in the File menu.");
        EXPECT_TRUE(s.window->projectPath.empty());
        EXPECT_TRUE(s.window->rmdPath.empty());
        // A project of the same name in the Project folder is neither opened nor removed.
        EXPECT_EQ(fs::exists(s.work / "Project" / "survey7.fbp"), sameNameHere);
        // The missing project stays first in the list, so the menu still shows only "other".
        EXPECT_EQ(MenuCaptions(Child<QMenu>(*s.window, "MainMenuFileRecentProjects")).join(","), "other");
    }
    {
        // A project named in the working folder is followed into the Project folder.
        StartedWindow s;
        SaveBareProject(s.work / "given.fbp");
        s.Start({(s.work / "given.fbp").string()});
        // The argument named the working folder, but startup moved the file into Project, so the
        // project is opened from there, along with its RMD path.
        EXPECT_EQ(s.window->projectPath, (s.work / "Project" / "given.fbp").string());
        EXPECT_EQ(s.window->rmdPath, (s.work / "Project" / "given.rmd").string());
    }
    {
        StartedWindow s;
        // A recent entry exists, but the argument wins and is opened where it lies, outside the
        // working folder.
        App::Settings(s.settingsFile).SetRecentProjects({"survey7"});
        fs::create_directories(s.work / "elsewhere");
        SaveBareProject(s.work / "elsewhere" / "given.fbp");
        s.Start({(s.work / "elsewhere" / "given.fbp").string()});
        EXPECT_EQ(s.window->projectPath, (s.work / "elsewhere" / "given.fbp").string());
        EXPECT_EQ(s.window->rmdPath, (s.work / "elsewhere" / "given.rmd").string());
    }
    {
        StartedWindow s;
        s.Start({"x"});
        // An argument that names no file gives a message quoting it as given, and no project is
        // opened.
        EXPECT_EQ(messages.Texts().back(), "Unable to find project file:\n\n    x");
        EXPECT_TRUE(s.window->projectPath.empty());
    }
}

// Started inside a survey's Project folder: that folder is the project folder and its
// parent the working folder; nothing moves and no Project folder grows inside it.
TEST(TFBMainStartUp, AProjectFolderHoldingProjectsIsTakenAsTheProjectFolder)
{
    ScopedRecordingMessageService messages;
    struct Case {
        const char* name;
        const char* folder;      // the start folder, under the survey's folder
        // holdsProjects: the start folder gets Survey.fbp and Survey.rmd before startup.
        bool holdsProjects;
        bool argument;           // the project named, else the recent list's
        bool projectFolder;      // taken as the project folder
    };
    // A folder holding projects is taken as the project folder when opened by argument or by
    // recent list, and whatever the case of its name. A Project folder without projects, or a
    // folder with another name, is a working folder.
    const Case cases[] = {
        {"Argument", "Project", true, true, true},
        {"RecentList", "Project", true, false, true},
        {"AnyCase", "project", true, true, true},
        // Not a project folder: the start folder is the working folder, as ever.
        {"ProjectFolderWithoutProjects", "Project", false, false, false},
        {"OtherName", "Projects", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir survey;
        const fs::path start = survey / c.folder;
        fs::create_directories(start);
        if (c.holdsProjects) {
            SaveBareProject(start / "Survey.fbp");
            // Both files are written in project format; only their presence and paths are checked.
            SaveBareProject(start / "Survey.rmd");
        }
        const std::string settingsFile = (survey / "tessor.ini").string();
        // The recent entry is a bare name, not a path.
        App::Settings(settingsFile).SetRecentProjects({"Survey"});
        std::vector<std::string> arguments;
        if (c.argument)
            arguments.push_back((start / "Survey.fbp").string());
        auto window = std::make_unique<TFBMain>();
        window->StartUp(arguments, start.string(), settingsFile);
        TestSupport::WaitIdle(*window);

        if (c.projectFolder) {
            // The parent becomes the working folder. No Project folder is made inside the start
            // folder, and the files stay where they are and are opened from there.
            EXPECT_EQ(window->workingFolder, survey.Path().string());
            EXPECT_TRUE(window->projectMoveView.isNull());
            EXPECT_FALSE(fs::exists(start / "Project"));
            EXPECT_TRUE(fs::is_regular_file(start / "Survey.fbp"));
            EXPECT_TRUE(fs::is_regular_file(start / "Survey.rmd"));
            EXPECT_EQ(window->projectPath, (start / "Survey.fbp").string());
            EXPECT_EQ(window->rmdPath, (start / "Survey.rmd").string());
        } else {
            EXPECT_EQ(window->workingFolder, start.string());
            // Here the start folder is the working folder, so a Project folder is created inside
            // it.
            EXPECT_TRUE(fs::is_directory(start / "Project"));
            // Stray projects of a working folder move into its Project folder, as ever.
            EXPECT_EQ(fs::exists(start / "Project" / "Survey.fbp"), c.holdsProjects);
            EXPECT_EQ(window->projectMoveView.isNull(), !c.holdsProjects);
        }
        // modified is cleared so that close asks nothing. The move log window, if there is one, is
        // deleted by hand, as StartedWindow does.
        window->modified = false;
        window->close();
        if (window->projectMoveView)
            delete window->projectMoveView.data();
    }
}

TEST(TFBMainClose, BusyCancelNoAndTheRecentList)
{
    ScopedRecordingMessageService messages;
    StartedWindow s;
    App::Settings(s.settingsFile).SetRecentProjects({"alpha", "beta"});
    SaveBareProject(s.work / "Project" / "alpha.fbp");
    const std::string saved = ReadFile(s.work / "Project" / "alpha.fbp");
    s.Start();
    // Marking the project modified makes close ask whether to save.
    s.window->modified = true;
    messages.ScriptAnswers({App::IDCANCEL});
    // Cancel keeps the window open, close returns false and closing stays false.
    EXPECT_FALSE(s.window->close());
    EXPECT_EQ(messages.Texts().back(), "Current project not saved - save now?");
    EXPECT_EQ(messages.Messages().back().buttons, App::MB_YESNOCANCEL);
    EXPECT_FALSE(s.window->closing);
    // No lets the window close without saving.
    messages.ScriptAnswers({App::IDNO});
    EXPECT_TRUE(s.window->close());
    EXPECT_TRUE(s.window->closing);
    // The opened project is remembered by its full path.
    EXPECT_EQ(App::Settings(s.settingsFile).GetRecentProjects(),
              (std::vector<std::string>{(s.work / "Project" / "alpha.fbp").string(), "beta"}));
    EXPECT_EQ(ReadFile(s.work / "Project" / "alpha.fbp"), saved);  // No wrote nothing
    // Answering No writes neither the project nor its RMD file.
    EXPECT_FALSE(fs::exists(s.work / "Project" / "alpha.rmd"));
}

// A menu's items hovered one after the other send their status tips, empty or not, to the
// status bar: the project's name, or what the work is doing, stays once they have gone.
TEST(TFBMainStatusBar, ProjectAndStateTextsOutlastMenuStatusTips)
{
    struct Case {
        const char* menu;
        const char* text;
        bool state;  // the work's state text, not the project's name
    };
    // The Tools menu appears twice: once with the project's name, and once with a state text set
    // through SetStatusText.
    const Case cases[] = {
        {"MainMenuFileMenu", "Project: Survey", false},
        {"MainMenuToolsMenu", "Project: Survey", false},
        {"MainMenuHelpMenu", "Project: Survey", false},
        {"MainMenuToolsMenu", "Reading DB: receivers", true},
    };
    ScopedRecordingMessageService messages;
    StartedWindow s;
    s.Start();
    TFBMain& window = *s.window;
    window.activateWindow();
    auto* bar = Child<QStatusBar>(window, "StatusBar");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + ": " + c.text);
        // SetStatusText sets the work's state text and ShowStatusMessage sets the project's text;
        // either must survive hovering.
        if (c.state)
            window.SetStatusText(c.text);
        else
            window.ShowStatusMessage(c.text);
        QMenu* menu = Child<QMenu>(window, c.menu);
        // One item with a tip of its own: shown while hovered, gone after.
        QAction* tipped = nullptr;
        // The first item that is not a separator gets the tip.
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !tipped)
                tipped = action;
        ASSERT_NE(tipped, nullptr);
        tipped->setStatusTip(QStringLiteral("A tip"));
        // Opened from the menu bar, as a click on its title opens it.
        Child<QMenuBar>(window, "MainMenu")->setActiveAction(menu->menuAction());
        // Opening the menu needs the event loop; the test waits up to 2000 ms for it to show.
        ASSERT_TRUE(PumpUntil([menu] { return menu->isVisible(); }, 2000));
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // Hovering an item sends its status tip to the window, and the tip is empty for all
            // items but one. The bar must show the tip for the tipped item only and the base text
            // everywhere else.
            QTest::mouseMove(menu, menu->actionGeometry(action).center());
            QApplication::processEvents();
            EXPECT_EQ(bar->currentMessage(), action == tipped ? QStringLiteral("A tip") : QString::fromLatin1(c.text))
                << action->text().toStdString();
        }
        menu->hide();
        QApplication::processEvents();
        // Once the menu closes, the bar returns to the base text, and GetStatusText returns that
        // same text.
        EXPECT_EQ(bar->currentMessage(), QString::fromLatin1(c.text));
        EXPECT_EQ(window.GetStatusText(), c.text);
        // The tip is removed so that the later Tools case starts without it.
        tipped->setStatusTip(QString());
    }
}

TEST(TFBMainHandlers, FileRecordsFoldersAndKeys)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    // The receiver file has two header lines before its first R record. That record runs to 95
    // characters: 15 characters of fields followed by 80 x.
    WriteFile(dir / "line1.r01", "H00 header\r\nH26 more\r\nR    1001  2002" + std::string(80, 'x') + "\r\nR second\r\n");
    WriteFile(dir / "none.s01", "H00 only\r\n");
    TFBMain window;
    Child<QLineEdit>(window, "RFolder")->setText(QString::fromStdString(dir.Path().string()));
    auto* row = new QTreeWidgetItem(Child<QTreeWidget>(window, "RDstList"), QStringList{"line1.r01"});
    (void)row;
    // Page 1 is the receiver page. The record shown is the first R line cut to 80 characters, so
    // its 16th character is the first x.
    window.FilePages().ShowFirstRecord(1);
    EXPECT_EQ(Child<QLineEdit>(window, "RRecord1")->text().left(16), "R    1001  2002x");
    EXPECT_EQ(Child<QLineEdit>(window, "RRecord1")->text().size(), 80);
    Child<QLineEdit>(window, "SFolder")->setText(QString::fromStdString(dir.Path().string()));
    // No S record in the first used file, or no such file: never another file's record.
    new QTreeWidgetItem(Child<QTreeWidget>(window, "SDstList"), QStringList{"none.s01"});
    // none.s01 holds no S record and gone.s01 does not exist. In both cases a record left over
    // from another file must be cleared.
    for (const char* name : {"none.s01", "gone.s01"}) {
        Child<QTreeWidget>(window, "SDstList")->topLevelItem(0)->setText(0, QLatin1String(name));
        Child<QLineEdit>(window, "SRecord1")->setText("S    100.00    101.00 01 of another file");
        // The cursor is set away from the start so the test can see the column label reset to Col:
        // 1.
        Child<QLineEdit>(window, "SRecord1")->setCursorPosition(12);
        ASSERT_EQ(Child<QLabel>(window, "SCol")->text(), "Col: 13");
        window.FilePages().ShowFirstRecord(0);
        EXPECT_TRUE(Child<QLineEdit>(window, "SRecord1")->text().isEmpty()) << name;
        EXPECT_EQ(Child<QLabel>(window, "SCol")->text(), "Col: 1") << name;
    }
    // An empty right list clears the record as well.
    Child<QTreeWidget>(window, "SDstList")->clear();
    window.FilePages().ShowFirstRecord(0);
    EXPECT_TRUE(Child<QLineEdit>(window, "SRecord1")->text().isEmpty());

    // Folders mark the project modified; the database folder does not.
    window.modified = false;
    // The trailing space is trimmed before the text is stored in Db_Folder, and a database folder
    // change does not mark the project modified.
    Child<QLineEdit>(window, "DBFolder")->setText("/data/db ");
    EXPECT_FALSE(window.modified);
    EXPECT_EQ(window.mainParms.Db_Folder, "/data/db");
    // With the database folder tied to the data folder, changing XFolder marks the project
    // modified and sets DBFolder to XFolder plus /DB.
    window.mainParms.Db_Folder_Is_File_Folder = true;
    Child<QLineEdit>(window, "XFolder")->setText("/data/fb");
    EXPECT_TRUE(window.modified);
    EXPECT_EQ(Child<QLineEdit>(window, "DBFolder")->text(), "/data/fb/DB");
    Child<QCheckBox>(window, "DBFolderCheckBox")->click();
    EXPECT_TRUE(Child<QWidget>(window, "DBFolderPanel")->isHidden());

    // Pairs of model text and whether the polynomial order field shows. 3 and 4 (spaces trimmed)
    // show it; 2, empty text and non-numeric text hide it.
    const std::pair<const char*, bool> models[] = {{"3", true}, {"2", false}, {"", false}, {"x", false}, {" 4 ", true}};
    for (const auto& [text, shown] : models) {
        Child<QLineEdit>(window, "InterpModel")->setText(QLatin1String(text));
        EXPECT_EQ(!Child<QLineEdit>(window, "InterpPolyOrder")->isHidden(), shown) << text;
    }
    // FormResize caps the source panel at 453/1000 of the window width, using integer division:
    // 1000 gives 453 and 1300 gives 588.
    for (int width : {1000, 1300}) {
        window.resize(width, 700);
        window.FormResize();
        EXPECT_EQ(Child<QWidget>(window, "SPanel")->maximumWidth(), width * 453 / 1000);
    }
    EXPECT_EQ(MainForm::FilePanelWidth(1000), 453);

    // Ctrl+A on the release selects every row.
    for (const char* name : {"a", "b", "c"})
        new QTreeWidgetItem(Child<QTreeWidget>(window, "XSrcList"), QStringList{QLatin1String(name)});
    // Only a key release is sent, and that alone must select all three rows.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(Child<QTreeWidget>(window, "XSrcList"), &release);
    EXPECT_EQ(Child<QTreeWidget>(window, "XSrcList")->selectedItems().size(), 3);

    // The window is shown and made active so that setFocus on a list takes effect before the popup
    // checks which list has focus.
    window.show();
    QApplication::setActiveWindow(&window);
    Child<QTreeWidget>(window, "RDstList")->setFocus();
    QApplication::processEvents();
    window.FilePages().FileListPopupMenuPopup();
    // Set Receiver Index is visible when the receiver right list has focus, and hidden when the
    // source right list has focus.
    EXPECT_TRUE(Child<QMenu>(window, "FileListPopupMenu")->findChild<QAction*>("PopupMenuSetReceiverIndex")->isVisible());
    Child<QTreeWidget>(window, "SDstList")->setFocus();
    QApplication::processEvents();
    window.FilePages().FileListPopupMenuPopup();
    EXPECT_FALSE(Child<QMenu>(window, "FileListPopupMenu")->findChild<QAction*>("PopupMenuSetReceiverIndex")->isVisible());
}

namespace {

// Records each name it is asked to open and returns the set answer, so a refused open can be
// tested.
class RecordingRecentObserver : public Gui::RecentMenuMediator::Observer {
public:
    bool OpenRecentFile(const std::string& name) override
    {
        opened.push_back(name);
        return answer;
    }
    std::vector<std::string> opened;
    bool answer = true;
};

// Records each help callback, in the order the calls arrive.
class RecordingHelpObserver : public Gui::HelpMenuMediator::Observer {
public:
    void OnlineServicesSelected() override { calls.push_back("online"); }
    void AboutSelected() override { calls.push_back("about"); }
    void CheckForUpdatesSelected() override { calls.push_back("updates"); }
    std::vector<std::string> calls;
};

}  // namespace

TEST(MenuMediators, RecentListRules)
{
    QMenu menu;
    RecordingRecentObserver observer;
    // The third argument caps the menu at 10 items.
    Gui::RecentMenuMediator recent(&menu, &observer, 10);
    // The first entry is the current file and is not listed in the menu, so a one-entry list gives
    // an empty, disabled menu.
    recent.SetList({"A"});
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_TRUE(menu.actions().isEmpty());
    recent.SetList({});
    EXPECT_FALSE(menu.isEnabled());
    std::vector<std::string> many;
    for (int i = 0; i < 14; ++i)
        many.push_back("p" + std::to_string(i));
    recent.SetList(many);
    // 14 names are cut to 11: the current name plus 10 menu items, whose data are their list
    // positions 1 to 10.
    EXPECT_EQ(recent.GetList().size(), 11u);
    EXPECT_EQ(menu.actions().size(), 10);
    EXPECT_EQ(menu.actions().front()->data().toInt(), 1);
    EXPECT_EQ(menu.actions().back()->data().toInt(), 10);
    recent.SetList({"A", "B", "A", "C", "a"});
    // Exact duplicates are dropped and the first occurrence kept; "a" differs from "A" and stays.
    EXPECT_EQ(recent.GetList(), (std::vector<std::string>{"A", "B", "C", "a"}));
    // An empty name is ignored.
    recent.AddFile("");
    EXPECT_EQ(recent.GetList().size(), 4u);
    recent.SetList({"A", "B", "C"});
    // Adding a name already in the list moves it to the front.
    recent.AddFile("B");
    EXPECT_EQ(recent.GetList(), (std::vector<std::string>{"B", "A", "C"}));
    observer.answer = false;
    // With the list B, A, C, menu item 1 is C. The open is refused, so the list stays as it was.
    recent.ItemClicked(menu.actions()[1]);  // "C", refused
    EXPECT_EQ(observer.opened.back(), "C");
    EXPECT_EQ(recent.GetList(), (std::vector<std::string>{"B", "A", "C"}));
    observer.answer = true;
    // When the open is accepted, C moves to the front of the list.
    menu.actions()[1]->trigger();
    EXPECT_EQ(recent.GetList(), (std::vector<std::string>{"C", "B", "A"}));
    // The captions are read after events are processed; the menu then shows B,A and leaves out the
    // current C.
    QApplication::processEvents();
    EXPECT_EQ(MenuCaptions(&menu).join(","), "B,A");
}

TEST(MenuMediators, HelpEntriesAndAMissingManual)
{
    ScopedRecordingMessageService messages;
    QMenu menu;
    // A stale item is added first; the expected captions show that the mediator removes it.
    menu.addAction("stale");
    RecordingHelpObserver observer;
    Gui::help_menu_flags_struct flags;
    flags.OnlineServices = true;
    flags.CrsManual = true;
    flags.MultiplotManual = true;
    Gui::HelpMenuMediator help("Tessor", &menu, &observer, flags);
    EXPECT_EQ(MenuCaptions(&menu).join(","),
              "Manual,CRS Manual,Multiplot Manual,Release Notes,-,Online Services,-,Check For Updates,About");
    // Every entry except the manuals and the release notes is triggered in menu order, and the
    // observer is called with online, then updates, then about.
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && !action->text().contains("Manual") && action->text() != "Release Notes")
            action->trigger();
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"online", "updates", "about"}));
    // The first entry opens the manual. It is not found in the application folder, so the message
    // names the full path that was looked for.
    menu.actions().front()->trigger();
    EXPECT_EQ(messages.Texts().back(),
              "Unable to find file:\n\n" + Utils::GetApplicationFolder() + "/Manual/Tessor_Manual.pdf");
}

// The page tabs are how the main window is worked: windows opened later (time lapse
// analysis, movement lists, plots) keep clear of them as of its menu and tool bar.
TEST(TFBMainWidgets, OtherWindowsOpenClearOfThePageTabs)
{
    TFBMain window;
    window.setGeometry(10, 40, 1100, 700);
    window.show();
    QApplication::processEvents();
    QWidget other;
    // Other windows get one bar rectangle to keep clear of, and its bottom must reach the bottom
    // of the page tabs.
    const std::vector<QRect> bars = Gui::OtherWindowBars(other);
    ASSERT_EQ(bars.size(), 1u);
    const QTabBar* tabs = Child<QTabWidget>(window, "PageControl")->tabBar();
    // The tabs' bottom in screen terms: the window's top plus the tab bar's lower edge mapped into
    // the window.
    const int tabsBottom = window.geometry().top() + tabs->mapTo(&window, QPoint(0, tabs->height())).y();
    // QRect::bottom is one less than top plus height, hence the +1.
    EXPECT_GE(bars.front().bottom() + 1, tabsBottom);
    // A window asked for at the screen's top opens below them.
    Gui::PlaceWindow(other, QRect(QPoint(0, 0), QSize(600, 300)), true);
    EXPECT_GE(other.geometry().top(), tabsBottom);
}
