// Every top-level window of the program, opened on the tests' 1600 x 1000 screen from a
// project whose file carries no window placements: each lies whole inside the available
// area at no less than its default size. With a window manager's title bars, the windows
// the program places open with their frames on the screen and clear of other windows' tool
// bars, and a stored place comes back where it was. Their images go under
// build/screenshots/.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Windowcontrols.h"
#include "Sessionwait.h"
#include "Pumpuntil.h"
#include "Surveygen.h"
#include "framework/app/Aboutinfo.h"
#include "framework/gui/About.h"
#include "framework/gui/Applicationsettingsform.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Finddialog.h"
#include "framework/gui/Listdialog.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Messageboxes.h"
#include "framework/gui/Previewform.h"
#include "framework/gui/Spsformatdialog.h"
#include "framework/gui/Webupdateform.h"
#include "framework/gui/Winplacement.h"
#include "model/Tessorprojectmanager.h"
#include "multiplot/MultiplotForm.h"
#include "network/NetworkForm.h"
#include "network/ObsListForm.h"
#include "network/PickPlotForm.h"
#include "plot/DataTableForm.h"
#include "plot/Multiplotparms.h"
#include "plot/PlotListForm.h"
#include "plot/PlotLegendForm.h"
#include "plot/PrintPlotForm.h"
#include "shell/Fbformat.h"
#include "shell/Fbmainform.h"
#include "shell/Filepagespanel.h"
#include "shell/Filelistitems.h"
#include "shell/Linelist.h"
#include "shell/Plotbuilders.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"
#include "support/Wheel.h"

namespace fs = std::filesystem;
using namespace SurveyGen;

namespace {

using TestSupport::PumpUntil;

// The project file as another tool or an older version leaves it: no placement keys.
void DropPlacements(const fs::path& project)
{
    std::ifstream in(project, std::ios::binary);
    std::stringstream kept;
    std::string line;
    while (std::getline(in, line))
        if (line.find("Wp_") == std::string::npos && line.rfind("Panel_Width", 0) != 0)
            kept << line << '\n';
    in.close();
    std::ofstream(project, std::ios::binary | std::ios::trunc) << kept.str();
}

struct WindowCase {
    const char* name;
    QSize defaultSize;
    // Opens the window (shown) and answers it; null when the program could not open it.
    std::function<QWidget*()> open;
};

}  // namespace

class AllWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        survey_spec_struct spec;
        spec.name = "Placement";
        spec.receiverLines = 2;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 12;
        survey = std::make_unique<Survey>(spec);
        written = WriteSurveyProject(*survey, dir.Path());
        if (stored)
            StorePlacements(*stored);
        else
            DropPlacements(written.projectFile);
        boxes.ScriptAnswers({});
        ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
        // A run, so that every results window has something to show.
        TestSupport::Press(*window, "StartBtn");
        ASSERT_TRUE(PumpUntil([this] { return window->session.IsIdle(); }));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();
        // The multiplot's settings file of this test, holding no placement either.
        multiplotSettings = (dir / "multiplt.prm").string();
    }

    void OpenMainWindow()
    {
        window = new TFBMain();
        window->StartUp({written.projectFile.string()}, dir.Path().string(), (dir / "settings.ini").string());
        TestSupport::WaitIdle(*window);
        ASSERT_TRUE(PumpUntil([this] { return window->session.IsIdle(); }));
    }

    // The placements of the main window and the map as a project file holds them.
    void StorePlacements(const std::pair<win_parms_struct, win_parms_struct>& placements)
    {
        tessor_parms_struct parms;
        double version = 0.0;
        ASSERT_TRUE(LoadProjectFile(written.projectFile.string(), version, parms));
        parms.Wp = placements.first;
        parms.Network_Wp = placements.second;
        ASSERT_TRUE(SaveProjectFile(written.projectFile.string(), version, parms));
    }

    TNetworkPlot* OpenMap()
    {
        window->Plots().PlotBtnClick();
        TestSupport::WaitIdle(*window);
        return window->networkPlot;
    }

    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window)
                top->close();
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TMultiplot* OpenTimeSeries()
    {
        std::vector<double> lines;
        for (const receiver_struct& r : window->receivers)
            lines.push_back(r.linenum);
        multiplot_parms_struct parms = PlotBuilders::BuildTimeSeriesPlot(window->receivers, lines, window->mainParms);
        parms.SettingsPath = multiplotSettings;
        auto* plot = new TMultiplot(window);
        if (!plot->Build(parms)) {
            delete plot;
            return nullptr;
        }
        plot->show();
        return plot;
    }

    QWidget* Shown(QWidget* form)
    {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        return form;
    }

    // Placements the project file carries (main window, map); none when unset.
    std::optional<std::pair<win_parms_struct, win_parms_struct>> stored;
    std::vector<WindowCase> Windows();

    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    QPointer<TMultiplot> multiplot;
    std::unique_ptr<Survey> survey;
    written_survey_struct written;
    std::string multiplotSettings;
    TFBMain* window = nullptr;
    win_parms_struct pickPlacement;
};

