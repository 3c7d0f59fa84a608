// The main window's compute controls on a generated survey: Start, Step, Pause, Stop and
// the RMD buttons driven through their buttons, with the worker's calls answered by the
// window's event loop; then the SPS output command.
#include <QAbstractButton>
#include <QToolBar>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Windowcontrols.h"
#include "Pumpuntil.h"
#include "Sessionwait.h"
#include "Surveygen.h"
#include "runner/Runproject.h"
#include "compute/Computecontrols.h"
#include "compute/Computeengine.h"
#include "compute/Startrun.h"
#include "database/Dbmanager.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Messageboxes.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Qtmessageservice.h"
#include "model/Recordsearch.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "framework/utils/Stringutils.h"
#include "output/Spsoutput.h"
#include "shell/Computepanel.h"
#include "shell/Toolspanel.h"
#include "shell/Fbmainform.h"
#include "shell/Importjob.h"
#include "shell/Transponderpanel.h"
#include "shell/Filepagespanel.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Settingscontrols.h"
#include "shell/Settingspanel.h"
#include "shell/Projectrules.h"
#include "shell/Filelistitems.h"
#include "shell/Transponderlistmodel.h"
#include "shell/Transponderlist.h"
#include "shell/Transponderrows.h"
#include "Surveypages.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using namespace SurveyGen;

namespace {

bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    return TestSupport::PumpUntil(condition, milliseconds);
}

bool IsRedBold(const QPushButton* button)
{
    return button->palette().color(QPalette::ButtonText) == QColor(Qt::red) && button->font().bold();
}

// The red pixels a button draws: its caption's, when it shows red.
int RedPixels(QPushButton* button)
{
    const QImage image = button->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    return red;
}

// The button shows the style's icon of that name.
bool ShowsIcon(const QPushButton* button, QStyle::StandardPixmap icon)
{
    const QSize size = button->iconSize();
    return button->icon().pixmap(size).toImage() == button->style()->standardIcon(icon).pixmap(size).toImage();
}

// One line of six receivers observed by picks, imported and shown in the window as an
// opened project leaves it.
class ComputeControls : public ::testing::Test {
protected:
    ComputeControls()
    {
        survey_spec_struct spec;
        spec.name = "Window";
        spec.receiverLines = 1;
        spec.receiversPerLine = 6;
        spec.kinds = ObservationKinds::Picks;
        survey = std::make_unique<Survey>(spec);
        written = WriteSurveyProject(*survey, dir.Path());

        double version = 0.0;
        EXPECT_TRUE(LoadProjectFile(written.projectFile.string(), version, parms));
        parms.Project_Name = spec.name;
        parms.Convergence = 0.01f;  // as the form shows it (two decimals)

        // The project as a person puts it into the pages, imported by the window.
        window.rmdParms = parms;
        TestSupport::PutIntoPages(window, parms, written.projectFile.string());
        EXPECT_TRUE(TestSupport::ImportNow(window));
        EXPECT_EQ(window.receivers.size(), 6u);
        Child<QLineEdit>(window, "OutputFolder")->setText(QString::fromStdString(parms.Output_Folder));
        Child<QListWidget>(window, "OutputComponentList")->addItem(QStringLiteral("HG"));
        window.RefreshTransponderList();
        Child<QComboBox>(window, "Interpolation")->setCurrentIndex(1);
        window.Compute().RMDEnableClick();  // the adjustment controls show the main set
        window.modified = false;
        window.resize(1180, 780);
        window.show();
        boxes.ScriptAnswers({});
    }

    ~ComputeControls() override
    {
        // Never leave a worker behind.
        if (window.computeThread != nullptr) {
            window.computeThread->Stop();
            PumpUntil([this] { return window.session.IsIdle(); });
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window && qobject_cast<TLogView*>(top))
                top->close();
    }

    bool PumpUntilParked()
    {
        return PumpUntil([this] { return window.session.IsIdle() || (window.computeThread != nullptr && window.computeThread->Parked()); }) &&
               window.computeThread != nullptr;
    }
    bool PumpUntilEnded()
    {
        return PumpUntil([this] { return window.session.IsIdle(); });
    }
    int SolvedRows() const
    {
        int solved = 0;
        for (const receiver_struct& r : window.receivers)
            solved += r.status == ReceiverStatus::Solved ? 1 : 0;
        return solved;
    }
    // Counts the end notifications of the run that exists; set while the worker waits.
    void CountEnds(int& ends)
    {
        std::function<void()> inner = window.computeThread->OnTerminate;
        window.computeThread->OnTerminate = [&ends, inner] {
            ++ends;
            inner();
        };
    }
    // Every edit stores the pages' settings: the database folder is shown as the set holds
    // it, and the SPS pages' line fields, used (and shown) only while parsing is on, are on.
    void ShowEveryNumberField()
    {
        if (Child<QCheckBox>(window, "DBFolderCheckBox")->isChecked() != parms.Db_Folder_Is_File_Folder)
            Child<QCheckBox>(window, "DBFolderCheckBox")->click();
        Child<QLineEdit>(window, "DBFolder")->setText(QString::fromStdString(parms.Db_Folder));
        for (const char* parse : {"SLineParse", "RLineParse"})
            if (!Child<QCheckBox>(window, parse)->isChecked())
                Child<QCheckBox>(window, parse)->click();
    }

    void ToggleSolve(int row)
    {
        QAbstractItemModel* model = Child<QTableView>(window, "TransponderList")->model();
        const QModelIndex index = model->index(row, 0);
        const bool checked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    std::unique_ptr<Survey> survey;
    written_survey_struct written;
    tessor_parms_struct parms;
    TFBMain window;
};

TEST_F(ComputeControls, StartSolvesEveryRowAndRestoresTheControls)
{
    TestSupport::Press(window, "StartBtn");
    ASSERT_NE(window.computeThread, nullptr);
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Stop"));
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_TRUE(ShowsIcon(Child<QPushButton>(window, "StartBtn"), QStyle::SP_MediaStop));
    EXPECT_TRUE(Child<QPushButton>(window, "PauseBtn")->isEnabled());
    for (QWidget* panel : ParmsPanels(window))
        EXPECT_EQ(panel->isEnabled(), panel == Child<QWidget>(window, "RMDPanel")) << panel->objectName().toStdString();
    EXPECT_TRUE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
    EXPECT_TRUE(IsRedBold(Child<QPushButton>(window, "Output2Btn")));
    EXPECT_TRUE(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled());
    EXPECT_FALSE(window.session.IsIdle());
    EXPECT_FALSE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());
    // The map opens as the run begins, on one receiver at a time.
    ASSERT_TRUE(window.networkPlot);
    EXPECT_TRUE(window.networkPlot->isVisible());
    EXPECT_TRUE(window.networkPlot->SingleRxBtn->isChecked());

    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(SolvedRows(), 6);
    // The run's redraws reached the map: it holds the solved positions.
    ASSERT_TRUE(window.networkPlot);
    ASSERT_EQ(window.networkPlot->Scene().receivers.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(window.networkPlot->Scene().receivers[i].E, window.receivers[i].compute.E) << i;
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Start"));
    EXPECT_TRUE(ShowsIcon(Child<QPushButton>(window, "StartBtn"), QStyle::SP_MediaPlay));
    EXPECT_EQ(Child<QPushButton>(window, "PauseBtn")->text(), QStringLiteral("Pause"));
    EXPECT_FALSE(Child<QPushButton>(window, "PauseBtn")->isEnabled());
    for (QWidget* panel : ParmsPanels(window))
        EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(window.session.IsIdle());
    EXPECT_TRUE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());
    EXPECT_TRUE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));  // until the SPS files are written
    EXPECT_FALSE(window.messagesView) << "no messages, no window";
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    // Every row shows its result; nothing is left to solve.
    const auto* model = static_cast<const TransponderListModel*>(Child<QTableView>(window, "TransponderList")->model());
    for (int row = 0; row < 6; ++row) {
        EXPECT_TRUE(model->CachedRow(row)->solved);
        EXPECT_FALSE(model->CachedRow(row)->solve);
    }
    TestSupport::SaveScreenshot(window, "compute_done.png");

    std::vector<receiver_struct> stored;
    ASSERT_TRUE(DBManager(parms).ReadReceivers(stored, false, false));
    ASSERT_EQ(stored.size(), 6u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const truth_receiver_struct& truth = survey->Truth()[i];
        EXPECT_EQ(stored[i].status, ReceiverStatus::Solved);
        EXPECT_NEAR(stored[i].compute.E, truth.E, 0.01);
        EXPECT_NEAR(stored[i].compute.N, truth.N, 0.01);
    }

    // Output SPS: the files, the report in its window, the buttons back to normal.
    TestSupport::Press(window, "OutputBtn");
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    EXPECT_TRUE(fs::exists(fs::path(parms.Output_Folder) / "1001.R01"));
    EXPECT_TRUE(fs::exists(fs::path(parms.Output_Folder) / "OutputReport.00.txt"));
    ASSERT_TRUE(window.outputReportView);
    EXPECT_TRUE(window.outputReportView->isVisible());
    EXPECT_TRUE(window.outputReportView->windowTitle().contains(QStringLiteral("OutputReport.00.txt")));
    EXPECT_FALSE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
    EXPECT_FALSE(IsRedBold(Child<QPushButton>(window, "Output2Btn")));
    TestSupport::SaveScreenshot(*window.outputReportView, "compute_output_report.png");

    // A second output over the files: No writes nothing.
    const auto before = fs::last_write_time(fs::path(parms.Output_Folder) / "1001.R01");
    boxes.ScriptAnswers({App::IDNO});
    TestSupport::Press(window, "Output2Btn");
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Question);
    EXPECT_EQ(fs::last_write_time(fs::path(parms.Output_Folder) / "1001.R01"), before);
    EXPECT_FALSE(fs::exists(fs::path(parms.Output_Folder) / "OutputReport.01.txt"));
}

