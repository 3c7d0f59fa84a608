#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <gtest/gtest.h>

#include <functional>

#include "framework/gui/Qtmessageservice.h"
#include "network/ObsListForm.h"
#include "network/Obslistfixture.h"
#include "support/Scriptedmodalrunner.h"

using ObsListTesting::ObsListFixture;

namespace {

void PressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void ProcessDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class ObsListFormTest : public ObsListFixture {
protected:
    bool running = false;
    std::vector<std::string> opened;

    QPointer<TObsList> Open(std::initializer_list<int> listed)
    {
        Select(listed);
        auto* form = new TObsList(nullptr, "Observations - T1", sources, receivers, parms, [this] { return running; });
        form->OpenFile = [this](const std::string& path) { opened.push_back(path); };
        form->show();
        return form;
    }

    static void SelectRows(TObsList& form, std::initializer_list<int> rows)
    {
        form.List->clearSelection();
        for (int r : rows)
            form.List->selectionModel()->select(form.List->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    static QString Cell(TObsList& form, int row, int column)
    {
        return form.List->model()->index(row, column).data().toString();
    }
};

}  // namespace

TEST_F(ObsListFormTest, ControlsAndLook)
{
    QPointer<TObsList> form = Open({0, 1});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Observations - T1"));
    for (const char* name : {"OkBtn", "CancelBtn", "RejectBtn", "EnableBtn", "ShowRangeGated", "ShowNotUsed",
                             "ShowEN", "List", "Panel1", "PopupMenu1"})
        EXPECT_NE(form->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form->size(), QSize(1189, 539));
    EXPECT_TRUE(form->OkBtn->isDefault());
    EXPECT_EQ(form->RejectBtn->toolTip(), QStringLiteral("Reject selected observations"));
    EXPECT_EQ(form->List->model()->columnCount(), 20);
    EXPECT_EQ(form->List->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("idx    "));
    EXPECT_EQ(form->List->columnWidth(1), 150);
    EXPECT_EQ(form->ListName(), "multiple_transponders");
    form->ShowNotUsed->click();
    form->ListColumnClick(14);
    EXPECT_EQ(form->List->horizontalHeader()->sortIndicatorSection(), 14);
    // No stored widths: once shown, every column shows its whole header and values.
    QApplication::processEvents();
    QHeaderView& header = *form->List->horizontalHeader();
    for (const auto& [column, caption] : {std::pair{1, "Name"}, {10, "Type"}, {14, "Residual"}}) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(form->List->model()->headerData(column, Qt::Horizontal).toString(), QLatin1String(caption));
        EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column));
        EXPECT_GE(header.sectionSize(column), static_cast<QAbstractItemView*>(form->List)->sizeHintForColumn(column));
    }
    QDir().mkpath(QStringLiteral(TESSOR_SCREENSHOT_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/obslist.png")));
    form->close();
    ProcessDeletes();
}

// The columns a person rejects by (Residual, W, SD, Status) are in view when the list opens,
// with names as long as the survey files give them: the window takes the width its columns
// need, here where the screen has room for all of them.
TEST_F(ObsListFormTest, TheColumnsToRejectByAreInViewAtOpening)
{
    for (FB_struct& fb : receivers[0].fbs)
        fb.name = "5006.00-1024.00--1001.00-2001.00-1";
    QPointer<TObsList> form = Open({0});
    QApplication::processEvents();
    QApplication::processEvents();
    const QHeaderView& header = *form->List->horizontalHeader();
    const int viewport = form->List->viewport()->width();
    for (int column = 0; column < 18; ++column) {
        const QString caption = form->List->model()->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(caption.toStdString());
        EXPECT_GE(header.sectionViewportPosition(column), 0);
        EXPECT_LE(header.sectionViewportPosition(column) + header.sectionSize(column), viewport);
        // Whole: its caption and its values.
        EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column));
        EXPECT_GE(header.sectionSize(column), static_cast<QAbstractItemView*>(form->List)->sizeHintForColumn(column));
    }
    EXPECT_EQ(form->List->model()->headerData(17, Qt::Horizontal).toString(), QStringLiteral("Status"));
    EXPECT_GT(form->width(), 1189);
    // Inside the screen.
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->geometry())) << form->geometry().x() << " " << form->geometry().width();
    QDir().mkpath(QStringLiteral(TESSOR_SCREENSHOT_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/obslist-columns-in-view.png")));
    form->close();
    ProcessDeletes();
}

TEST_F(ObsListFormTest, WidthsAreStoredAndRead)
{
    parms.Observation_Col_Widths = {0, 2, 99};
    QPointer<TObsList> form = Open({0});
    EXPECT_EQ(form->List->columnWidth(0), 3);
    EXPECT_EQ(form->List->columnWidth(1), 3);
    EXPECT_EQ(form->List->columnWidth(2), 99);
    EXPECT_EQ(form->List->columnWidth(3), 60);
    form->List->setColumnWidth(4, 77);
    form->close();
    ProcessDeletes();
    // The close box stores the widths and frees the window; nothing is written or released.
    EXPECT_TRUE(form.isNull());
    ASSERT_EQ(parms.Observation_Col_Widths.size(), 18u);
    EXPECT_EQ(parms.Observation_Col_Widths[4], 77);
    EXPECT_EQ(receivers[0].fbs.size(), 7u);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(ObsListFormTest, RejectEnableAndOkWrite)
{
    using enum ObservationStatus;
    QPointer<TObsList> form = Open({0, 1});
    form->ShowRangeGated->click();
    form->ShowNotUsed->click();
    // Rows: T1 a, b, c (gated), e (not used), f; T2 a, b.
    ASSERT_EQ(form->List->model()->rowCount(), 7);
    SelectRows(*form, {0, 2});
    form->RejectBtn->click();
    EXPECT_EQ(Cell(*form, 0, 17), QStringLiteral("Reject"));
    EXPECT_EQ(Cell(*form, 2, 17), QStringLiteral("Range Gated/Reject"));
    SelectRows(*form, {3, 6});
    form->EnableBtn->click();
    EXPECT_EQ(Cell(*form, 3, 17), QStringLiteral("Good"));
    EXPECT_TRUE(form->Modified());
    form->OkBtn->click();
    ProcessDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(StoredStatuses(0), (std::vector<ObservationStatus>{Reject, Good, Reject, Good, Good, AutoRej, Good}));
    EXPECT_EQ(StoredStatuses(1), (std::vector<ObservationStatus>{Good, Good}));
    // Released after writing; the receiver kept for display would stay.
    EXPECT_TRUE(receivers[0].fbs.empty());
    EXPECT_TRUE(receivers[1].fbs.empty());
}

TEST_F(ObsListFormTest, CancelAsksOnlyWhenModified)
{
    receivers[0].shown = true;
    {
        QPointer<TObsList> form = Open({0});
        form->CancelBtn->click();
        ProcessDeletes();
        EXPECT_TRUE(form.isNull());
        EXPECT_TRUE(boxes.Messages().empty());
    }
    {
        QPointer<TObsList> form = Open({0});
        SelectRows(*form, {0});
        form->RejectBtn->click();
        boxes.ScriptAnswers({App::IDNO});
        PressKey(form->List, Qt::Key_Escape);  // Esc is Cancel
        ProcessDeletes();
        EXPECT_TRUE(form.isNull());
        ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{"Save changes?"}));
        EXPECT_EQ(boxes.Messages()[0].buttons, App::MB_YESNOCANCEL);
        EXPECT_EQ(StoredStatuses(0)[0], ObservationStatus::Good);
        // Kept loaded for display, it shows what is stored: the declined change went with
        // the list, and no later write of the receiver can store it.
        ASSERT_EQ(receivers[0].fbs.size(), 7u);
        EXPECT_EQ(receivers[0].fbs[0].status, ObservationStatus::Good);
    }
    {
        QPointer<TObsList> form = Open({0});
        SelectRows(*form, {1});
        form->EnableBtn->click();
        SelectRows(*form, {0});
        form->RejectBtn->click();
        boxes.ScriptAnswers({App::IDYES});
        form->CancelBtn->click();
        ProcessDeletes();
        EXPECT_EQ(StoredStatuses(0)[0], ObservationStatus::Reject);
    }
}