// Every window and dialog, in an order where each finds what it needs open.
std::vector<WindowCase> AllWindows::Windows()
{
    return {
        {"main", QSize(1180, 780), [&] { return window; }},
        {"network_map", QSize(TNetworkPlot::DesignWidth, TNetworkPlot::DesignHeight),
         [&]() -> QWidget* {
             window->Plots().PlotBtnClick();
             TestSupport::WaitIdle(*window);
             return window->networkPlot;
         }},
        {"multiplot", QSize(1600, 1000 - 150),
         [&]() -> QWidget* {
             multiplot = OpenTimeSeries();
             return multiplot;
         }},
        {"plot_list", QSize(176, 299),
         [&]() -> QWidget* {
             if (!multiplot)
                 return nullptr;
             PumpUntil([&] { return multiplot->ListWindow && multiplot->ListWindow->isVisible(); }, 2000);
             return multiplot->ListWindow;
         }},
        {"plot_legend", QSize(155, 188), [&] { return Shown(new TPlotLegend(multiplot)); }},
        {"plot_print", QSize(296, 392), [&] { return Shown(new TPrintPlot(multiplot)); }},
        {"plot_data_table", QSize(250, 355), [&] { return Shown(new TDataTable(multiplot)); }},
        {"data_format", QSize(804, 594),
         [&]() -> QWidget* {
             Child<QTabWidget>(*window, "PageControl")->setCurrentIndex(2);
             Child<QTreeWidget>(*window, "XDstList")->topLevelItem(0)->setSelected(true);
             window->FilePages().FBFileFormatBtnClick();
             return window->findChild<TFBFormat*>();
         }},
        {"observation_list", QSize(1189, 539),
         [&]() -> QWidget* {
             Child<QTableView>(*window, "TransponderList")->selectAll();
             return TestSupport::ListObservationsNow(*window);
         }},
        {"pick_plot", QSize(419, 271),
         [&] { return Shown(new TPickPlot(window, window->receivers, pickPlacement, nullptr)); }},
        {"rmd_results", QSize(500, 300),
         [&]() -> QWidget* {
             Child<QTableView>(*window, "TransponderList")->selectAll();
             window->Plots().RMDResultsClick();
             TestSupport::WaitIdle(*window);
             return window->findChild<TRMD*>();
         }},
        {"time_lapse", QSize(600, 315),
         [&]() -> QWidget* {
             Child<QTableView>(*window, "TransponderList")->selectAll();
             window->Plots().RunTLAClick();
             TestSupport::WaitIdle(*window);
             return window->findChild<TTLA*>();
         }},
        {"rmd_tla", QSize(733, 446),
         [&]() -> QWidget* {
             Child<QTableView>(*window, "TransponderList")->selectAll();
             window->Plots().RMDTLACorrelationClick();
             TestSupport::WaitIdle(*window);
             return window->findChild<TRMD_TLA*>();
         }},
        {"text_window", QSize(752, 308),
         [&]() -> QWidget* {
             auto* view = new TLogView(window);
             view->setWindowTitle(QStringLiteral("Messages"));
             view->AddLines({"Transponder 1001 2001 solved"});
             return Shown(view);
         }},
        {"select_lines", QSize(TLineList::DesignWidth, TLineList::DesignHeight),
         [&]() -> QWidget* {
             auto* lines = new TLineList(window);
             lines->AddItems({"1001", "1002"});
             return Shown(lines);
         }},
        {"prompt", QSize(200, 80),
         [&]() -> QWidget* {
             DialogParms parms;
             parms.Caption = "Network Caption";
             parms.Prompt1 = "Caption:";
             return Shown(new TDialog(window, parms, 0));
         }},
        {"list_dialog", QSize(219, 302), [&] { return Shown(new TListDialog(window)); }},
        {"print_preview", PreviewFormSize(QSize(595, 842)),
         [&]() -> QWidget* {
             auto* preview = new TPreview(window);
             QImage page(595, 842, QImage::Format_RGB32);  // an A4 page at 72 dots per inch
             page.fill(Qt::white);
             preview->SetPicture(page);
             return Shown(preview);
         }},
        {"sps_revision", QSize(410, 42), [&] { return Shown(new TSPSFormat(window)); }},
        {"about", QSize(453, 409),
         [&] { return Shown(new Gui::TAboutBox(window, App::AboutInfo(), "About")); }},
        {"options", QSize(420, 100),
         [&] { return Shown(new Gui::TApplicationSettingsForm(window, App::ApplicationSettings())); }},
        {"web_update", QSize(520, 440), [&] { return Shown(new TWebUpdateForm(window, "Tessor")); }},
        {"find", QSize(200, 80), [&] { return Shown(new Gui::FindDialog(window)); }},
    };
}

