/*
 * Drives the main window's transponder list through its popup actions, key presses, prompts and
 * results panel, using an index fixture whose receivers are stored and then loaded into the
 * window. Each test builds receivers, loads them, and selects rows through the TransponderList
 * helpers. It then triggers QActions found by object name or sends key events to the table view.
 * Finally it reads back receiver fields, table cells, label texts and the messages recorded by the
 * fixture. Prompts are answered by a ScriptedModalRunner that must be primed before the action
 * fires. Commands that change observations finish in the window's session, so those tests wait for
 * idle before checking. The last test saves a screenshot of the adjustment page.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include "Surveypages.h"
#include "Sessionwait.h"
#include "Windowcontrols.h"
#include "compute/Indexfixture.h"
#include "framework/gui/Logviewform.h"
#include "output/Outputreport.h"
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Idlerun.h"
#include "shell/Transponderlist.h"
#include "shell/Transponderlistmodel.h"
#include "support/Scriptedmodalrunner.h"

namespace {

// Each test gets a fresh TFBMain opened on the fixture's project file and sharing the fixture's
// parms.
class FbmainTranspondersTest : public TestSupport::IndexFixture {
protected:
    std::unique_ptr<TFBMain> window;

    void SetUp() override
    {
        // The fixture's own setup runs first, because ProjectFile() and parms are used right after
        // it.
        IndexFixture::SetUp();
        window = std::make_unique<TFBMain>();
        TestSupport::OpenAsProject(*window, ProjectFile());
        // The window works on the fixture's parms from here on, so the results panel reads the
        // same settings the test set.
        window->mainParms = parms;
    }

    // Stores the receivers through the fixture first, so later commands can read their
    // observations. It then hands them to the window and refreshes the list, because the list
    // model paints only from rows cached at its last refresh.
    void Load(std::vector<receiver_struct> receivers)
    {
        // Store must see the vector before it is moved into the window, since the move leaves it
        // empty.
        Store(receivers);
        window->receivers = std::move(receivers);
        window->RefreshTransponderList();
    }

    // findChild returns null when no action carries that object name, so a misspelled name fails
    // at the trigger call.
    QAction* Action(const char* name) { return window->findChild<QAction*>(QLatin1String(name)); }
    std::vector<std::int32_t> Selected() { return TransponderList::SelectedRows(*Child<QTableView>(*window, "TransponderList")); }
    QString Cell(int row, int column)
    {
        const QAbstractItemModel* model = Child<QTableView>(*window, "TransponderList")->model();
        return model->data(model->index(row, column)).toString();
    }
    // Press and release go straight to the table view, so whatever hooks the view has see both
    // events without a visible window.
    void Key(int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(Child<QTableView>(*window, "TransponderList"), &press);
        QApplication::sendEvent(Child<QTableView>(*window, "TransponderList"), &release);
    }
};

TEST_F(FbmainTranspondersTest, PopupSelectionAndFlagCommands)
{
    std::vector<receiver_struct> rs{Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(4)),
                                    Receiver(10, 3, 1, Minutes(2))};
    // Row 1 fails on flag 2, shown as Convergence in column 2. Row 2 was never computed and has
    // one failing RMD, shown as "1 Fail" in column 3.
    rs[1].status = ReceiverStatus::Failed;
    rs[1].failflags.Include(2);
    rs[2].status = ReceiverStatus::NotComputed;
    rs[2].rmd_count = 1;
    rs[2].rmd_status = RmdStatus::Fail;
    Load(rs);
    ASSERT_EQ(Child<QTableView>(*window, "TransponderList")->model()->rowCount(), 3);
    EXPECT_EQ(Cell(1, 2), "Convergence");
    EXPECT_EQ(Cell(2, 3), "1 Fail");

    // Failures take in the never-computed row 2 as well as the failed row 1.
    Action("SelectFailures1")->trigger();
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1, 2}));
    Action("SelectSolved1")->trigger();
    EXPECT_EQ(Selected(), std::vector<std::int32_t>{0});
    // Inverting {0} against three rows gives {1, 2}.
    Action("InvertSelection1")->trigger();
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{1, 2}));
    // Only row 2 has an RMD count above zero. The commands after this act on that single selected
    // row.
    Action("SelectRMDFound")->trigger();
    EXPECT_EQ(Selected(), std::vector<std::int32_t>{2});

    Action("DoNotCompute1")->trigger();
    EXPECT_FALSE(window->receivers[2].compute.solve);
    // Column 0's check box follows compute.solve once the list is refreshed after the command.
    EXPECT_EQ(Child<QTableView>(*window, "TransponderList")->model()->data(Child<QTableView>(*window, "TransponderList")->model()->index(2, 0), Qt::CheckStateRole),
              Qt::Unchecked);
    Action("MarkasSolved1")->trigger();
    EXPECT_EQ(window->receivers[2].status, ReceiverStatus::Solved);
    // Cleared by hand, so the next check shows that Constrain itself marks the window modified.
    window->modified = false;
    Action("Constrain1")->trigger();
    EXPECT_TRUE(window->receivers[2].compute.constrained);
    EXPECT_TRUE(window->modified);
    EXPECT_EQ(Selected(), std::vector<std::int32_t>{2});  // a refresh keeps the selection

    // Ctrl+C sets every receiver to solve; Ctrl+A selects every row.
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(window->receivers[2].compute.solve);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{0, 1, 2}));

    // By Index: a whole number selects its rows; other text selects nothing and says so, and
    // the prompt stays open with it, to be mended or cancelled.
    TestSupport::ScriptedModalRunner runner;
    // Three refused answers: a non-number, a number with trailing text, and 36, one above the top
    // of the 0 to 35 range the message gives.
    for (const char* typed : {"x", "1x", "36"}) {
        bool stayedOpen = false;
        // Each script types, presses OK, inspects the dialog while it is still open, then cancels.
        runner.Expect("", {TestSupport::SetText("Edit1", typed), TestSupport::Click("OKBtn"),
                           TestSupport::Do([&](QDialog& d) {
                               // Stayed open means the dialog is still visible, was not accepted,
                               // and still shows exactly what was typed.
                               stayedOpen = d.isVisible() && d.result() != QDialog::Accepted &&
                                            d.findChild<QLineEdit*>("Edit1")->text() == QString::fromUtf8(typed);
                           }),
                           TestSupport::Click("CancelBtn")});
        Action("SelectByIndex")->trigger();
        EXPECT_TRUE(stayedOpen) << typed;
        // A refused or cancelled prompt leaves the selection that Ctrl+A made.
        EXPECT_EQ(Selected(), (std::vector<std::int32_t>{0, 1, 2}));
        ASSERT_FALSE(messages.Texts().empty());
        EXPECT_EQ(messages.Texts().back(),
                  "\"" + std::string(typed) + "\" is not a value for Index.\n\nEnter a whole number from 0 to 35.");
    }
    // Mended in the prompt that stayed open: the mended text selects.
    runner.Expect("", {TestSupport::SetText("Edit1", "x"), TestSupport::Click("OKBtn"), TestSupport::SetText("Edit1", "2"),
                       TestSupport::Click("OKBtn")});
    Action("SelectByIndex")->trigger();
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{}));
    // All three receivers have index 1, so "1" selects every row.
    runner.Expect("", {TestSupport::SetText("Edit1", "1"), TestSupport::Click("OKBtn")});
    Action("SelectByIndex")->trigger();
    EXPECT_EQ(Selected(), (std::vector<std::int32_t>{0, 1, 2}));
    ASSERT_FALSE(runner.Seen().empty());
    EXPECT_EQ(runner.Seen().back().title, "Select by Index");
}

TEST_F(FbmainTranspondersTest, DuringARunThePopupIsRefusedButTheCheckBoxWorks)
{
    Load({Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(4))});
    // While run exists the window counts as computing, as the refused popup below shows.
    IdleRun run(*window);
    window->Transponders().TransponderListMouseDown(Qt::RightButton, QPoint(5, 5));
    ASSERT_FALSE(messages.Texts().empty());
    EXPECT_EQ(messages.Texts().back(), "Popup menu disabled when transponder computation is running");
    // Ctrl+C is pressed once, solve is then cleared by hand and refreshed, and Ctrl+C is pressed
    // again. Solve staying false shows that the shortcut is ignored during the run.
    Key(Qt::Key_C, Qt::ControlModifier);
    window->receivers[0].compute.solve = false;
    window->RefreshTransponderList();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(window->receivers[0].compute.solve);  // shortcuts do nothing
    QAbstractItemModel* model = Child<QTableView>(*window, "TransponderList")->model();
    // The check box still works during a run: setData through the model turns solve back on.
    EXPECT_TRUE(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(window->receivers[0].compute.solve);
    TransponderList::SelectRow(*Child<QTableView>(*window, "TransponderList"), 1);
    // During a run no observations are read for the selected receiver, so its fbs stays empty.
    window->ShowSelectedTransponder();
    EXPECT_TRUE(window->receivers[1].fbs.empty());  // nothing shown during a run

    // Escape asks to stop the run, and a yes stops it as Stop does.
    messages.ScriptAnswers({App::IDNO, App::IDYES});
    Key(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_FALSE(messages.Texts().empty());
    EXPECT_EQ(messages.Texts().back(), StopRunQuestion);
    // After the No the run control has not been set to stop. After the Yes it has.
    EXPECT_NE(window->computeThread->RunControlMode(), RunControlStop);
    Key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(window->computeThread->RunControlMode(), RunControlStop);
}

TEST_F(FbmainTranspondersTest, ShowSelectedTransponderReadsItsObservationsAndShowsResults)
{
    std::vector<receiver_struct> rs{Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(4))};
    // The solved position is 3 east and 4 north of the start, so DeltaR is the square root of 9
    // plus 16, shown as "5.0".
    rs[1].compute.E0 = 500000.0;
    rs[1].compute.E = 500003.0;
    rs[1].compute.N0 = 6000000.0;
    rs[1].compute.N = 6000004.0;
    rs[1].compute.ellipse_f = 0.25;
    // Coefficients show six decimals in groups of three, so 1.2345678 becomes "1.234 568".
    rs[1].compute.coefficients = {1.2345678};
    Load(rs);
    TransponderList::SelectRow(*Child<QTableView>(*window, "TransponderList"), 1);
    window->ShowSelectedTransponder();
    // Minutes(4) gave this receiver four stored observations, which are now read into fbs.
    EXPECT_EQ(window->receivers[1].fbs.size(), 4u);
    EXPECT_TRUE(window->receivers[1].shown);
    // The window remembers the row it showed in currentRow.
    EXPECT_EQ(window->currentRow, 1);
    EXPECT_EQ(window->findChild<QLabel*>("DeltaR")->text(), "5.0");
    EXPECT_EQ(window->findChild<QLabel*>("EllipseFlat")->text(), "0.250");
    EXPECT_EQ(Child<QPlainTextEdit>(*window, "CoeffList")->toPlainText(), "1.234 568");
}

// The first observation of the new index must leave each index at least one observation:
// other answers are refused, naming the field and the text, and nothing changes.
TEST_F(FbmainTranspondersTest, AddIndexOutsideTheReceiversObservationsIsRefused)
{
    Load({Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(12))});
    TestSupport::ScriptedModalRunner runner;
    struct Case {
        const char* typed;
        std::string message;
    };
    // Receiver 2 has twelve observations, idx 0 to 11. Every refused answer ends with this
    // sentence about them.
    const std::string runs =
        "\n\nThe observations of R10.00-2.00-1 run from idx 0 to idx 11: each index keeps at least one of them.";
    // 0 would leave the old index nothing and 12 is past its last observation. The text cases are
    // not whole numbers, and an empty answer is refused like the rest.
    const Case cases[] = {
        {"0", "\"0\" is not a value for First obs index for new transponders.\n\nEnter a whole number from 1 to 11." + runs},
        {"12", "\"12\" is not a value for First obs index for new transponders.\n\nEnter a whole number from 1 to 11." + runs},
        {"abc", "\"abc\" is not a value for First obs index for new transponders.\n\nEnter a whole number from 1 to 11." + runs},
        {"5x", "\"5x\" is not a value for First obs index for new transponders.\n\nEnter a whole number from 1 to 11." + runs},
        {"", "\"\" is not a value for First obs index for new transponders.\n\nEnter a whole number from 1 to 11." + runs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Row 1 is the receiver with twelve observations. It is selected afresh on each pass.
        TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {1});
        // After saying why, the prompt is back holding what was typed; cancelled here.
        QString shownAgain = QStringLiteral("(not shown)");
        // Two prompts are queued. The first is answered with the case's text. The second is the
        // prompt shown again after the message: its text is captured, then it is cancelled.
        runner.Expect("", {TestSupport::SetText("Edit1", c.typed), TestSupport::Click("OKBtn")})
            .Expect("", {TestSupport::Do([&](QDialog& d) { shownAgain = d.findChild<QLineEdit*>("Edit1")->text(); }),
                         TestSupport::Click("CancelBtn")});
        // Counting messages before the action checks that exactly one refusal is added per answer.
        const std::size_t before = messages.Texts().size();
        Action("AddIndex")->trigger();
        // Pumps events until both prompts are used and the session is idle, since the command
        // finishes through the session.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return runner.Pending() == 0 && window->session.IsIdle(); }));
        EXPECT_EQ(shownAgain, QString::fromUtf8(c.typed));
        ASSERT_EQ(messages.Texts().size(), before + 1);
        EXPECT_EQ(messages.Texts().back(), c.message);
        EXPECT_EQ(Child<QTableView>(*window, "TransponderList")->model()->rowCount(), 2);
        // A refusal leaves the observations and the row count untouched, and no index 2 appears.
        EXPECT_EQ(Observed(10, 2, 1), Range(0, 11));
        EXPECT_FALSE(Exists(10, 2, 2));
    }
    // The last observation alone is a new index.
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {1});
    // Answering 11 moves only the last observation: index 1 keeps idx 0 to 10, and the new index 2
    // gets idx 11.
    runner.Expect("", {TestSupport::SetText("Edit1", "11"), TestSupport::Click("OKBtn")});
    Action("AddIndex")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 10));
    EXPECT_EQ(Observed(10, 2, 2), Range(11, 11));
}

TEST_F(FbmainTranspondersTest, IndexCommandsThroughThePopup)
{
    Load({Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(12)), Receiver(10, 3, 1, Minutes(2))});
    TestSupport::ScriptedModalRunner runner;

    // With two rows selected, Add Index refuses before any prompt is shown.
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0, 1});
    Action("AddIndex")->trigger();
    ASSERT_FALSE(messages.Texts().empty());
    EXPECT_EQ(messages.Texts().back(), "This action can only be performed on a single transponders");

    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {1});
    // Splitting receiver 2 at 5 gives index 2 the observations idx 5 to 11.
    runner.Expect("", {TestSupport::SetText("Edit1", "5"), TestSupport::Click("OKBtn")});
    Action("AddIndex")->trigger();
    ASSERT_FALSE(runner.Seen().empty());
    EXPECT_EQ(runner.Seen().back().title, "Add Index");
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    // The new index is inserted right after its parent as row 2, making four rows. Point 3 moves
    // down to row 3, and the selection is cleared.
    ASSERT_EQ(Child<QTableView>(*window, "TransponderList")->model()->rowCount(), 4);
    EXPECT_EQ(Cell(2, 0), "Line 10 ID 2 Index 2");
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Observed(10, 2, 2), Range(5, 11));

    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {2});
    // Deleting index 2 merges its observations back, so index 1 again runs from 0 to 11 and three
    // rows remain.
    Action("DeleteIndexes")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ASSERT_EQ(Child<QTableView>(*window, "TransponderList")->model()->rowCount(), 3);
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 11));

    // After the delete, row 2 is point 3 again. Set Index renumbers it to 4.
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {2});
    runner.Expect("", {TestSupport::SetText("Edit1", "4"), TestSupport::Click("OKBtn")});
    Action("SetIndex")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    EXPECT_EQ(Cell(2, 0), "Line 10 ID 3 Index 4");

    // Deleting rows 0 and 2 after a Yes leaves only point 2, index 1.
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0, 2});
    messages.ScriptAnswers({App::IDYES});
    Action("DeleteTransponder1")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ASSERT_EQ(Child<QTableView>(*window, "TransponderList")->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "Line 10 ID 2 Index 1");
}

// After an index command the results panel shows what the focused row holds now: a
// receiver whose observations changed shows no results, as it is to be solved again.
struct PanelAfterIndexCase {
    const char* name;
    const char* action;
    // Expected texts of the Station, IndexNum and Easting labels after the command.
    int row;              // focused and selected before the command
    const char* pivot;    // the Add Index answer, else none
    bool yes;             // Delete Transponder asks
    const char* station;  // what the panel shows after
    const char* index;
    const char* easting;
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const PanelAfterIndexCase& c, std::ostream* os) { *os << c.name; }

// Runs one test body per PanelAfterIndexCase listed below. Each case gets the same fixture setup.
class ResultsPanelAfterIndexCommand : public FbmainTranspondersTest,
                                      public ::testing::WithParamInterface<PanelAfterIndexCase> {};

TEST_P(ResultsPanelAfterIndexCommand, ShowsTheFocusedRowsReceiverAsItIsNow)
{
    const PanelAfterIndexCase& c = GetParam();
    // Point 2 has two indexes, so the Add Index and Delete Index cases have a parent and a child
    // to act on.
    std::vector<receiver_struct> rs{Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(12)),
                                    Receiver(10, 2, 2, Minutes(2))};
    // Every receiver is solved, with its easting set to 500000 plus its point number. That way the
    // easting tells which receiver the panel shows: 500002.0 is point 2.
    for (receiver_struct& r : rs) {
        r.status = ReceiverStatus::Solved;
        r.solved = true;
        r.compute.E0 = r.compute.E = 500000.0 + r.num;
        r.compute.N0 = r.compute.N = 6000000.0;
    }
    Load(rs);
    TransponderList::SelectRow(*Child<QTableView>(*window, "TransponderList"), c.row);
    window->ShowSelectedTransponder();
    // Before the command the panel shows results, so an empty easting afterwards comes from the
    // command.
    ASSERT_FALSE(window->findChild<QLabel*>("Easting")->text().isEmpty());

    TestSupport::ScriptedModalRunner runner;
    // Only Add Index asks for a value, and only Delete Transponder asks for a yes.
    if (c.pivot != nullptr)
        runner.Expect("", {TestSupport::SetText("Edit1", c.pivot), TestSupport::Click("OKBtn")});
    if (c.yes)
        messages.ScriptAnswers({App::IDYES});
    Action(c.action)->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    EXPECT_EQ(window->findChild<QLabel*>("Station")->text().toStdString(), c.station);
    EXPECT_EQ(window->findChild<QLabel*>("IndexNum")->text().toStdString(), c.index);
    EXPECT_EQ(window->findChild<QLabel*>("Easting")->text().toStdString(), c.easting);
}

// Splitting row 1 changes point 2 index 1's observations, so the panel shows no easting. Deleting
// row 2 merges index 2 into index 1, which likewise shows none. Deleting row 0 moves the unchanged
// point 2 up, so its easting 500002.0 still shows.
INSTANTIATE_TEST_SUITE_P(
    Commands, ResultsPanelAfterIndexCommand,
    ::testing::Values(
        PanelAfterIndexCase{"AddIndexSplitsTheShownReceiver", "AddIndex", 1, "5", false, "2", "1", ""},
        // The list's focus moves to the parent, which holds the merged observations now.
        PanelAfterIndexCase{"DeleteIndexMergesIntoTheParent", "DeleteIndexes", 2, nullptr, false, "2", "1", ""},
        PanelAfterIndexCase{"DeleteTransponderMovesTheNextUp", "DeleteTransponder1", 0, nullptr, true, "2", "1",
                            "500002.0"}),
    [](const ::testing::TestParamInfo<PanelAfterIndexCase>& info) { return std::string(info.param.name); });

TEST_F(FbmainTranspondersTest, IndexReportWindow)
{
    // Point 2 has two indexes. The report is asked for on the index 2 row.
    Load({Receiver(10, 2, 1, Minutes(2)), Receiver(10, 2, 2, Minutes(1))});
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {1});
    Action("IndexReport")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    TLogView* view = nullptr;
    // The report window is found among the main window's children by its title. If there were
    // several, the last match would be kept.
    for (TLogView* candidate : window->findChildren<TLogView*>())
        if (candidate->windowTitle() == IndexReportTitle)
            view = candidate;
    ASSERT_NE(view, nullptr);
    const QStringList lines = view->MainLog->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), IndexReportHeading);
    // A line of 65 underscores separates sections. Exactly one means one section, for the single
    // point.
    EXPECT_EQ(lines.count(QString(65, QLatin1Char('_'))), 1);  // one section for the point
    EXPECT_GE(lines.size(), 8);
    view->close();
}

TEST_F(FbmainTranspondersTest, AdjustmentPageScreenshot)
{
    std::vector<receiver_struct> rs;
    // Nine receivers. Statuses cycle with i % 4: 1 is failed, 3 is not computed, and the rest are
    // solved. Row 2 is constrained, row 5 has RMD found and TLA, row 6 has incomplete RMD, and row
    // 7 is not solved.
    for (int i = 0; i < 9; ++i) {
        receiver_struct r = Receiver(1001, 2001 + i, 1, Minutes(2));
        r.status = i % 4 == 1   ? ReceiverStatus::Failed
                   : i % 4 == 3 ? ReceiverStatus::NotComputed
                                : ReceiverStatus::Solved;
        if (r.status == ReceiverStatus::Failed)
            r.failflags.Include(4).Include(6);
        r.compute.constrained = i == 2;
        r.rmd_count = i == 5 ? 2 : 0;
        r.rmd_status = i == 5 ? RmdStatus::Ok : i == 6 ? RmdStatus::Incomplete : RmdStatus::None;
        r.tla_count = i == 5 ? 1 : 0;
        r.compute.solve = i != 7;
        r.compute.E0 = 500000.0 + 25 * i;
        r.compute.N0 = 6000000.0;
        r.compute.E = r.compute.E0 + 1.2;
        r.compute.N = r.compute.N0 - 0.7;
        r.compute.Z = -98.4;
        r.depth_computed = true;
        r.compute.unit_variance = 1.07;
        r.compute.deg_freedom = 31;
        r.compute.sma = 0.42;
        r.compute.ellipse_f = 0.25;
        r.compute.extrel = 1.9;
        r.compute.num_iterations = 3;
        r.obs_input = 40;
        r.obs_rejected = 2;
        r.compute.coefficients = {1.2345678, -0.0123};
        rs.push_back(r);
    }
    Load(rs);
    comparmset_struct c;
    // A single compute set, so the panel's poly order reads 2 from it.
    c.Poly_Order = 2;
    c.Default_Fb_Sd = 1.5f;
    c.Test_Type = 1;
    c.Confidence = 6;
    c.Power = 4;
    c.Critical_Value = 3.291f;
    window->compSets = {c};
    window->rejSets = {rejparmset_struct{}};
    window->resize(1180, 780);
    // The options page is made current before show, so the grab shows it.
    Child<QTabWidget>(*window, "PageControl")->setCurrentWidget(Child<QWidget>(*window, "OptionsPage"));
    window->show();
    // Row 4 is point 2005, a solved receiver, so the panel shows full results.
    TransponderList::SelectRow(*Child<QTableView>(*window, "TransponderList"), 4);
    window->ShowSelectedTransponder();
    // Lets the window lay out and paint before grab.
    QApplication::processEvents();
    EXPECT_EQ(window->findChild<QLabel*>("Station")->text(), "2005");
    EXPECT_EQ(window->findChild<QLabel*>("PolyOrderUsed")->text(), "2");
    const QImage image = window->grab().toImage();
    // grab returns an image in device pixels, so the expected size is the window size times the
    // pixel ratio.
    EXPECT_EQ(image.size(), window->size() * image.devicePixelRatio());
    // QImage::save fails when the folder does not exist, so the folder is made first.
    QDir().mkpath(TESSOR_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/Fbmain_adjustment_transponders.png")));
    window->close();
}

}  // namespace