// "Save changes?" has a Cancel: Escape there, whichever way the list was being closed,
// keeps the list open with the person's rejects, nothing written.
TEST_F(ObsListFormTest, EscapeAtSaveChangesKeepsTheListWithItsRejects)
{
    using enum ObservationStatus;
    Gui::QtMessageService service;
    App::MessageService* recording = App::SetMessageService(&service);
    const struct {
        const char* name;
        std::function<void(TObsList&)> close;
    } ways[] = {
        {"Escape", [](TObsList& form) { PressKey(form.List, Qt::Key_Escape); }},
        {"Cancel", [](TObsList& form) { form.CancelBtn->click(); }},
        {"close box", [](TObsList& form) { form.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QPointer<TObsList> form = Open({0});
        SelectRows(*form, {1});
        form->RejectBtn->click();
        TestSupport::ScriptedModalRunner runner;
        runner.Expect("MessageBox", {TestSupport::PressKey(Qt::Key_Escape)});
        way.close(*form);
        ProcessDeletes();
        ASSERT_EQ(runner.Seen().size(), 1u);
        EXPECT_EQ(runner.Seen()[0].text, "Save changes?");
        ASSERT_FALSE(form.isNull());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->Modified());
        EXPECT_EQ(Cell(*form, 1, 17), QStringLiteral("Reject"));
        // The reject is the list's until written: the window's records hold what is stored.
        ASSERT_EQ(receivers[0].fbs.size(), 7u);
        EXPECT_EQ(receivers[0].fbs[1].status, Good);
        EXPECT_EQ(StoredStatuses(0)[1], Good);

        // No at last gives them up.
        runner.Expect("MessageBox", {TestSupport::Click("NoBtn")});
        form->CancelBtn->click();
        ProcessDeletes();
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(StoredStatuses(0)[1], Good);
    }
    App::SetMessageService(recording);
}

TEST_F(ObsListFormTest, EnterIsOk)
{
    QPointer<TObsList> form = Open({2});
    form->List->setFocus();
    PressKey(form->List, Qt::Key_Return);
    ProcessDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(StoredStatuses(2).size(), 1u);
}

TEST_F(ObsListFormTest, FailedWriteKeepsTheWindowAndTheEdits)
{
    {
        DBManager m(parms);
        m.GetDatabase()->ExecuteScript(
            "create trigger refuse before insert on fb when new.status = 2 begin select raise(abort, 'refused'); end");
    }
    QPointer<TObsList> form = Open({0});
    SelectRows(*form, {1});
    form->RejectBtn->click();
    form->OkBtn->click();
    ProcessDeletes();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Error);
    EXPECT_EQ(boxes.Texts()[0].rfind("Error writing database for transponder T1", 0), 0u) << boxes.Texts()[0];
    // The database keeps what it had; the list keeps the edit, in memory.
    EXPECT_EQ(StoredStatuses(0)[1], ObservationStatus::Good);
    EXPECT_EQ(Cell(*form, 1, 17), QStringLiteral("Reject"));
    EXPECT_EQ(receivers[0].fbs.size(), 7u);
    {
        DBManager m(parms);
        m.GetDatabase()->ExecuteScript("drop trigger refuse");
    }
    form->OkBtn->click();
    ProcessDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(StoredStatuses(0)[1], ObservationStatus::Reject);
}