TEST_F(AllWindows, OpenWholeOnTheScreenAtTheirDefaultSize)
{
    ASSERT_EQ(window->receivers.size(), 6u);
    const std::vector<WindowCase> cases = Windows();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(TestSupport::ScreenWidth, TestSupport::ScreenHeight));
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> form = c.open();
        ASSERT_TRUE(form) << c.name;
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->isVisible()) << c.name;
        EXPECT_TRUE(form->isWindow()) << c.name;
        const QRect frame = form->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << c.name << " at " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height();
        // The default size where the screen holds it; the map gives up width to stand beside
        // the transponder list, and the plots' window to have its plot list beside it, so
        // that neither covers the other's working area.
        const QSize expected = c.defaultSize.boundedTo(area.size());
        const std::string name = c.name;
        if (name == "network_map" && form->width() < expected.width()) {
            EXPECT_FALSE(frame.intersects(window->TransponderListArea())) << c.name;
            EXPECT_GE(form->width(), expected.width() / 3) << c.name;
        } else if (name == "multiplot" && multiplot && multiplot->ListWindow) {
            QApplication::processEvents();
            const QRect plots(multiplot->PlotBox->mapToGlobal(QPoint(0, 0)), multiplot->PlotBox->size());
            EXPECT_FALSE(multiplot->ListWindow->frameGeometry().intersects(plots)) << c.name;
            EXPECT_GE(form->width() + multiplot->ListWindow->frameGeometry().width(), expected.width()) << c.name;
            EXPECT_GE(form->height(), expected.height() * 9 / 10) << c.name;
        } else {
            EXPECT_GE(form->width(), expected.width()) << c.name;
            EXPECT_GE(form->height(), expected.height()) << c.name;
        }
        EXPECT_TRUE(TestSupport::SaveScreenshot(*form, std::string("window_") + c.name + ".png")) << c.name;
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// No combo box or spin box of any window changes, or takes the focus, when the wheel turns
// over it while the focus is elsewhere.
TEST_F(AllWindows, TheWheelChangesNoSettingWithoutTheFocus)
{
    for (const WindowCase& c : Windows()) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> form = c.open();
        ASSERT_TRUE(form) << c.name;
        QCoreApplication::processEvents();
        for (const std::string& change : TestSupport::UnfocusedWheelChanges(*form))
            ADD_FAILURE() << c.name << ": " << change;
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

namespace {

// The frame openbox draws: a title bar of 20, borders of 1 and a bottom handle of 5.
const QMargins TitleBarFrame(1, 20, 1, 5);

QRect FrameOf(const QWidget& form) { return form.geometry().marginsAdded(TitleBarFrame); }

// A window's frame from its top down to the bottom of its menu and tool bar.
QRect BarsOf(const QWidget& form, const char* toolBarName)
{
    const QRect frame = FrameOf(form);
    int bottom = form.geometry().top();
    for (const QWidget* bar : form.findChildren<QWidget*>(QString::fromLatin1(toolBarName)))
        if (bar->window() == &form && bar->isVisible())
            bottom = std::max(bottom, form.geometry().top() + bar->mapTo(&form, QPoint(0, bar->height())).y());
    return QRect(frame.left(), frame.top(), frame.width(), bottom - frame.top());
}

// The screen as the person sees it: each window in its frame, the later ones on top.
QImage Desktop(const std::vector<QWidget*>& windows)
{
    QImage screen(TestSupport::ScreenWidth, TestSupport::ScreenHeight, QImage::Format_RGB32);
    screen.fill(QColor(48, 48, 48));
    QPainter painter(&screen);
    for (QWidget* form : windows) {
        const QRect frame = FrameOf(*form);
        painter.fillRect(frame, QColor(70, 100, 160));
        painter.setPen(Qt::white);
        painter.drawText(QRect(frame.left() + 6, frame.top(), frame.width() - 12, TitleBarFrame.top()),
                         Qt::AlignVCenter | Qt::AlignLeft, form->windowTitle());
        painter.drawPixmap(form->geometry().topLeft(), form->grab());
    }
    return screen;
}

}  // namespace

// The windows under a window manager that draws title bars (assumed on the headless screen).
class AllWindowsFramed : public AllWindows {
protected:
    void SetUp() override
    {
        Gui::AssumeFrameMargins(TitleBarFrame);
        AllWindows::SetUp();
    }

    void TearDown() override
    {
        AllWindows::TearDown();
        Gui::AssumeFrameMargins(std::nullopt);
    }

    // Each window's frame on the screen, its title bar visible, and the map's ellipse key
    // with its SMA limits whole at the map's width.
    void ExpectOnTheScreen(const std::vector<QWidget*>& windows, TNetworkPlot* map)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        for (const QWidget* form : windows) {
            const QRect frame = FrameOf(*form);
            EXPECT_TRUE(area.contains(frame)) << form->objectName().toStdString() << " at " << frame.x() << ","
                                              << frame.y() << " " << frame.width() << "x" << frame.height();
        }
        ASSERT_TRUE(map);
        for (const char* name : {"EllipsePanel", "Ellipse3", "SMA3"}) {
            const QWidget* part = map->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(part) << name;
            EXPECT_LE(part->mapTo(map, QPoint(part->width(), 0)).x(), map->width()) << name;
        }
    }
};