// "Obs:" names the shot of the observation with the largest external reliability, whole,
// after the run and for every receiver selected, though each observation of a sectioned
// file carries its shot's position.
TEST_F(ComputeControls, TheResultsNameTheShotOfTheLeastReliableObservation)
{
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_EQ(SolvedRows(), 6);
    auto* label = Child<QLabel>(window, "ExtrelOb");
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Line "))) << label->text().toStdString();

    auto* list = Child<QTableView>(window, "TransponderList");
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        list->setCurrentIndex(list->model()->index(row, 0));
        window.ShowSelectedTransponder();
        QApplication::processEvents();
        const receiver_struct& r = window.receivers[static_cast<std::size_t>(row)];
        ASSERT_GE(r.compute.extrelob, 0);
        ASSERT_LT(static_cast<std::size_t>(r.compute.extrelob), r.fbs.size());
        const FB_struct& fb = r.fbs[static_cast<std::size_t>(r.compute.extrelob)];
        EXPECT_TRUE(fb.has_position);
        ASSERT_GE(fb.s_idx, 0);
        const source_struct& shot = window.sources[static_cast<std::size_t>(fb.s_idx)];
        const QString expected = QStringLiteral("Line %1 SP %2 index %3")
                                     .arg(QString::fromStdString(Utils::FormatDoubleDot(shot.linenum)),
                                          QString::fromStdString(Utils::FormatDoubleDot(shot.num)))
                                     .arg(shot.sps_index);
        EXPECT_EQ(label->text(), expected);
        // Shown whole: every word within the column, every line within the label.
        for (const QString& word : label->text().split(QLatin1Char(' ')))
            EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->contentsRect().width());
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
    }
    TestSupport::SaveScreenshot(*Child<QWidget>(window, "ResultsPanel"), "results_panel_obs.png");
}

TEST_F(ComputeControls, StepParksAfterEachReceiverAndStopEndsTheRunOnce)
{
    TestSupport::Press(window, "StepBtn");
    ASSERT_NE(window.computeThread, nullptr);
    EXPECT_EQ(Child<QPushButton>(window, "PauseBtn")->text(), QStringLiteral("Resume"));
    ASSERT_TRUE(PumpUntilParked());
    EXPECT_EQ(SolvedRows(), 1);
    EXPECT_EQ(Child<QTableView>(window, "TransponderList")->currentIndex().row(), 0);
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Stop"));
    TestSupport::SaveScreenshot(window, "compute_stepping.png");

    // The check box still works during a run, and the run reads it.
    ToggleSolve(3);
    EXPECT_FALSE(window.receivers[3].compute.solve);
    TestSupport::Press(window, "StepBtn");
    ASSERT_TRUE(PumpUntilParked());
    EXPECT_EQ(SolvedRows(), 2);

    // Pause, then Resume runs on without stepping; Pause stops it at the next receiver.
    Child<QPushButton>(window, "PauseBtn")->click();  // "Resume": step off, on it goes
    EXPECT_EQ(Child<QPushButton>(window, "PauseBtn")->text(), QStringLiteral("Pause"));
    Child<QPushButton>(window, "PauseBtn")->click();
    EXPECT_EQ(Child<QPushButton>(window, "PauseBtn")->text(), QStringLiteral("Resume"));
    ASSERT_TRUE(PumpUntil([this] { return window.session.IsIdle() || (window.computeThread != nullptr && window.computeThread->Parked()); }));

    int ends = 0;
    if (window.computeThread != nullptr) {
        CountEnds(ends);
        TestSupport::Press(window, "StartBtn");  // Stop
        ASSERT_TRUE(PumpUntilEnded());
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(ends, 1);
    }
    EXPECT_FALSE(window.receivers[3].status == ReceiverStatus::Solved);
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Start"));
    EXPECT_TRUE(window.session.IsIdle());
}

TEST_F(ComputeControls, StepAndStopTwentyTimesWithoutDeadlock)
{
    for (int loop = 0; loop < 20; ++loop) {
        SCOPED_TRACE(loop);
        for (receiver_struct& r : window.receivers)
            r.compute.solve = true;
        window.RefreshTransponderList();
        TestSupport::Press(window, "StepBtn");
        ASSERT_NE(window.computeThread, nullptr);
        // The check box toggled while the worker runs.
        ToggleSolve(loop % 6);
        ToggleSolve(loop % 6);
        ASSERT_TRUE(PumpUntilParked());
        int ends = 0;
        CountEnds(ends);
        TestSupport::Press(window, "StartBtn");
        ASSERT_TRUE(PumpUntilEnded());
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(ComputeControls, TheDebugLogIsShownAfterTheRun)
{
    window.debugLogPath = (dir.Path() / "debug_network.txt").string();
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_TRUE(window.debugLogView);
    EXPECT_EQ(window.debugLogView->windowTitle().toStdString(), "DEBUG: " + window.debugLogPath);
    EXPECT_TRUE(window.debugLogView->isVisible());
    EXPECT_GT(fs::file_size(window.debugLogPath), 0u);
    window.debugLogView->close();
}

TEST_F(ComputeControls, ClosingDuringARunStopsItAndClosesAfterwards)
{
    TestSupport::Press(window, "StepBtn");
    ASSERT_TRUE(PumpUntilParked());
    // No: the run goes on; Yes: it stops, and the window closes once it has ended.
    boxes.ScriptAnswers({App::IDNO});
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.ComputeRunExists());
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_TRUE(PumpUntil([this] { return !window.isVisible(); }, 2000));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>(2, CloseDuringRunQuestion)));
}