// Observations let go of under an open list (another receiver shown in the main window)
// take none of its edits with them: its rows stay, edits made before and after go on, and
// OK sets them on the observations as stored.
TEST_F(ObsListFormTest, ObservationsClearedUnderAnOpenList)
{
    using enum ObservationStatus;
    QPointer<TObsList> form = Open({0});
    SelectRows(*form, {0});
    form->RejectBtn->click();
    ClearReceiverObservations(receivers[0]);
    SelectRows(*form, {1});
    form->RejectBtn->click();
    EXPECT_EQ(form->List->model()->rowCount(), 3);
    EXPECT_EQ(Cell(*form, 0, 17), QStringLiteral("Reject"));
    form->OkBtn->click();
    ProcessDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(StoredStatuses(0), (std::vector<ObservationStatus>{Reject, Reject, NotUsed, Good, NotUsed, AutoRej, Good}));
    // Let go of before, let go of after.
    EXPECT_TRUE(receivers[0].fbs.empty());
}

// An edit whose observation is no longer stored when OK writes (its rows gone with a file
// read again) is named, not passed over; the others are written.
TEST_F(ObsListFormTest, EditsThatCannotBeWrittenAreNamed)
{
    using enum ObservationStatus;
    QPointer<TObsList> form = Open({0, 1});
    ASSERT_EQ(form->List->model()->rowCount(), 5);
    SelectRows(*form, {0, 3});
    form->RejectBtn->click();
    ClearReceiverObservations(receivers[1]);
    {
        DBManager m(parms);
        m.GetDatabase()->ExecuteScript("delete from fb where receiver_id = " + std::to_string(receivers[1].id));
    }
    form->OkBtn->click();
    ProcessDeletes();
    EXPECT_TRUE(form.isNull());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Warning);
    EXPECT_EQ(boxes.Texts()[0], "Changes not written: the observations they were made on are no longer stored.\n\n"
                                "T2: 1 of 1 change");
    EXPECT_EQ(StoredStatuses(0)[0], Reject);
}

TEST_F(ObsListFormTest, EditsAreRefusedDuringARun)
{
    QPointer<TObsList> form = Open({0});
    running = true;
    SelectRows(*form, {0});
    form->RejectBtn->click();
    form->EnableBtn->click();
    form->ShowNotUsed->click();
    form->OkBtn->click();
    form->CancelBtn->click();
    ProcessDeletes();
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>(5, ObsList::RunRefusedText));
    EXPECT_FALSE(form->ShowNotUsed->isChecked());
    EXPECT_EQ(form->List->model()->rowCount(), 3);
    EXPECT_EQ(receivers[0].fbs[0].status, ObservationStatus::Good);
    EXPECT_FALSE(form->Modified());
    // Export still works.
    boxes.ScriptAnswers({App::IDNO});
    form->SaveToCSVClick(form->SaveAllToCSV);
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "Obs_T1.csv"));
    running = false;
    form->close();
    ProcessDeletes();
}