// Placements a project written on a 1920 x 1080 screen carries: the main window at the
// top left, the map at the right edge of that wider screen.
class AllWindowsStored : public AllWindowsFramed {
protected:
    void SetUp() override
    {
        win_parms_struct main;
        main.Top = 10;
        main.Left = 10;
        main.Height = 648;
        main.Width = 1152;
        win_parms_struct map;
        map.Top = 10;
        map.Left = 1152;
        map.Height = 432;
        map.Width = 768;
        stored = std::make_pair(main, map);
        AllWindowsFramed::SetUp();
    }
};

TEST_F(AllWindowsFramed, DefaultPlacementsKeepToolBarsUncoveredAndFramesOnTheScreen)
{
    // The main window at the work area's top left, its title bar whole.
    EXPECT_EQ(FrameOf(*window).topLeft(), QPoint(10, 10));
    const QRect mainBars = BarsOf(*window, "ToolBar");
    ASSERT_GT(mainBars.height(), TitleBarFrame.top());

    TNetworkPlot* map = OpenMap();
    ASSERT_TRUE(map);
    EXPECT_FALSE(FrameOf(*map).intersects(mainBars));
    const QRect mapBars = BarsOf(*map, "ToolBar");

    // Two time series windows: neither runs below the screen nor covers the main window's or
    // the map's bars. The second keeps the size of the first rather than squeeze below its
    // tool bar: where there is no room for it whole, it goes over the first.
    QPointer<TMultiplot> first = OpenTimeSeries();
    ASSERT_TRUE(first);
    EXPECT_FALSE(FrameOf(*first).intersects(mainBars));
    EXPECT_FALSE(FrameOf(*first).intersects(mapBars));
    QPointer<TMultiplot> second = OpenTimeSeries();
    ASSERT_TRUE(second);
    for (const QRect& bars : {mainBars, mapBars})
        EXPECT_FALSE(FrameOf(*second).intersects(bars)) << bars.y() << " to " << bars.bottom();
    EXPECT_EQ(second->size(), first->size());

    const std::vector<QWidget*> windows{window, map, first, second};
    ExpectOnTheScreen(windows, map);
    EXPECT_TRUE(TestSupport::SaveScreenshot(Desktop(windows), "placement_defaults.png"));
    EXPECT_TRUE(TestSupport::SaveScreenshot(*map, "placement_default_map.png"));
}