// Escape's and the close's question, still open when the run ends by itself, goes: no
// answer is left to give. Escape's goes as if never asked (the window stays); the close
// asked for is carried out once the run has ended, as the person asked.
TEST_F(ComputeControls, AQuestionStillOpenWhenTheRunEndsGoes)
{
    struct Case {
        const char* name;
        const char* question;
        std::function<void()> ask;
        bool closes;
    };
    const Case cases[] = {
        {"escape", StopRunQuestion,
         [this] { QTest::keyClick(Child<QTabWidget>(window, "PageControl"), Qt::Key_Escape); }, false},
        {"close", CloseDuringRunQuestion, [this] { EXPECT_FALSE(window.close()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (receiver_struct& r : window.receivers) {
            r.compute.solve = true;
            r.status = ReceiverStatus::NotComputed;
        }
        window.RefreshTransponderList();
        TestSupport::Press(window, "StepBtn");
        ASSERT_TRUE(PumpUntilParked());
        // Escape reaches the window's shortcut once the window is active again (the map
        // opened with the run).
        window.activateWindow();
        ASSERT_TRUE(PumpUntil([this] { return window.isActiveWindow(); }, 2000));
        // The real box, answered by its controls.
        Gui::QtMessageService boxesOnScreen;
        App::MessageService* recording = App::SetMessageService(&boxesOnScreen);
        bool openAtTheEnd = true;
        {
            TestSupport::ScriptedModalRunner runner;
            runner.Expect("MessageBox", {TestSupport::Do([&](QDialog& box) {
                // "Resume": the run goes on to its last receiver while the box waits.
                Child<QPushButton>(window, "PauseBtn")->click();
                EXPECT_TRUE(PumpUntilEnded());
                openAtTheEnd = box.isVisible();
            })});
            c.ask();
            ASSERT_EQ(runner.Seen().size(), 1u);
            EXPECT_EQ(runner.Seen()[0].text, c.question);
            EXPECT_EQ(runner.Seen()[0].result, App::IDCANCEL);
        }
        App::SetMessageService(recording);
        EXPECT_FALSE(openAtTheEnd);
        EXPECT_EQ(SolvedRows(), 6);
        EXPECT_FALSE(window.ComputeRunExists());
        EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Start"));
        if (c.closes) {
            EXPECT_TRUE(PumpUntil([this] { return !window.isVisible(); }, 30000));
        } else {
            PumpUntil([] { return false; }, 100);
            EXPECT_TRUE(window.isVisible());
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();
    }
}

// The results panel shows the receiver the list shows and no other: during a run the last
// one adjusted, also when the run has moved on before the panel was brought up to date; no
// results for a receiver not computed; nothing of a project no longer open.
TEST_F(ComputeControls, TheResultsPanelShowsOnlyTheReceiverOfTheList)
{
    auto* station = Child<QLabel>(window, "Station");
    auto* shift = Child<QLabel>(window, "DeltaR");
    const auto stationOf = [this](int row) {
        return QString::fromStdString(Utils::FormatDoubleDot(window.receivers[static_cast<std::size_t>(row)].num));
    };
    for (receiver_struct& r : window.receivers)
        r.status = ReceiverStatus::Solved;
    window.ShowResultsPanel(5);
    ASSERT_EQ(station->text(), stationOf(5));
    // The run's reports come faster than the panel follows: the next receiver is chosen
    // before the panel was brought up to date with the one adjusted.
    window.Compute().ComputeSelectTransponder(0);
    window.Compute().ComputeShowTransponderResults(0);
    window.Compute().ComputeSelectTransponder(1);
    window.Compute().ComputeFlushDisplay();
    EXPECT_EQ(station->text(), stationOf(0));

    // A receiver not computed shows which one it is, and no results, not those shown before.
    window.receivers[3].status = ReceiverStatus::NotComputed;
    window.RefreshTransponderList();
    TransponderList::SelectRow(*Child<QTableView>(window, "TransponderList"), 3);
    window.ShowSelectedTransponder();
    EXPECT_EQ(window.currentRow, 3);
    EXPECT_EQ(station->text(), stationOf(3));
    EXPECT_EQ(shift->text(), QString());
    EXPECT_EQ(Child<QPlainTextEdit>(window, "CoeffList")->toPlainText(), QString());
    TransponderList::SelectRow(*Child<QTableView>(window, "TransponderList"), 2);
    window.ShowSelectedTransponder();
    EXPECT_EQ(station->text(), stationOf(2));

    // Solved, then its observations changed on disk: once read again the shown receiver is
    // to be solved again and its old results go.
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_EQ(SolvedRows(), 6);
    TransponderList::SelectRow(*Child<QTableView>(window, "TransponderList"), 5);
    window.ShowSelectedTransponder();
    ASSERT_NE(shift->text(), QString());
    ASSERT_NE(Child<QLabel>(window, "Easting")->text(), QString());
    const fs::path data = written.dataFiles.front();
    std::string text = TestSupport::ReadFile(data);
    text.erase(text.rfind("\r\n", text.size() - 3) + 2);  // the last receiver's last record
    TestSupport::WriteFile(data, text);
    fs::last_write_time(data, fs::last_write_time(data) + std::chrono::seconds(5));
    ASSERT_TRUE(TestSupport::ImportNow(window));
    ASSERT_EQ(window.receivers[5].status, ReceiverStatus::NotComputed);
    EXPECT_EQ(station->text(), stationOf(5));
    EXPECT_EQ(shift->text(), QString());
    EXPECT_EQ(Child<QLabel>(window, "Easting")->text(), QString());
    TestSupport::SaveScreenshot(window, "results_panel_after_reread.png");

    // Another project, read from its files: nothing of this one's receiver stays.
    survey_spec_struct spec;
    spec.name = "Other";
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.kinds = ObservationKinds::Picks;
    TestSupport::TempDir otherDir;
    const Survey other(spec);
    const auto otherWritten = WriteSurveyProject(other, otherDir.Path());
    window.projectPath = otherWritten.projectFile.string();
    window.rmdPath = ProjectRules::RmdPathOf(window.projectPath);
    window.Project().OpenProject();
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    ASSERT_EQ(window.receivers.size(), 3u);
    EXPECT_EQ(station->text(), QString());
    EXPECT_EQ(shift->text(), QString());
    EXPECT_EQ(Child<QLabel>(window, "Easting")->text(), QString());
    window.Plots().CloseNetworkPlot();
}

// The Output SPS buttons' red bold caption says results wait to be written; a disabled
// button, or one in a disabled tool bar or panel, is drawn grey and regular as any other.
TEST_F(ComputeControls, APendingOutputButtonLooksDisabledWhileDisabled)
{
    window.Compute().ShowOutputPending(true);
    struct Case {
        const char* button;
        std::function<void(bool)> enable;
    };
    const Case cases[] = {
        {"OutputBtn", [this](bool on) { Child<QPushButton>(window, "OutputBtn")->setEnabled(on); }},
        {"OutputBtn", [this](bool on) { Child<QToolBar>(window, "ToolBar")->setEnabled(on); }},
        {"Output2Btn", [this](bool on) { Child<QPushButton>(window, "Output2Btn")->setEnabled(on); }},
        {"Output2Btn", [this](bool on) { Child<QPushButton>(window, "Output2Btn")->parentWidget()->setEnabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = Child<QPushButton>(window, c.button);
        EXPECT_TRUE(IsRedBold(button));
        EXPECT_GT(RedPixels(button), 0);
        c.enable(false);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->font().bold());
        EXPECT_NE(button->palette().color(QPalette::ButtonText), QColor(Qt::red));
        EXPECT_EQ(RedPixels(button), 0);
        TestSupport::SaveScreenshot(*button, std::string("output_pending_disabled_") + c.button + ".png");
        c.enable(true);
        EXPECT_TRUE(IsRedBold(button));
        EXPECT_GT(RedPixels(button), 0);
    }
    window.Compute().ShowOutputPending(false);
    EXPECT_FALSE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
}

// While input files are read both Output SPS buttons are greyed out, pending or not, and
// come back red once the reading ends.
TEST_F(ComputeControls, BothOutputButtonsLookDisabledWhileInputFilesAreRead)
{
    window.Compute().ShowOutputPending(true);
    std::atomic<bool> release{false};
    ASSERT_TRUE(window.RunImport(
        Gui::SessionState::Importing,
        [&](ImportJob&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        },
        nullptr));
    for (const char* name : {"OutputBtn", "Output2Btn"}) {
        SCOPED_TRACE(name);
        auto* button = Child<QPushButton>(window, name);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->font().bold());
        EXPECT_EQ(RedPixels(button), 0);
        TestSupport::SaveScreenshot(*button, std::string("output_while_reading_") + name + ".png");
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    release = true;
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    for (const char* name : {"OutputBtn", "Output2Btn"}) {
        SCOPED_TRACE(name);
        auto* button = Child<QPushButton>(window, name);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(IsRedBold(button));
        EXPECT_GT(RedPixels(button), 0);
    }
}

TEST_F(ComputeControls, CommandsThatChangeTheListsAreRefusedWhileARunExists)
{
    TestSupport::Press(window, "StepBtn");
    ASSERT_TRUE(PumpUntilParked());
    struct Case {
        const char* command;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Output SPS", [this] { TestSupport::Press(window, "OutputBtn"); }},
        {"Data Format", [this] { window.FilePages().FBFileFormatBtnClick(); }},
        {"Report", [this] { Child<QPushButton>(window, "ReportBtn")->click(); }},
        {"Load Adjustment Defaults", [this] { window.Tools().MainMenuToolsLoadAdjustmentDefaultsClick(); }},
        {"Load Project Defaults", [this] { window.Tools().MainMenuToolsLoadProjectDefaultsClick(); }},
        {"Open Project", [this] { window.Project().MainMenuFileOpenProjectClick(); }},
        {"Open Project", [this] { window.Project().OpenRecentProject("Window"); }},  // a recent project
        {"New Project", [this] { window.Project().MainMenuFileNewProjectClick(); }},
        {"Network plot", [this] { window.PlotBtnClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TestSupport::ScopedRecordingMessageService refused;
        c.run();
        ASSERT_EQ(refused.Messages().size(), 1u);
        EXPECT_EQ(refused.Messages()[0].kind, App::MessageKind::Information);
        EXPECT_EQ(refused.Texts()[0], std::string(c.command) + " disabled when transponder computation is running");
    }
    EXPECT_FALSE(fs::exists(fs::path(parms.Output_Folder) / "1001.R01"));
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
}

TEST_F(ComputeControls, RefusedStarts)
{
    // An empty "Format" column refuses before the database is touched.
    {
        const fs::path database = DBManager::DatabasePath(window.mainParms);
        FileListItems::Append(*Child<QTreeWidget>(window, "XDstList"), FileRow{"line.txt", 0.0, 0, ""});
        const auto stamp = fs::last_write_time(database);
        TestSupport::ScopedRecordingMessageService refused;
        TestSupport::Press(window, "StartBtn");
        EXPECT_EQ(window.computeThread, nullptr);
        EXPECT_EQ(refused.Texts(), std::vector<std::string>{DataFileWithoutFormatMessage});
        EXPECT_EQ(Child<QTabWidget>(window, "PageControl")->currentWidget(), Child<QWidget>(window, "FBPage"));
        EXPECT_EQ(fs::last_write_time(database), stamp);
        FileListItems::Remove(*Child<QTreeWidget>(window, "XDstList"), FileListItems::Count(*Child<QTreeWidget>(window, "XDstList")) - 1);
        window.modified = false;
    }
    // Max iterations 0 with a pick SD of 0: only the first group is reported, its panel opened.
    {
        window.mainParms.Max_Iterations = 0;
        window.mainParms.Default_Fb_Sd = 0.0f;
        QAbstractButton* button = ParmsButtons(window)[0];
        button->setChecked(false);
        window.Settings().ParmsBtnClick(button);
        TestSupport::ScopedRecordingMessageService refused;
        TestSupport::Press(window, "StartBtn");
        EXPECT_EQ(window.computeThread, nullptr);
        EXPECT_EQ(refused.Texts(), std::vector<std::string>{
                                       "Maximum iterations is 0\n\nEnter a whole number from 1 to 999 in Max iterations."});
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(Child<QWidget>(window, "ComputeParmsPanel")->isVisible());
        EXPECT_EQ(Child<QTabWidget>(window, "PageControl")->currentWidget(), Child<QWidget>(window, "OptionsPage"));
        window.mainParms.Max_Iterations = parms.Max_Iterations;
        window.mainParms.Default_Fb_Sd = parms.Default_Fb_Sd;
    }
    // Nothing ticked to solve: an information box says what to tick, and no run starts.
    for (const char* button : {"StartBtn", "StepBtn"}) {
        SCOPED_TRACE(button);
        for (int row = 0; row < 6; ++row)
            if (window.receivers[static_cast<std::size_t>(row)].compute.solve)
                ToggleSolve(row);
        Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "FBPage"));
        TestSupport::ScopedRecordingMessageService refused;
        TestSupport::Press(window, button);
        ASSERT_TRUE(PumpUntil([this] { return window.session.IsIdle(); }));
        EXPECT_EQ(window.computeThread, nullptr);
        ASSERT_EQ(refused.Texts(), std::vector<std::string>{NothingToSolveMessage});
        EXPECT_EQ(refused.Messages()[0].kind, App::MessageKind::Information);
        EXPECT_EQ(Child<QTabWidget>(window, "PageControl")->currentWidget(), Child<QWidget>(window, "OptionsPage"));
        EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Start"));
        EXPECT_EQ(Child<QPushButton>(window, "PauseBtn")->text(), QStringLiteral("Pause"));
        EXPECT_FALSE(Child<QPushButton>(window, "PauseBtn")->isEnabled());
        EXPECT_EQ(SolvedRows(), 0);
    }
    // One ticked: it is solved.
    ToggleSolve(2);
    TestSupport::ScopedRecordingMessageService none;
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_TRUE(none.Texts().empty()) << none.Texts().front();
    EXPECT_EQ(SolvedRows(), 1);
}

TEST_F(ComputeControls, RmdModeSteersRunsByItsButtons)
{
    window.rmdParms.Rmd_Parms.RMD_Win_Len = 10;
    window.rmdParms.Rmd_Parms.RMD_Win_Inc = 5;
    window.rmdParms.Rmd_Parms.RMD_DR_Threshold = 2.5;
    window.rmdParms.Rmd_Parms.RMD_DR_Threshold_Len = 3;
    window.rmdParms.Rmd_Parms.RMD_Max_Failures = 50;
    Child<QCheckBox>(window, "RMDEnable")->click();
    EXPECT_TRUE(window.mainParms.Rmd_Parms.RMD_Enable);
    EXPECT_FALSE(Child<QPushButton>(window, "StartBtn")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "StepBtn")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(window, "RMDWinLen")->text(), QStringLiteral("10"));
    EXPECT_TRUE(Child<QToolBar>(window, "ToolBar")->findChild<QAction*>(QStringLiteral("RMDControlPanelAction"))->isVisible());

    Child<QCheckBox>(window, "RMDBatch")->click();
    EXPECT_FALSE(Child<QPushButton>(window, "RMDForeBtn")->isEnabled());
    EXPECT_TRUE(window.mainParms.Rmd_Batch && window.rmdParms.Rmd_Batch);
    Child<QCheckBox>(window, "RMDBatch")->click();
    EXPECT_TRUE(Child<QPushButton>(window, "RMDForeBtn")->isEnabled());

    // Next window without a run: the run waits at the first window.
    TestSupport::Press(window, "RMDForeBtn");
    ASSERT_NE(window.computeThread, nullptr);
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Start"));  // no stop button outside batch mode
    EXPECT_FALSE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
    ASSERT_TRUE(PumpUntilParked());
    EXPECT_EQ(window.computeThread->RunControlMode(), RunControlWaiting);
    TestSupport::SaveScreenshot(window, "compute_rmd_window.png");

    TestSupport::Press(window, "RMDForeBtn");
    EXPECT_FALSE(Child<QPushButton>(window, "StartBtn")->isEnabled());
    ASSERT_TRUE(PumpUntilParked());
    EXPECT_EQ(window.computeThread->RunControlMode(), RunControlWaiting);
    TestSupport::Press(window, "RMDResumeBtn");
    EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(ShowsIcon(Child<QPushButton>(window, "StartBtn"), QStyle::SP_MediaStop));
    EXPECT_TRUE(Child<QPushButton>(window, "StartBtn")->isEnabled());
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(SolvedRows(), 1);  // one receiver outside batch mode
    EXPECT_FALSE(Child<QPushButton>(window, "StartBtn")->isEnabled());

    Child<QCheckBox>(window, "RMDEnable")->click();
    EXPECT_TRUE(Child<QPushButton>(window, "StartBtn")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(window, "StepBtn")->isEnabled());
    EXPECT_FALSE(window.mainParms.Rmd_Parms.RMD_Enable);
}

// A run that solves every receiver leaves results to write, whether RMD looked at them
// first in batch or not: the Output SPS captions turn red as the run starts.
TEST_F(ComputeControls, EveryRunThatSolvesAllReddensTheOutputButtons)
{
    window.rmdParms.Rmd_Parms.RMD_Win_Len = 10;
    window.rmdParms.Rmd_Parms.RMD_Win_Inc = 5;
    window.rmdParms.Rmd_Parms.RMD_Max_Failures = 50;
    struct Case {
        const char* name;
        bool rmd;
    };
    const Case cases[] = {{"normal Start", false}, {"RMD in batch", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAbstractItemModel* model = Child<QTableView>(window, "TransponderList")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->data(model->index(row, 0), Qt::CheckStateRole).toInt() != Qt::Checked)
                ToggleSolve(row);
        window.Compute().ShowOutputPending(false);
        if (Child<QCheckBox>(window, "RMDEnable")->isChecked() != c.rmd)
            Child<QCheckBox>(window, "RMDEnable")->click();
        if (Child<QCheckBox>(window, "RMDBatch")->isChecked() != c.rmd)
            Child<QCheckBox>(window, "RMDBatch")->click();
        TestSupport::Press(window, c.rmd ? "RMDResumeBtn" : "StartBtn");
        ASSERT_NE(window.computeThread, nullptr);
        ASSERT_TRUE(PumpUntilEnded());
        EXPECT_EQ(SolvedRows(), 6);
        EXPECT_TRUE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
        EXPECT_TRUE(IsRedBold(Child<QPushButton>(window, "Output2Btn")));
        EXPECT_TRUE(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled());
    }
}

// However short the run, the map shows the receiver the list shows: a run stopped before
// it reached a receiver leaves no receiver of its own. The map and the results show it
// with its observations, also when none were in memory (a project opened from its
// database holds none until a receiver is chosen). Start with nothing to solve starts no
// run and leaves the map on that receiver.
TEST_F(ComputeControls, TheMapShowsTheListsReceiverAfterAnyRun)
{
    struct Case {
        const char* name;
        bool solve;          // every row's solve flag before Start
        bool stopAtOnce;     // Stop pressed right after Start (a double click)
        bool noObservations; // no receiver holds its observations in memory
    };
    const Case cases[] = {
        {"stopped_at_once", true, true, false},
        {"nothing_to_solve", false, false, false},
        {"whole_run", true, false, false},
        {"opened_from_database_stopped_at_once", true, true, true},
    };
    QTableView& list = *Child<QTableView>(window, "TransponderList");
    QLabel& extrelOb = *Child<QLabel>(window, "ExtrelOb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (receiver_struct& r : window.receivers) {
            r.compute.solve = c.solve;
            if (c.noObservations)
                r.fbs.clear();
        }
        extrelOb.clear();
        window.RefreshTransponderList();
        // A short run can start and end within one turn of the event loop: the session's
        // states say that it ran.
        bool ran = false;
        const std::function<void(Gui::SessionState)> stateChanged = window.session.OnStateChanged;
        window.session.OnStateChanged = [&ran, &stateChanged](Gui::SessionState state) {
            ran = ran || state == Gui::SessionState::Running;
            stateChanged(state);
        };
        TestSupport::ScopedRecordingMessageService started;
        TestSupport::Press(window, "StartBtn");
        if (c.stopAtOnce && window.computeThread != nullptr)
            Child<QPushButton>(window, "StartBtn")->click();
        const bool ended = PumpUntilEnded();
        window.session.OnStateChanged = stateChanged;
        ASSERT_TRUE(ended);
        ASSERT_EQ(ran, c.solve);
        EXPECT_EQ(started.Texts(), c.solve ? std::vector<std::string>{} : std::vector<std::string>{NothingToSolveMessage});
        // The map's queued redraws: at least a moment, and until it shows the list's receiver,
        // however loaded the machine.
        PumpUntil([] { return false; }, 50);
        PumpUntil(
            [&] {
                const int focused = TransponderList::FocusedRow(list);
                return window.networkPlot && focused >= 0 && window.networkPlot->Scene().current == focused &&
                       static_cast<std::size_t>(focused) < window.networkPlot->Scene().receivers.size() &&
                       window.networkPlot->Scene().receivers[static_cast<std::size_t>(focused)].active;
            },
            5000);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();

        const int row = TransponderList::FocusedRow(list);
        ASSERT_GE(row, 0);
        EXPECT_EQ(window.currentRow, row);
        ASSERT_TRUE(window.networkPlot);
        TNetworkPlot& map = *window.networkPlot;
        ASSERT_TRUE(map.SingleRxBtn->isChecked());
        const receiver_struct& shown = window.receivers[static_cast<std::size_t>(row)];
        // As drawn at the run's end, and again after Zoom Extents.
        for (const char* view : {"run end", "zoom extents"}) {
            SCOPED_TRACE(view);
            if (std::string(view) == "zoom extents")
                map.ZoomExtentsBtn->click();
            EXPECT_EQ(map.Scene().current, row);
            for (std::size_t k = 0; k < window.receivers.size(); ++k)
                EXPECT_EQ(map.Scene().receivers[k].active, static_cast<int>(k) == row) << k;
            const Network::Geometry& g = map.Geometry();
            EXPECT_LE(g.MinE, shown.compute.E);
            EXPECT_GE(g.MaxE, shown.compute.E);
            EXPECT_LE(g.MinN, shown.compute.N);
            EXPECT_GE(g.MaxN, shown.compute.N);
            ASSERT_TRUE(map.Content().receivers[static_cast<std::size_t>(row)].drawn);
            const int x = map.Content().receivers[static_cast<std::size_t>(row)].x;
            const int y = map.Content().receivers[static_cast<std::size_t>(row)].y;
            EXPECT_TRUE(map.CurrentView().Contains(x, y));
            EXPECT_EQ(map.Picture().pixelColor(x, y), QColor(0, 255, 0));  // the receiver's cross
            // The easting of the last point drawn, the receiver's cross, to a pixel.
            const QString eastingText = map.StatusPanels[0]->text();
            ASSERT_TRUE(eastingText.startsWith(QStringLiteral("E: ")));
            EXPECT_NEAR(eastingText.mid(3).toDouble(), shown.compute.E, 0.5 / g.ScaleE + 0.05);
            // The receiver alone, with the lines of its observations.
            EXPECT_FALSE(shown.fbs.empty());
            EXPECT_EQ(map.NumVisNodes->text(), QStringLiteral("1"));
            if (shown.status == ReceiverStatus::Solved) {
                EXPECT_GT(map.NumGoodObs->text().toInt(), 0);
            }
        }
        // The results name the shot of its least reliable observation.
        if (shown.status == ReceiverStatus::Solved) {
            EXPECT_TRUE(extrelOb.text().startsWith(QStringLiteral("Line "))) << extrelOb.text().toStdString();
        }
        TestSupport::SaveScreenshot(map, std::string("compute_map_after_") + c.name + ".png");
    }
}

// Answers a question only once the run waits after its first receiver, as a person still
// reading it while the steps before the run end and the run begins would.
class AnswerOnceTheRunWaits : public TestSupport::ScopedRecordingMessageService {
public:
    explicit AnswerOnceTheRunWaits(TFBMain& window) : window_(window) {}
    int ShowMessage(App::MessageKind kind, const std::string& text, int buttons) override
    {
        const int answer = RecordingMessageService::ShowMessage(kind, text, buttons);
        EXPECT_TRUE(PumpUntil([this] { return window_.computeThread != nullptr && window_.computeThread->Parked(); }));
        return answer;
    }

private:
    TFBMain& window_;
};

// Stop and Escape end what Start began at any moment: during its steps before the run
// (the changed files read, the computed records written) no run starts; during the run it
// ends after the receiver it works on. A no to Escape's question changes nothing.
TEST_F(ComputeControls, StopAndEscapeTakeEffectAtAnyMomentAfterStart)
{
    enum class Moment { Steps, Run };
    enum class How { StopButton, Escape, EscapeAnsweredInTheRun };
    struct Case {
        const char* name;
        const char* button;  // Start or Step
        Moment moment;
        How how;
        int answer;        // to Escape's question
        int leftToSolve;   // rows still to solve once the work has ended
    };
    const Case cases[] = {
        {"stop button during the steps", "StartBtn", Moment::Steps, How::StopButton, 0, 6},
        {"escape during the steps, yes", "StartBtn", Moment::Steps, How::Escape, App::IDYES, 6},
        {"escape during the steps, no", "StartBtn", Moment::Steps, How::Escape, App::IDNO, 0},
        {"escape during the steps, yes once the run began", "StepBtn", Moment::Steps, How::EscapeAnsweredInTheRun,
         App::IDYES, 5},
        {"stop button during the run", "StepBtn", Moment::Run, How::StopButton, 0, 5},
        {"escape during the run, yes", "StepBtn", Moment::Run, How::Escape, App::IDYES, 5},
        {"escape during the run, no", "StepBtn", Moment::Run, How::Escape, App::IDNO, 0},
    };
    auto* start = Child<QPushButton>(window, "StartBtn");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (receiver_struct& r : window.receivers)
            r.compute.solve = true;
        window.RefreshTransponderList();
        std::unique_ptr<TestSupport::ScopedRecordingMessageService> service;
        if (c.how == How::EscapeAnsweredInTheRun)
            service = std::make_unique<AnswerOnceTheRunWaits>(window);
        else
            service = std::make_unique<TestSupport::ScopedRecordingMessageService>();
        TestSupport::RecordingMessageService& asked = *service;
        asked.ScriptAnswers({c.answer});
        // Escape reaches the window's shortcut wherever the focus is in it.
        window.activateWindow();
        ASSERT_TRUE(PumpUntil([this] { return window.isActiveWindow(); }, 2000));
        if (c.moment == Moment::Steps) {
            // No event runs between the clicks: the steps are still under way.
            Child<QPushButton>(window, c.button)->click();
            ASSERT_FALSE(window.session.IsIdle());
            ASSERT_EQ(window.computeThread, nullptr);
            EXPECT_EQ(start->text(), QStringLiteral("Stop"));
            EXPECT_TRUE(ShowsIcon(start, QStyle::SP_MediaStop));
            EXPECT_TRUE(start->isEnabled() && start->isEnabledTo(&window));
        } else {
            TestSupport::Press(window, c.button);
            ASSERT_TRUE(PumpUntilParked());
        }
        if (c.how == How::StopButton) {
            start->click();
        } else {
            QTest::keyClick(Child<QTabWidget>(window, "PageControl"), Qt::Key_Escape);
        }
        if (c.answer == App::IDNO && c.moment == Moment::Run)
            Child<QPushButton>(window, "PauseBtn")->click();  // "Resume": on to the end
        ASSERT_TRUE(PumpUntilEnded());
        const std::string question = c.moment == Moment::Steps ? "Stop reading transponders?" : StopRunQuestion;
        EXPECT_EQ(asked.Texts(),
                  c.how == How::StopButton ? std::vector<std::string>{} : std::vector<std::string>{question});
        const auto left = std::count_if(window.receivers.begin(), window.receivers.end(),
                                        [](const receiver_struct& r) { return r.compute.solve; });
        EXPECT_EQ(left, c.leftToSolve);
        EXPECT_EQ(start->text(), QStringLiteral("Start"));
        EXPECT_TRUE(ShowsIcon(start, QStyle::SP_MediaPlay));
        EXPECT_TRUE(start->isEnabled());
        EXPECT_TRUE(Child<QToolBar>(window, "ToolBar")->isEnabled());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();
    }
}

// Runs the window's synchronised calls as the program does and, once, an act of the person
// right after the first call in which `when` holds: the worker waits meanwhile, so the act
// lands at that step of the run.
class ActAtRunStep final : public App::Synchronizer {
public:
    ActAtRunStep(std::function<bool()> when, std::function<void()> act)
        : when_(std::move(when)), act_(std::move(act)), inner_(App::GetSynchronizer()), previous_(App::SetSynchronizer(this))
    {
    }
    ~ActAtRunStep() override { App::SetSynchronizer(previous_); }
    void Synchronize(const std::function<void()>& call) override
    {
        inner_.Synchronize([this, &call] {
            call();
            if (!acted_ && when_()) {
                acted_ = true;
                act_();
            }
        });
    }
    bool Acted() const { return acted_; }

private:
    std::function<bool()> when_;
    std::function<void()> act_;
    App::Synchronizer& inner_;
    App::Synchronizer* previous_;
    bool acted_ = false;  // read and written on the window thread only
};

// What a run stopped in the middle of a receiver's movement detection must leave of it.
struct kept_receiver_struct {
    RmdStatus rmdStatus;
    int rmdCount;
    ReceiverStatus status;
    bool solved;
    bool solve;
    double E;
    double N;
    std::string label;
    bool operator==(const kept_receiver_struct&) const = default;
};

void PrintTo(const kept_receiver_struct& k, std::ostream* os)
{
    *os << "rmd " << static_cast<int>(k.rmdStatus) << " count " << k.rmdCount << " status "
        << static_cast<int>(k.status) << " solved " << k.solved << " tick " << k.solve << " E " << k.E << " N " << k.N
        << " label " << k.label;
}

kept_receiver_struct KeptOf(const receiver_struct& r)
{
    return {r.rmd_status, r.rmd_count, r.status, r.solved, r.compute.solve, r.compute.E, r.compute.N, r.label};
}

// How the person stops a run while a receiver's movement detection is under way.
enum class StopBy { StopButton, CloseYesNoSave, Escape, EndFromOutside };

struct stop_case_struct {
    const char* name;
    bool batch;  // else one receiver, stepped window by window
    StopBy by;
};

void PrintTo(const stop_case_struct& c, std::ostream* os) { *os << c.name; }

class StopDuringMovementDetection : public ComputeControls, public ::testing::WithParamInterface<stop_case_struct> {
protected:
    void SetBatch(bool batch)
    {
        if (!Child<QCheckBox>(window, "RMDEnable")->isChecked())
            Child<QCheckBox>(window, "RMDEnable")->click();
        if (Child<QCheckBox>(window, "RMDBatch")->isChecked() != batch)
            Child<QCheckBox>(window, "RMDBatch")->click();
    }
    void TickAll()
    {
        QAbstractItemModel* model = Child<QTableView>(window, "TransponderList")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->data(model->index(row, 0), Qt::CheckStateRole).toInt() != Qt::Checked)
                ToggleSolve(row);
    }
    kept_receiver_struct Stored(std::int32_t id)
    {
        std::vector<receiver_struct> stored;
        EXPECT_TRUE(DBManager(parms).ReadReceivers(stored, false, true));
        for (const receiver_struct& r : stored)
            if (r.id == id)
                return KeptOf(r);
        ADD_FAILURE() << "receiver " << id << " not stored";
        return {};
    }
};

// A stop that comes while a receiver's movement detection is under way leaves that
// receiver as it was before the run: its RMD state, its result and its tick, in the list
// and in the database, whichever way the person stops the run. The receivers done before
// it keep their new results.
TEST_P(StopDuringMovementDetection, LeavesTheReceiverWorkedOnAsItWas)
{
    const stop_case_struct& c = GetParam();
    struct EndForgotten {
        ~EndForgotten() { Gui::ClearProgramEndRequest(); }
    } forget;
    window.rmdParms.Rmd_Parms.RMD_Win_Len = 10;
    window.rmdParms.Rmd_Parms.RMD_Win_Inc = 5;
    window.rmdParms.Rmd_Parms.RMD_DR_Threshold = 2.5;
    window.rmdParms.Rmd_Parms.RMD_DR_Threshold_Len = 3;
    window.rmdParms.Rmd_Parms.RMD_Max_Failures = 50;
    // What the person had: a batch run of every receiver, then every receiver ticked again.
    SetBatch(true);
    TickAll();
    TestSupport::Press(window, "RMDResumeBtn");
    ASSERT_TRUE(PumpUntilEnded());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<TLogView*>(top))
            top->close();
    TickAll();
    SetBatch(c.batch);
    // The fourth receiver: a batch is stopped there, a single run works on it.
    const int target = 3;
    if (!c.batch)
        for (int row = 0; row < target; ++row)
            ToggleSolve(row);
    // Start's steps give the window lists of their own: looked up each time.
    const auto worked = [this, target]() -> const receiver_struct& {
        return window.receivers[static_cast<std::size_t>(target)];
    };
    const kept_receiver_struct before = KeptOf(worked());
    ASSERT_EQ(before.rmdStatus, RmdStatus::Ok);
    ASSERT_TRUE(before.solve);
    // As stored: the ticks go with Start's first steps.
    kept_receiver_struct storedBefore = Stored(worked().id);
    ASSERT_EQ(storedBefore.rmdStatus, RmdStatus::Ok);
    storedBefore.solve = true;
    window.modified = true;

    Gui::QtMessageService boxesOnScreen;
    App::MessageService* recording = App::SetMessageService(&boxesOnScreen);
    TestSupport::ScriptedModalRunner runner;
    if (c.by == StopBy::CloseYesNoSave) {
        runner.Expect("MessageBox", {TestSupport::Click("YesBtn")});
        runner.Expect("MessageBox", {TestSupport::Click("NoBtn")});
    } else if (c.by == StopBy::Escape) {
        runner.Expect("MessageBox", {TestSupport::Click("YesBtn")});
    }
    std::string labelAtStop;
    {
        // At the receiver's first window.
        ActAtRunStep act(
            [&] { return window.currentRow == target && worked().label.rfind("Win ", 0) == 0; },
            [&] {
                labelAtStop = worked().label;
                switch (c.by) {
                case StopBy::StopButton:
                    Child<QPushButton>(window, "StartBtn")->click();
                    break;
                case StopBy::CloseYesNoSave:
                    window.close();
                    break;
                case StopBy::Escape:
                    emit Child<QShortcut>(window, "StopWorkShortcut")->activated();
                    break;
                case StopBy::EndFromOutside:
                    window.EndOnRequest();
                    // Its close is queued: it comes before the worker's next call.
                    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
                    break;
                }
            });
        TestSupport::Press(window, c.batch ? "RMDResumeBtn" : "RMDForeBtn");
        ASSERT_TRUE(PumpUntil([&] { return act.Acted(); }));
        ASSERT_TRUE(PumpUntilEnded());
    }
    const bool closes = c.by == StopBy::CloseYesNoSave || c.by == StopBy::EndFromOutside;
    if (closes) {
        EXPECT_TRUE(PumpUntil([this] { return !window.isVisible(); }));
    }
    App::SetMessageService(recording);
    EXPECT_EQ(runner.Pending(), 0u);
    EXPECT_EQ(labelAtStop.rfind("Win ", 0), 0u) << labelAtStop;

    EXPECT_EQ(KeptOf(worked()), before);
    EXPECT_EQ(Stored(worked().id), storedBefore);
    // The list shows it so.
    const auto* model = static_cast<const TransponderListModel*>(Child<QTableView>(window, "TransponderList")->model());
    ASSERT_NE(model->CachedRow(target), nullptr);
    EXPECT_EQ(*model->CachedRow(target), TransponderRowOf(worked()));
    EXPECT_TRUE(model->CachedRow(target)->solve);
    // Done before it: new results; after it: still to do.
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const receiver_struct& r = window.receivers[static_cast<std::size_t>(row)];
        if (row < target) {
            EXPECT_FALSE(r.compute.solve);
            EXPECT_FALSE(Stored(r.id).solve);
        } else {
            EXPECT_TRUE(r.compute.solve);
            EXPECT_TRUE(Stored(r.id).solve);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, StopDuringMovementDetection,
    ::testing::Values(stop_case_struct{"BatchStopButton", true, StopBy::StopButton},
                      stop_case_struct{"BatchCloseYesThenNoToSave", true, StopBy::CloseYesNoSave},
                      stop_case_struct{"BatchEscapeYes", true, StopBy::Escape},
                      stop_case_struct{"BatchEndFromOutside", true, StopBy::EndFromOutside},
                      stop_case_struct{"SingleSteppedCloseYesThenNoToSave", false, StopBy::CloseYesNoSave},
                      stop_case_struct{"SingleSteppedEscapeYes", false, StopBy::Escape},
                      stop_case_struct{"SingleSteppedEndFromOutside", false, StopBy::EndFromOutside}),
    [](const ::testing::TestParamInfo<stop_case_struct>& info) { return std::string(info.param.name); });

// A solve flag ticked while the window's work runs on copies of the lists (Plot's import,
// a database write, Start's steps) is the one the lists hold once the work has ended, and
// the one the run then follows.
TEST_F(ComputeControls, SolveFlagsTickedWhileWorkRunsAreKept)
{
    struct Case {
        const char* name;
        bool solveBefore;  // every row's flag before the work
        bool runs;         // a run follows the work
        std::function<void()> work;
    };
    const Case cases[] = {
        {"Plot reads the changed files", true, false, [this] { Child<QPushButton>(window, "PlotBtn")->click(); }},
        {"the database is written", false, false,
         [this] {
             window.RunImport(Gui::SessionState::Saving,
                              [this](ImportJob& job) { return window.WriteDatabase(job.Context, nullptr); }, nullptr);
         }},
        {"Start's steps before the run", true, true, [this] { Child<QPushButton>(window, "StartBtn")->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (receiver_struct& r : window.receivers) {
            r.compute.solve = c.solveBefore;
            r.status = ReceiverStatus::NotComputed;
        }
        window.RefreshTransponderList();
        c.work();
        ASSERT_FALSE(window.session.IsIdle());
        ASSERT_EQ(window.computeThread, nullptr);
        ToggleSolve(2);
        const auto* model = static_cast<const TransponderListModel*>(Child<QTableView>(window, "TransponderList")->model());
        // The worker may still be copying the window's lists: the list shows the tick at
        // once, the receiver takes it once the work has ended.
        EXPECT_EQ(model->CachedRow(2)->solve, !c.solveBefore);
        EXPECT_EQ(window.receivers[2].compute.solve, c.solveBefore);
        ASSERT_TRUE(PumpUntilEnded());
        const receiver_struct& ticked = window.receivers[2];
        EXPECT_EQ(ticked.compute.solve, !c.solveBefore);
        EXPECT_EQ(model->CachedRow(2)->solve, !c.solveBefore);
        // The run follows the ticks: it solves every row but the one unticked.
        if (c.runs) {
            for (int row = 0; row < 6; ++row)
                EXPECT_EQ(window.receivers[static_cast<std::size_t>(row)].status == ReceiverStatus::Solved, row != 2)
                    << row;
        }
        window.Plots().CloseNetworkPlot();
    }
}

// The work copies the window's lists on the worker, whatever the lists hold, and the work
// sees them as the window held them when it began.
TEST_F(ComputeControls, TheWorkCopiesTheWindowsListsOnTheWorker)
{
    window.receivers[3].label = "copied";
    std::thread::id copiedOn;
    std::size_t receiversCopied = 0;
    std::size_t sourcesCopied = 0;
    std::string label;
    ASSERT_TRUE(window.RunImport(
        Gui::SessionState::Saving,
        [&](ImportJob& job) {
            copiedOn = job.ListsCopiedOn();
            receiversCopied = job.Lists.Transponders.size();
            sourcesCopied = job.Lists.Sources.size();
            label = job.Lists.Transponders.at(3).label;
            return true;
        },
        nullptr));
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_NE(copiedOn, std::thread::id());
    EXPECT_NE(copiedOn, std::this_thread::get_id());
    EXPECT_EQ(receiversCopied, window.receivers.size());
    EXPECT_EQ(sourcesCopied, window.sources.size());
    EXPECT_EQ(label, "copied");
    // The job's lists are the window's now.
    EXPECT_EQ(window.receivers.size(), 6u);
    EXPECT_EQ(window.receivers[3].label, "copied");
}

TEST_F(ComputeControls, OutputWithoutInstrumentCodesShowsTheReceiverPage)
{
    Child<QListWidget>(window, "OutputComponentList")->clear();
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    TestSupport::Press(window, "Output2Btn");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No output components configured"});
    EXPECT_EQ(Child<QTabWidget>(window, "PageControl")->currentWidget(), Child<QWidget>(window, "ReceiverPage"));
    EXPECT_FALSE(fs::exists(fs::path(parms.Output_Folder) / "1001.R01"));
}

// The output buttons turn black once the files are written, also when the report warns of
// receivers it left out; they stay red while a file of the output could not be stored.
// An output folder the project gives relative to its working folder ("./Output"): the
// files go there, and the report and its window name the folder whole.
TEST_F(ComputeControls, TheOutputReportNamesARelativeFolderWhole)
{
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    // As opening the project sets it.
    window.SetWorkingFolder(ProjectWorkingFolder(written.projectFile.string()));
    ASSERT_FALSE(window.workingFolder.empty());
    struct Case {
        const char* field;
        fs::path out;
    };
    const std::vector<Case> cases{{"./Relative Output", fs::path(window.workingFolder) / "Relative Output"},
                                  {"", fs::path(window.workingFolder)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("output folder \"") + c.field + "\"");
        Child<QLineEdit>(window, "OutputFolder")->setText(QString::fromStdString(c.field));
        boxes.ScriptAnswers({App::IDYES});  // the question to replace existing files, if asked
        TestSupport::Press(window, "OutputBtn");
        ASSERT_TRUE(window.session.IsIdle());
        EXPECT_TRUE(fs::exists(c.out / "1001.R01"));
        ASSERT_TRUE(window.outputReportView);
        EXPECT_EQ(window.outputReportView->windowTitle().toStdString(), (c.out / "OutputReport.00.txt").string());
        const std::string shown = window.outputReportView->MainLog->toPlainText().toStdString();
        EXPECT_NE(shown.find((c.out / "1001.R01").string() + "\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("./"), std::string::npos) << shown;
        window.outputReportView->close();
    }
}

TEST_F(ComputeControls, OutputButtonsTurnBlackOnceTheFilesAreWritten)
{
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_EQ(SolvedRows(), 6);
    const fs::path out = parms.Output_Folder;
    const std::vector<receiver_struct> preplot = window.importState.Preplot;
    ASSERT_EQ(preplot.size(), 6u);
    const receiver_struct missing = window.receivers[2];
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::string warning;  // empty: none
        bool stillPending;
    };
    const std::vector<Case> cases{
        {"a folder where the line's file goes",
         [&] {
             fs::create_directories(out / "1001.R01");
             boxes.ScriptAnswers({App::IDYES});  // the question to replace existing files
         },
         "0 of 6 receivers written: see the report\nUnable to write " + (out / "1001.R01").string() + ": it is a folder",
         true},
        {"a solved transponder without its preplot station",
         [&] {
             std::erase_if(window.importState.Preplot, [&](const receiver_struct& r) { return r.num == missing.num; });
         },
         "1 solved transponder has no preplot receiver and was not written: " + SpsStationName(missing), false},
        {"every receiver written", [] {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        window.importState.Preplot = preplot;
        c.breakIt();
        window.Compute().ShowOutputPending(true);
        const std::size_t shown = boxes.Texts().size();
        TestSupport::Press(window, "OutputBtn");
        ASSERT_TRUE(window.session.IsIdle());
        if (c.warning.empty()) {
            EXPECT_EQ(boxes.Texts().size(), shown);
        } else {
            ASSERT_GT(boxes.Texts().size(), shown);
            EXPECT_EQ(boxes.Messages().back().kind, App::MessageKind::Warning);
            EXPECT_EQ(boxes.Texts().back(), c.warning);
        }
        EXPECT_EQ(IsRedBold(Child<QPushButton>(window, "OutputBtn")), c.stillPending);
        EXPECT_EQ(IsRedBold(Child<QPushButton>(window, "Output2Btn")), c.stillPending);
        if (window.outputReportView)
            if (window.outputReportView)
            window.outputReportView->close();
    }
}

// Add Index on the third receiver at its 30th observation, Start, Output SPS: the line's
// file holds both indexes, each at the position the window holds for it, the report counts
// the records, and no box says that one was left out. So too when the preplot is the copy
// of the stored receivers that a project opened from its database starts with.
TEST_F(ComputeControls, OutputAfterAddIndexWritesEachIndexAtItsOwnPosition)
{
    TestSupport::ScriptedModalRunner runner;
    auto& list = *Child<QTableView>(window, "TransponderList");
    TransponderList::SelectExactly(list, {2});
    runner.Expect("", {TestSupport::SetText("Edit1", "30"), TestSupport::Click("OKBtn")});
    Child<QAction>(window, "AddIndex")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    ASSERT_EQ(window.receivers.size(), 7u);
    ASSERT_EQ(window.receivers[3].sps_index, 2);
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_EQ(SolvedRows(), 7);
    // The two deployments of a receiver that moved lie apart.
    window.receivers[3].compute.E += 8.0;
    window.receivers[3].compute.N -= 3.0;
    const std::vector<receiver_struct> fromFiles = window.importState.Preplot;
    ASSERT_EQ(fromFiles.size(), 6u);
    Child<QComboBox>(window, "SPSFormat")->setCurrentIndex(1);  // revision 2.1
    for (const bool openedFromDatabase : {false, true}) {
        SCOPED_TRACE(openedFromDatabase ? "preplot copied from the database" : "preplot from the files");
        window.importState.Preplot = openedFromDatabase ? window.receivers : fromFiles;
        BuildLineIndex(window.importState.Preplot, window.importState.PreplotLines);
        fs::remove_all(parms.Output_Folder);
        const std::size_t shown = boxes.Texts().size();
        TestSupport::Press(window, "OutputBtn");
        ASSERT_TRUE(PumpUntilEnded());
        for (std::size_t i = shown; i < boxes.Texts().size(); ++i)
            EXPECT_EQ(boxes.Texts()[i].find("no preplot receiver"), std::string::npos) << boxes.Texts()[i];
        const std::string file = TestSupport::ReadFile(fs::path(parms.Output_Folder) / "1001.R01");
        int records = 0;
        for (const receiver_struct& r : window.receivers) {
            int found = 0;
            for (std::size_t at = file.find("\nR"); at != std::string::npos; at = file.find("\nR", at + 1)) {
                const std::string record = file.substr(at + 1, 80);
                if (std::stod(record.substr(11, 10)) != r.num || record[23] != static_cast<char>('0' + r.sps_index))
                    continue;
                ++found;
                EXPECT_NEAR(std::stod(record.substr(46, 9)), r.compute.E, 0.051) << record;
                EXPECT_NEAR(std::stod(record.substr(55, 10)), r.compute.N, 0.051) << record;
            }
            EXPECT_EQ(found, 1) << SpsStationName(r);
            records += found;
        }
        EXPECT_EQ(records, 7) << file;
        const std::string report = TestSupport::ReadFile(fs::path(parms.Output_Folder) / "OutputReport.00.txt");
        EXPECT_NE(report.find("Number of receivers output: 7"), std::string::npos) << report;
        EXPECT_EQ(report.find("no preplot receiver"), std::string::npos) << report;
        if (window.outputReportView)
            window.outputReportView->close();
    }
}

// Solved by Start, then Output SPS, which interpolated every station for its files. The
// next Start must match the transponders against the preplot as it was read, not as the
// output left it; the list and the database must still agree afterwards.
class ComputeControlsAfterOutput : public ComputeControls {
protected:
    void SetUp() override
    {
        // The form shows the database folder, as a project opened or made leaves it.
        Child<QLineEdit>(window, "DBFolder")->setText(QString::fromStdString(parms.Db_Folder));
        Child<QComboBox>(window, "Interpolation")->setCurrentIndex(SpsInterpolateAll);
        window.modified = false;
        TestSupport::Press(window, "StartBtn");
        ASSERT_TRUE(PumpUntilEnded());
        ASSERT_EQ(SolvedRows(), 6);
        solved = window.receivers;
        boxes.ScriptAnswers({App::IDYES});  // the question to replace existing files
        TestSupport::Press(window, "OutputBtn");
        ASSERT_TRUE(PumpUntilEnded());
        ASSERT_TRUE(fs::exists(fs::path(parms.Output_Folder) / "1001.R01"));
        ASSERT_FALSE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
        if (window.outputReportView)
            window.outputReportView->close();
    }
    // Every receiver as Start solved it: unticked, solved, where it was, from where it started.
    void ExpectAsSolved(const std::vector<receiver_struct>& list) const
    {
        ASSERT_EQ(list.size(), solved.size());
        for (std::size_t i = 0; i < solved.size(); ++i) {
            const receiver_struct& r = list[i];
            SCOPED_TRACE(SpsStationName(r));
            EXPECT_EQ(r.status, ReceiverStatus::Solved);
            EXPECT_FALSE(r.compute.solve);
            EXPECT_NEAR(r.compute.E, solved[i].compute.E, 1e-6);
            EXPECT_NEAR(r.compute.N, solved[i].compute.N, 1e-6);
            EXPECT_EQ(r.compute.E0, solved[i].compute.E0);
            EXPECT_EQ(r.compute.N0, solved[i].compute.N0);
        }
    }
    std::vector<receiver_struct> Stored() const
    {
        std::vector<receiver_struct> list;
        DBManager manager(window.mainParms);
        EXPECT_TRUE(manager.ReadReceivers(list, false, false));
        SortReceivers(list);
        return list;
    }

    std::vector<receiver_struct> solved;
};

TEST_F(ComputeControlsAfterOutput, StartWithNothingChangedSaysNothingIsTicked)
{
    TestSupport::ScopedRecordingMessageService again;
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(again.Texts(), std::vector<std::string>{NothingToSolveMessage});
    {
        SCOPED_TRACE("the list");
        ExpectAsSolved(window.receivers);
    }
    {
        SCOPED_TRACE("the database");
        ExpectAsSolved(Stored());
    }
    EXPECT_FALSE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
}

// Every receiver ticked again and solved by a second Start, whose steps copy the lists the
// first run left and give the window's back to be freed: the same results, in the list and
// in the database.
TEST_F(ComputeControlsAfterOutput, ASecondStartOfEveryReceiverGivesTheSameResults)
{
    TestSupport::ScopedRecordingMessageService again;
    window.Transponders().SetAllToSolve();
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_TRUE(again.Texts().empty()) << again.Texts().front();
    {
        SCOPED_TRACE("the list");
        ExpectAsSolved(window.receivers);
    }
    {
        SCOPED_TRACE("the database");
        ExpectAsSolved(Stored());
    }
}

TEST_F(ComputeControlsAfterOutput, ADataFileCutMidRecordLeavesTheListAsStored)
{
    const fs::path data = fs::path(parms.Fb_Folder) / parms.Fb_Files.front();
    fs::resize_file(data, fs::file_size(data) - 20);
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(window.computeThread, nullptr);
    // The import's warnings say what was not stored.
    ASSERT_TRUE(PumpUntil([this] { return window.importLogView != nullptr; }));
    EXPECT_EQ(window.importLogView->windowTitle(), QStringLiteral("Warnings"));
    {
        SCOPED_TRACE("the list");
        ExpectAsSolved(window.receivers);
    }
    {
        SCOPED_TRACE("the database");
        ExpectAsSolved(Stored());
    }
    window.importLogView->close();
}

}  // namespace

// The Output SPS button and the runner map one parameter set the same way: revision 1.0,
// the "Index:" text with its flag off, a suffix and centimetres give the same bytes.
TEST(OutputSpsWindowAndRunner, WriteTheSameFiles)
{
    TestSupport::TempDir work;
    const Survey survey(TestSupport::SmallSurveySpec());
    WriteSurveyProject(survey, work.Path());
    tessor_parms_struct parms = SurveyProjectParms(survey, work.Path());
    parms.SPS_Output_Format = 1;
    parms.Override_Index = false;
    parms.Index_Override = "2";
    parms.Suffix = "w";
    parms.Instr_Codes = {"HG", "G1"};
    parms.Output_Receivers = SpsOutputAllReceivers;
    const fs::path project = work / "Project" / "survey.fbp";
    fs::create_directories(project.parent_path());
    fs::remove(fs::path(project).replace_extension(".rmd"));
    ASSERT_TRUE(SaveProjectFile(project.string(), 6.1, parms));

    run_options_struct options;
    options.workFolder = work / "Run";
    const run_report_struct run = RunProject(project, options);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_FALSE(run.spsFiles.empty());

    {
        TestSupport::ScopedRecordingMessageService boxes;
        TFBMain window;
        window.workingFolder = work.Path().string();
        window.projectPath = project.string();
        window.rmdPath = ProjectRules::RmdPathOf(project.string());
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
        ASSERT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
        TestSupport::Press(window, "StartBtn");
        ASSERT_TRUE(PumpUntil([&window] { return window.session.IsIdle(); }));
        TestSupport::Press(window, "OutputBtn");
        // The report names the revision the files were written in.
        EXPECT_TRUE(window.outputReportView && TestSupport::ReadFile(window.outputReportView->FileName)
                                                      .find("SPS format revision: 1.0") != std::string::npos);
        if (window.outputReportView)
            window.outputReportView->close();
        window.Plots().CloseNetworkPlot();
    }

    for (const std::string& runFile : run.spsFiles) {
        const fs::path name = fs::path(runFile).filename();
        SCOPED_TRACE(name.string());
        const fs::path windowFile = fs::path(parms.Output_Folder) / name;
        ASSERT_TRUE(fs::exists(windowFile));
        const std::string bytes = TestSupport::ReadFile(runFile);
        EXPECT_EQ(TestSupport::ReadFile(windowFile), bytes);
        // Revision 1.0 records with the index given by its text.
        EXPECT_TRUE(bytes.starts_with(SpsH00Revision1));
        int records = 0;
        for (const std::string& line : Utils::SplitText(bytes, '\n', false))
            if (line.starts_with("R")) {
                ++records;
                EXPECT_EQ(line.substr(25, 1), "2") << line;
            }
        EXPECT_GT(records, 0);
    }
}

// A receiver that converged and then failed a limit on its result lost its tick as a solved
// one does: the refusal names it and says how to tick it again; other failures keep their
// tick and are not named.
TEST(NothingToSolve, NamesTheReceiversThatLostTheirTickToALimit)
{
    const auto receiver = [](double point, ReceiverStatus status, bool solve, std::vector<int> reasons) {
        receiver_struct r;
        r.linenum = 1001;
        r.num = point;
        r.sps_index = 1;
        r.status = status;
        r.compute.solve = solve;
        for (int reason : reasons)
            r.failflags.Include(reason);
        return r;
    };
    const struct {
        const char* name;
        std::vector<receiver_struct> receivers;
        std::vector<std::string> named;
    } cases[] = {
        {"none failed", {receiver(2001, ReceiverStatus::Solved, false, {})}, {}},
        {"an SMA failure, unticked",
         {receiver(2001, ReceiverStatus::Solved, false, {}), receiver(2002, ReceiverStatus::Failed, false, {FailSma})},
         {"2002", "SMA"}},
        {"two limits", {receiver(2003, ReceiverStatus::Failed, false, {FailDeltaPos, FailUnitVar})}, {"2003", "Delta Pos, Unit Var"}},
        {"too few observations keeps its tick elsewhere",
         {receiver(2004, ReceiverStatus::Failed, false, {FailInsufficientObs})}, {}},
        {"ticked again by the person", {receiver(2005, ReceiverStatus::Failed, true, {FailSma})}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = NothingToSolveText(c.receivers);
        EXPECT_EQ(text.rfind(NothingToSolveMessage, 0), 0u) << text;
        if (c.named.empty()) {
            EXPECT_EQ(text, NothingToSolveMessage);
            continue;
        }
        for (const std::string& part : c.named)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        EXPECT_NE(text.find("Tick them"), std::string::npos) << text;
    }
}

// Output SPS stays red over a restart while the stored results are newer than the SPS
// files, and black once they were written; an index change turns it red at once.
TEST_F(ComputeControls, OutputSpsRedOverARestartUntilTheFilesAreWritten)
{
    auto redAfterReopening = [this] {
        TFBMain reopened;
        reopened.workingFolder = window.workingFolder;
        reopened.projectPath = written.projectFile.string();
        reopened.rmdPath = ProjectRules::RmdPathOf(reopened.projectPath);
        reopened.Project().OpenProject();
        EXPECT_TRUE(TestSupport::WaitIdle(reopened));
        EXPECT_EQ(reopened.receivers.size(), window.receivers.size());
        const bool toolBar = IsRedBold(Child<QPushButton>(reopened, "OutputBtn"));
        EXPECT_EQ(IsRedBold(Child<QPushButton>(reopened, "Output2Btn")), toolBar);
        reopened.Plots().CloseNetworkPlot();
        return toolBar;
    };
    // The form shows the database folder, as a project opened or made leaves it.
    Child<QLineEdit>(window, "DBFolder")->setText(QString::fromStdString(parms.Db_Folder));
    TestSupport::Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_EQ(SolvedRows(), 6);
    ASSERT_TRUE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
    EXPECT_TRUE(redAfterReopening());

    TestSupport::Press(window, "OutputBtn");
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_TRUE(fs::exists(fs::path(parms.Output_Folder) / "1001.R01"));
    EXPECT_FALSE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
    if (window.outputReportView)
        window.outputReportView->close();
    EXPECT_FALSE(redAfterReopening());

    // Add Index on the third receiver at its 30th observation.
    TestSupport::ScriptedModalRunner runner;
    TransponderList::SelectExactly(*Child<QTableView>(window, "TransponderList"), {2});
    runner.Expect("", {TestSupport::SetText("Edit1", "30"), TestSupport::Click("OKBtn")});
    Child<QAction>(window, "AddIndex")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    ASSERT_EQ(window.receivers.size(), 7u) << (boxes.Texts().empty() ? "" : boxes.Texts().back());
    EXPECT_TRUE(IsRedBold(Child<QPushButton>(window, "OutputBtn")));
    EXPECT_TRUE(redAfterReopening());
}

// Text that is no number in its range in a numeric setting never becomes a value: it is
// not stored, and the commands that would use it refuse it, naming the field and the
// text, and do nothing.
TEST_F(ComputeControls, TypedTextThatIsNoNumberIsRefusedByEveryCommandThatUsesIt)
{
    ShowEveryNumberField();
    const auto typeInto = [this](QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    const auto stored = [this](const ControlRows::ControlRow& row) {
        return ControlRows::ShownValue(row, window.Settings().AdjustmentTarget()).text + "|" +
               ControlRows::ShownValue(row, window.mainParms).text;
    };

    // Every numeric field of the settings and the file pages, by Start.
    int fields = 0;
    for (auto rows : {ControlRows::AdjustmentRows(), ControlRows::InputRows()}) {
        for (const ControlRows::ControlRow& row : rows) {
            const Utils::NumberField* field = ControlRows::NumberFieldOf(row);
            auto* edit = window.findChild<QLineEdit*>(QLatin1String(row.control));
            if (field == nullptr || edit == nullptr || edit->isHidden() || !edit->isEnabled())
                continue;
            SCOPED_TRACE(row.control);
            ++fields;
            const QString before = edit->text();
            const std::string kept = stored(row);
            typeInto(edit, QStringLiteral("x"));
            EXPECT_EQ(stored(row), kept);
            TestSupport::ScopedRecordingMessageService refused;
            TestSupport::Press(window, "StartBtn");
            EXPECT_EQ(window.computeThread, nullptr);
            ASSERT_EQ(refused.Texts().size(), 1u);
            EXPECT_EQ(refused.Texts()[0].rfind("\"" + edit->text().toStdString() + "\" is not a value for " +
                                                   std::string(field->name) + ".\n\nEnter a ",
                                               0),
                      0u)
                << refused.Texts()[0];
            EXPECT_TRUE(edit->hasFocus() || !QApplication::focusWidget());
            edit->setText(before);
        }
    }
    EXPECT_GE(fields, 25);

    // Out of range as well as letters, with the whole message.
    struct Case {
        const char* control;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"MaxIterations", "4x", "\"4x\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 999."},
        {"MaxIterations", "-1", "\"-1\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 999."},
        {"Convergence", "1,5", "\"1,5\" is not a value for Convergence.\n\nEnter a number from 0 to 1000000."},
        {"MaxEllipseFlat", "1.5",
         "\"1.5\" is not a value for Max ellipse flattening.\n\nEnter a number from 0 to 1."},
        {"MinDoF", "2.5", "\"2.5\" is not a value for Min DoF.\n\nEnter a whole number from 0 to 9999."},
        {"RxInt", "-3", "\"-3\" is not a value for Max transponder sep.\n\nEnter a number from 0 to 1000000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* edit = Child<QLineEdit>(window, c.control);
        const QString before = edit->text();
        typeInto(edit, QString::fromUtf8(c.typed));
        TestSupport::ScopedRecordingMessageService refused;
        TestSupport::Press(window, "StartBtn");
        EXPECT_EQ(window.computeThread, nullptr);
        EXPECT_EQ(refused.Texts(), std::vector<std::string>{c.message});
        edit->setText(before);
    }

    // Each command that uses the settings: the project file keeps what it held.
    ASSERT_TRUE(window.Project().MainMenuFileSaveProjectClick());
    const std::string saved = TestSupport::ReadFile(written.projectFile);
    auto* maxIterations = Child<QLineEdit>(window, "MaxIterations");
    typeInto(maxIterations, QStringLiteral("4x"));
    // The "4" typed before the "x" was a number; the "4x" is stored by nothing.
    const int iterations = window.mainParms.Max_Iterations;
    EXPECT_EQ(iterations, 4);
    const std::string message = "\"4x\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 999.";
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Start", [this] { TestSupport::Press(window, "StartBtn"); }},
        {"Save", [this] { EXPECT_FALSE(window.Project().MainMenuFileSaveProjectClick()); }},
        {"Output SPS", [this] { TestSupport::Press(window, "OutputBtn"); }},
        {"Plot", [this] { TestSupport::Press(window, "PlotBtn"); }},
        {"Save Adjustment Defaults", [this] { window.Tools().MainMenuToolsSaveAdjustmentDefaultsClick(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        TestSupport::ScopedRecordingMessageService refused;
        command();
        ASSERT_TRUE(PumpUntil([this] { return window.session.IsIdle(); }));
        EXPECT_EQ(refused.Texts(), std::vector<std::string>{message});
        EXPECT_EQ(window.mainParms.Max_Iterations, iterations);
        EXPECT_EQ(maxIterations->text(), QStringLiteral("4x"));
    }
    EXPECT_EQ(TestSupport::ReadFile(written.projectFile), saved);
    EXPECT_EQ(window.NetworkPlot(), nullptr);
}

// A numeric field never cuts or blocks what is typed: every key reaches it, and what is no
// number in the range a run takes is refused by name when Start is pressed, and only then.
TEST_F(ComputeControls, TypedNumbersAreNeverCutAndTheirRangeIsWhatStartTakes)
{
    ShowEveryNumberField();
    const auto typeInto = [](QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    // Twenty digits, then letters: nothing of either is dropped, by a length or a validator.
    const QString longText = QStringLiteral("99999999999999999999");
    int fields = 0;
    for (auto rows : {ControlRows::AdjustmentRows(), ControlRows::InputRows()}) {
        for (const ControlRows::ControlRow& row : rows) {
            auto* edit = window.findChild<QLineEdit*>(QLatin1String(row.control));
            if (ControlRows::NumberFieldOf(row) == nullptr || edit == nullptr || edit->isHidden() ||
                !edit->isEnabled())
                continue;
            SCOPED_TRACE(row.control);
            ++fields;
            const QString before = edit->text();
            for (const QString& typed : {longText, QStringLiteral("12ab")}) {
                typeInto(edit, typed);
                EXPECT_EQ(edit->text(), typed);
            }
            edit->setText(before);
        }
    }
    EXPECT_GE(fields, 25);

    struct Case {
        const char* control;
        const char* typed;
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {"MaxIterations", "150", ""},
        {"MaxIterations", "99999999999999999999",
         "\"99999999999999999999\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 999."},
        // 0 is taken, and Start names it in its own words and says what to enter.
        {"MaxIterations", "0", "Maximum iterations is 0\n\nEnter a whole number from 1 to 999 in Max iterations."},
        {"MaxSMA", "0", "Maximum SMA is 0\n\nEnter a number above 0, up to 1000000, in Max SMA."},
        {"Convergence", "0", "Convergence is 0\n\nEnter a number above 0, up to 1000000, in Convergence."},
        {"PolyOrder", "10", ""},
        {"PolyOrder", "11", "\"11\" is not a value for Polynomial order.\n\nEnter a whole number from 0 to 10."},
        {"InterpModel", "1000",
         "\"1000\" is not a value for No. transponders for model.\n\nEnter a whole number from 0 to 999."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed);
        auto* edit = Child<QLineEdit>(window, c.control);
        const QString before = edit->text();
        typeInto(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        if (*c.refusal == '\0') {
            // Taken as typed: the set in use holds it.
            const ControlRows::ControlRow* row = nullptr;
            for (auto rows : {ControlRows::AdjustmentRows(), ControlRows::InputRows()})
                for (const ControlRows::ControlRow& r : rows)
                    if (std::string(r.control) == c.control)
                        row = &r;
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(ControlRows::ShownValue(*row, window.Settings().AdjustmentTarget()).text, c.typed);
        } else {
            TestSupport::ScopedRecordingMessageService refused;
            TestSupport::Press(window, "StartBtn");
            EXPECT_EQ(window.computeThread, nullptr);
            EXPECT_EQ(refused.Texts(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        }
        edit->setText(before);
    }
    // What the field took is what the run uses.
    typeInto(Child<QLineEdit>(window, "MaxIterations"), QStringLiteral("150"));
    EXPECT_EQ(window.Settings().AdjustmentTarget().Max_Iterations, 150);
}