TEST_F(ObsListFormTest, CsvExport)
{
    QPointer<TObsList> form = Open({0, 1});
    form->ListColumnClick(14);  // Residual, ascending by magnitude
    boxes.ScriptAnswers({App::IDYES});
    form->SaveToCSVClick(form->SaveAllToCSV);
    const auto path = dir / "out" / "Obs_multiple_transponders.csv";
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "File created:\n\n" + path.string() + "\n\nOpen file?");
    EXPECT_EQ(opened, std::vector<std::string>{path.string()});
    const std::string text = TestSupport::ReadFile(path);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "idx    ,Name,S Line,S ID,SE,SN,R Line,R ID,R Ndx,Day/Time,Type,Observed,Derived,Computed,Residual,W,"
              "SD,Status,Gain,Temp,");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 20) << lines[i];
    // Display order: residuals 0.0 (three rows), 4.0, -5.0.
    EXPECT_NE(lines[4].find(",4.0,"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find(",-5.0,"), std::string::npos) << lines[5];

    // None selected: the header only, and still reported.
    form->List->clearSelection();
    boxes.ScriptAnswers({App::IDNO});
    form->SaveToCSVClick(form->SaveSelectedToCSV);
    EXPECT_EQ(TestSupport::ReadFile(path), lines[0] + "\r\n");
    EXPECT_EQ(opened.size(), 1u);
    form->close();
    ProcessDeletes();
}

TEST_F(ObsListFormTest, CsvNamesAndFailures)
{
    receivers[0].label = "T1/../x";
    QPointer<TObsList> form = Open({0});
    boxes.ScriptAnswers({App::IDNO});
    form->SaveToCSVClick(form->SaveAllToCSV);
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "Obs_T1_.._x.csv"));
    form->close();
    ProcessDeletes();

    parms.Output_Folder = (dir / "missing").string();
    form = Open({0});
    form->SaveToCSVClick(form->SaveAllToCSV);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].kind, App::MessageKind::Error);
    EXPECT_NE(boxes.Texts()[1].find("Obs_T1_.._x.csv"), std::string::npos);
    EXPECT_EQ(boxes.Texts()[1].find("File created"), std::string::npos);
    form->close();
    ProcessDeletes();
}

// A list writes only into the project it was opened on: once that project has gone the
// rejects are refused by name and nothing is written anywhere; a database folder or name
// typed into the form meanwhile does not move where they go.
TEST_F(ObsListFormTest, AListWritesOnlyIntoTheProjectItWasOpenedOn)
{
    using enum ObservationStatus;
    const std::string typedFolder = (dir / "typed").string();
    const struct {
        const char* name;
        std::function<void(TObsList&)> meanwhile;
        bool gone;
    } cases[] = {
        {"its project gone", [](TObsList& form) { form.OwnProjectOpen = [] { return false; }; }, true},
        {"another database folder and name typed",
         [&](TObsList&) {
             parms.Db_Folder = typedFolder;
             parms.Project_Name = "copy";
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tessor_parms_struct opened = parms;
        boxes.Clear();
        QPointer<TObsList> form = Open({0});
        SelectRows(*form, {0});
        form->RejectBtn->click();
        c.meanwhile(*form);
        form->OkBtn->click();
        ProcessDeletes();
        EXPECT_TRUE(form.isNull());
        const std::vector<std::string> told =
            c.gone ? std::vector<std::string>{ObsList::ProjectGoneText} : std::vector<std::string>{};
        EXPECT_EQ(boxes.Texts(), told);
        parms.Db_Folder = opened.Db_Folder;
        parms.Project_Name = opened.Project_Name;
        EXPECT_EQ(StoredStatuses(0)[0], c.gone ? Good : Reject);
        EXPECT_FALSE(std::filesystem::exists(typedFolder));
    }
}

// A list whose project has gone changes nothing of the project open now: its rows may
// find another project's receivers at the same places.
TEST_F(ObsListFormTest, AListWhoseProjectHasGoneRejectsNothing)
{
    receivers[0].shown = true;
    QPointer<TObsList> form = Open({0});
    form->OwnProjectOpen = [] { return false; };
    SelectRows(*form, {0});
    form->RejectBtn->click();
    ProcessDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{ObsList::ProjectGoneText});
    ASSERT_EQ(receivers[0].fbs.size(), 7u);
    EXPECT_EQ(receivers[0].fbs[0].status, ObservationStatus::Good);
}