// The first time series opens with its plots readable wherever the other windows lie, at
// its own size: a report's title bar low on the screen is overlapped as usual, and so is
// the tool bar of a map moved low, where there is no room for the plots whole above it.
TEST_F(AllWindowsFramed, TimeSeriesOpensReadableWhereverTheOtherWindowsLie)
{
    const QRect mainBars = BarsOf(*window, "ToolBar");
    struct Case {
        const char* name;
        const char* screenshot;
        std::function<std::vector<QWidget*>()> arrange;  // the windows shown besides the main one
    };
    const std::vector<Case> cases{
        {"a report low on the screen", "placement_time_series_report.png",
         [this]() -> std::vector<QWidget*> {
             auto* report = new TLogView(window);
             report->setWindowTitle(QStringLiteral("OutputReport.00.txt"));
             report->AddLines({"Line: 1001", "Number of receivers output: 3"});
             Shown(report);
             report->setGeometry(301, 720, 752, 250);
             return {report};
         }},
        {"the map moved low", "placement_time_series_map.png",
         [this]() -> std::vector<QWidget*> {
             TNetworkPlot* map = OpenMap();
             map->setGeometry(601, 700, 942, 270);
             return {map};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(multiplotSettings);
        const std::vector<QWidget*> others = c.arrange();
        QCoreApplication::processEvents();
        QPointer<TMultiplot> plots = OpenTimeSeries();
        ASSERT_TRUE(plots);
        QCoreApplication::processEvents();
        const QRect frame = FrameOf(*plots);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame))
            << frame.y() << " to " << frame.bottom();
        EXPECT_FALSE(frame.intersects(mainBars));
        // Its default height, the work area's less 150, and each of the four plots of a page
        // tall enough for its labels.
        EXPECT_EQ(plots->height(), QGuiApplication::primaryScreen()->availableGeometry().height() - 150);
        EXPECT_GE(plots->PlotHeight, 80);
        std::vector<QWidget*> desktop{window};
        desktop.insert(desktop.end(), others.begin(), others.end());
        desktop.push_back(plots);
        EXPECT_TRUE(TestSupport::SaveScreenshot(Desktop(desktop), c.screenshot));
        plots->close();
        for (QWidget* other : others)
            other->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AllWindowsStored, PlacementsOfAWiderScreenOpenWholeAndClearOfTheMainToolBar)
{
    EXPECT_EQ(FrameOf(*window).topLeft(), QPoint(10, 10));
    // The stored size, unless the window's contents need more.
    EXPECT_EQ(window->size(), QSize(1152, 648).expandedTo(window->minimumSizeHint()));
    TNetworkPlot* map = OpenMap();
    ASSERT_TRUE(map);
    EXPECT_FALSE(FrameOf(*map).intersects(BarsOf(*window, "ToolBar")));
    // Moved in from the wider screen, beside the transponder list it works with, as wide as
    // the room there leaves it (its saved width where there is room), its saved height.
    const QRect list = window->TransponderListArea();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int room = std::max(list.left() - area.left(), area.right() - list.right()) - TitleBarFrame.left() -
                     TitleBarFrame.right();
    EXPECT_FALSE(FrameOf(*map).intersects(list));
    EXPECT_EQ(map->width(), std::min(768, room));
    EXPECT_EQ(map->height(), 432);
    ExpectOnTheScreen({window, map}, map);
    EXPECT_TRUE(TestSupport::SaveScreenshot(Desktop({window, map}), "placement_wider_screen.png"));
    EXPECT_TRUE(TestSupport::SaveScreenshot(*map, "placement_wider_screen_map.png"));
}

TEST_F(AllWindowsStored, SavedPlacementsComeBackWhereTheyWereAfterEveryReopen)
{
    // Where the person put the windows: frames at these corners, clients of these sizes.
    const QRect mainPlace(200, 120, 1100, 700);
    const QRect plotsPlace(50, 460, 1200, 480);
    auto putAt = [](QWidget& form, const QRect& place) {
        form.setGeometry(QRect(place.topLeft() + QPoint(TitleBarFrame.left(), TitleBarFrame.top()), place.size()));
    };
    struct Case {
        const char* name;
        QRect mapPlace;
        bool mapOpenAtSave;
    };
    const Case cases[] = {
        {"the map closed before the save", QRect(600, 330, 960, 400), false},
        {"the map open at the save", QRect(640, 300, 900, 380), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putAt(*window, mainPlace);
        TNetworkPlot* map = OpenMap();
        ASSERT_TRUE(map);
        putAt(*map, c.mapPlace);
        if (!c.mapOpenAtSave)
            map->close();
        QPointer<TMultiplot> plots = OpenTimeSeries();
        ASSERT_TRUE(plots);
        putAt(*plots, plotsPlace);
        plots->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(window->Project().SaveProject());

        for (int reopen = 0; reopen < 2; ++reopen) {
            SCOPED_TRACE(reopen);
            delete window;
            window = nullptr;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_NO_FATAL_FAILURE(OpenMainWindow());
            EXPECT_EQ(QRect(FrameOf(*window).topLeft(), window->size()), mainPlace);
            map = OpenMap();
            ASSERT_TRUE(map);
            EXPECT_EQ(QRect(FrameOf(*map).topLeft(), map->size()), c.mapPlace);
            plots = OpenTimeSeries();
            ASSERT_TRUE(plots);
            EXPECT_EQ(QRect(FrameOf(*plots).topLeft(), plots->size()), plotsPlace);
            if (reopen == 0 && !c.mapOpenAtSave) {
                EXPECT_TRUE(TestSupport::SaveScreenshot(Desktop({window, map, plots}), "placement_reopened.png"));
            }
            map->close();
            plots->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(window->Project().SaveProject());
        }
    }
}

// A window opened where another window's menu or tool bar now lies opens clear of it, at its
// size, where the screen has room for that; as long as the person does not move it, what is
// kept is the place the person gave it, so it does not creep down the screen from one
// opening to the next.
TEST_F(AllWindowsStored, AWindowMovedClearOfABarKeepsThePlaceThePersonGaveIt)
{
    auto putAt = [](QWidget& form, const QRect& place) {
        form.setGeometry(QRect(place.topLeft() + QPoint(TitleBarFrame.left(), TitleBarFrame.top()), place.size()));
    };
    const QRect mainBars = BarsOf(*window, "ToolBar");

    // The map given a place over the main window's tool bar, kept by closing it.
    const QRect mapPlace(600, 10, 900, 400);
    TNetworkPlot* map = OpenMap();
    ASSERT_TRUE(map);
    putAt(*map, mapPlace);
    map->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The time series given a place, then the map moved so its tool bar lies across its top:
    // there is room below that bar for the plots at their size.
    const QRect plotsPlace(50, 460, 1200, 380);
    QPointer<TMultiplot> plots = OpenTimeSeries();
    ASSERT_TRUE(plots);
    putAt(*plots, plotsPlace);
    plots->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (int reopen = 0; reopen < 3; ++reopen) {
        SCOPED_TRACE(reopen);
        map = OpenMap();
        ASSERT_TRUE(map);
        const QRect mapFrame = FrameOf(*map);
        EXPECT_FALSE(mapFrame.intersects(mainBars)) << mapFrame.y();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(mapFrame));
        // The map's bars across the time series' title bar, for this opening only.
        const QRect movedMap(300, 440, 900, 300);
        const QRect placeBefore = map->geometry();
        putAt(*map, movedMap);
        QCoreApplication::processEvents();
        plots = OpenTimeSeries();
        ASSERT_TRUE(plots);
        QCoreApplication::processEvents();
        const QRect plotsFrame = FrameOf(*plots);
        EXPECT_FALSE(plotsFrame.intersects(BarsOf(*map, "ToolBar"))) << plotsFrame.y();
        EXPECT_FALSE(plotsFrame.intersects(mainBars));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(plotsFrame));
        if (reopen == 0) {
            EXPECT_TRUE(TestSupport::SaveScreenshot(Desktop({window, map, plots}), "placement_kept_clear.png"));
        }
        plots->close();
        map->setGeometry(placeBefore);  // back where it opened: not moved by the person
        map->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QRect(window->mainParms.Network_Wp.Left, window->mainParms.Network_Wp.Top,
                        window->mainParms.Network_Wp.Width, window->mainParms.Network_Wp.Height),
                  mapPlace);
        multiplot_parms_struct settings;
        settings.SettingsPath = multiplotSettings;
        MultiplotParmsFile::Read(settings, ScreenWorkArea{0, 0, TestSupport::ScreenWidth, TestSupport::ScreenHeight});
        EXPECT_EQ(QRect(settings.Window.Left, settings.Window.Top, settings.Window.Width, settings.Window.Height),
                  plotsPlace);
    }
}

