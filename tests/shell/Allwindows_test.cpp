// Every top-level window of the program, opened on the tests' 1600 x 1000 screen from a
// project whose file carries no window placements: each lies whole inside the available
// area at no less than its default size. Their images go under build/screenshots/.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
#include "framework/gui/Finddialogs.h"
#include "framework/gui/Listdialog.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Messageboxes.h"
#include "framework/gui/Previewform.h"
#include "framework/gui/Spsformatdialog.h"
#include "framework/gui/Webupdateform.h"
#include "multiplot/MultiplotForm.h"
#include "network/NetworkForm.h"
#include "network/ObsListForm.h"
#include "network/PickPlotForm.h"
#include "plot/DataTableForm.h"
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
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "support/Recordingmessageservice.h"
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
        DropPlacements(written.projectFile);
        boxes.ScriptAnswers({});
        window = new TFBMain();
        window->StartUp({written.projectFile.string()}, dir.Path().string(), (dir / "settings.ini").string());
        TestSupport::WaitIdle(*window);
        ASSERT_TRUE(PumpUntil([this] { return window->session.IsIdle(); }));
        // A run, so that every results window has something to show.
        TestSupport::Press(*window, "StartBtn");
        ASSERT_TRUE(PumpUntil([this] { return window->session.IsIdle(); }));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();
        // The multiplot's settings file of this test, holding no placement either.
        multiplotSettings = (dir / "multiplt.prm").string();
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
             return window->Plots().ListObservations1Click();
         }},
        {"pick_plot", QSize(419, 271),
         [&] { return Shown(new TPickPlot(window, window->receivers, pickPlacement, nullptr)); }},
        {"rmd_results", QSize(500, 300),
         [&]() -> QWidget* {
             Child<QTableView>(*window, "TransponderList")->selectAll();
             window->Plots().RMDResultsClick();
             return window->findChild<TRMD*>();
         }},
        {"time_lapse", QSize(600, 315),
         [&]() -> QWidget* {
             Child<QTableView>(*window, "TransponderList")->selectAll();
             window->Plots().RunTLAClick();
             return window->findChild<TTLA*>();
         }},
        {"rmd_tla", QSize(733, 446),
         [&]() -> QWidget* {
             Child<QTableView>(*window, "TransponderList")->selectAll();
             window->Plots().RMDTLACorrelationClick();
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
        {"find", QSize(200, 80), [&] { return Shown(new Gui::TFindDialog(window)); }},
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
        // The default size where the screen holds it.
        const QSize expected = c.defaultSize.boundedTo(area.size());
        EXPECT_GE(form->width(), expected.width()) << c.name;
        EXPECT_GE(form->height(), expected.height()) << c.name;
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