// The map narrows to the room beside the main window on a 1600-pixel screen: its tool bar
// goes on in further rows, every part whole, and the map keeps room to draw.
TEST_F(AllWindowsFramed, TheMapFitsBesideTheMainWindow)
{
    TNetworkPlot* map = OpenMap();
    ASSERT_TRUE(map);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int room = area.right() - FrameOf(*window).right() - TitleBarFrame.left() - TitleBarFrame.right();
    ASSERT_GT(room, 300);
    map->setGeometry(FrameOf(*window).right() + 1 + TitleBarFrame.left(), map->y(), room, map->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(map->width(), room);
    EXPECT_TRUE(area.contains(FrameOf(*map))) << FrameOf(*map).right();
    EXPECT_FALSE(FrameOf(*map).intersects(FrameOf(*window))) << map->width();
    const QWidget* toolBar = map->findChild<QWidget*>(QStringLiteral("ToolBar"));
    ASSERT_TRUE(toolBar);
    for (const char* name : {"ButtonPanel", "NodePanel", "EllipsePanel", "SMA3", "NumBadObs"}) {
        SCOPED_TRACE(name);
        const QWidget* part = map->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(part);
        const QRect inBar(part->mapTo(toolBar, QPoint(0, 0)), part->size());
        EXPECT_TRUE(toolBar->rect().contains(inBar)) << inBar.x() << "," << inBar.y() << " " << inBar.width() << "x"
                                                     << inBar.height() << " in " << toolBar->width() << "x"
                                                     << toolBar->height();
    }
    EXPECT_GE(map->findChild<QWidget*>(QStringLiteral("ImageBase"))->height(), 200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(Desktop({window, map}), "placement_map_beside_main.png"));
}

// The windows a plot window opens over itself keep clear of its menu and tool bar, and a
// plot list is wide enough to show its caption whole.
TEST_F(AllWindowsFramed, WindowsOpenedFromAPlotWindowKeepClearOfItsBars)
{
    std::filesystem::remove(multiplotSettings);
    QPointer<TMultiplot> plots = OpenTimeSeries();
    ASSERT_TRUE(plots);
    QCoreApplication::processEvents();
    plots->setWindowTitle(QStringLiteral("Receiver Movement Detection - 1001.00-2001.00-1"));
    const QRect plotBars = BarsOf(*plots, "ToolBox");
    ASSERT_GT(plotBars.height(), TitleBarFrame.top());
    struct Case {
        const char* name;
        std::function<std::optional<QRect>()> open;  // the frame of the window opened
    };
    const std::vector<Case> cases{
        {"select plots to save",
         [&]() -> std::optional<QRect> {
             std::optional<QRect> frame;
             TestSupport::ScriptedModalRunner runner;
             runner.Expect("TPlotListWindow", {TestSupport::Do([&](QDialog& d) {
                               EXPECT_EQ(d.windowTitle(), "Select Plots to Save");
                               frame = FrameOf(d);
                               d.reject();
                           })});
             plots->findChild<QAction*>("MainMenuFileSavePlotstoCSV")->trigger();
             return frame;
         }},
        {"plot list",
         [&]() -> std::optional<QRect> {
             plots->ShowListWindow(false);
             plots->ShowListWindow(true);
             if (!PumpUntil([&] { return plots->ListWindow && plots->ListWindow->isVisible(); }, 2000))
                 return std::nullopt;
             QFont bold = QApplication::font();
             bold.setBold(true);
             EXPECT_GE(plots->ListWindow->width(),
                       QFontMetrics(bold).horizontalAdvance(plots->ListWindow->windowTitle()) + 60);
             return FrameOf(*plots->ListWindow);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> frame = c.open();
        ASSERT_TRUE(frame);
        EXPECT_FALSE(frame->intersects(plotBars)) << frame->y() << " against " << plotBars.bottom();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(*frame));
    }
}
