/*
 * Tests the RMD movement window and the placement handling it shares with the TLA and RMD_TLA
 * windows, over a fixture host whose four receivers have stored movement results. Each case builds
 * windows on that host, drives their buttons, list and key events directly, and then reads the
 * host's plots, receivers, counters and recorded messages. Flush comes between an Apply or close
 * and the checks on the window's removal and on the split receivers.
 */
#include "shell/Rmdform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "shell/Movementfixture.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "support/Screenshots.h"

namespace {

using TestSupport::MovementFixture;

class RmdFormTest : public MovementFixture {
protected:
    void SetUp() override
    {
        MovementFixture::SetUp();
        parms.TLA_Delta_Hour = 1;
        parms.TLA_RMD_Delta_Count = 10;
        // Two movements (and a day's break before observation 8), none, one; then one
        // whose results cannot be read.
        host.receivers = {Receiver(30, 1, 1, WithGaps(16, {8})), Receiver(30, 2, 1, Minutes(16)),
                          Receiver(30, 3, 1, Minutes(16)), Receiver(30, 4, 1, Minutes(16))};
        // Window pairs end at observations 3, 8 and 13, and movements lie at 4 and 12;
        // SetMovements runs before StoreAll so that the stored results include them.
        SetMovements(host.receivers[0], {3, 8, 13}, {4, 12});
        SetMovements(host.receivers[1], {3, 8, 13}, {});
        SetMovements(host.receivers[2], {3, 8, 13}, {6});
        StoreAll();
        SelectAll();
    }
};

TEST_F(RmdFormTest, ListsEveryMovementShowsTheFirstPlotAndSplitsTheCheckedOnes)
{
    // The fourth receiver is left out here so that its unreadable results add no error message,
    // which is checked below.
    host.receivers[3].selected = false;
    QPointer<TRMD> form = new TRMD(nullptr, host);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "RMD");
    // There is one row per movement: two for the first receiver and one for the third. The second
    // receiver has no movement and stays hidden until ShowAll.
    ASSERT_EQ(form->RowCount(), 3);
    // With one minute per observation, observation 4 reads as 00:04. Observation 12 lies after the
    // day's break, so its day is 201.
    EXPECT_EQ(form->RowTexts(0), (std::vector<std::string>{"R30.00-1.00-1", "4", " 200-00:04:00"}));
    EXPECT_EQ(form->RowTexts(1), (std::vector<std::string>{"R30.00-1.00-1", "12", " 201-00:04:00"}));
    EXPECT_EQ(form->RowTexts(2), (std::vector<std::string>{"R30.00-3.00-1", "6", " 200-00:06:00"}));
    EXPECT_TRUE(messages.Texts().empty());

    // The first row's plot at once, its marker at the pair nearest the pivot.
    ASSERT_EQ(host.plots.size(), 1u);
    EXPECT_EQ(host.plots[0].receiver, 0);
    EXPECT_EQ(host.plots[0].observations, 16u);
    ASSERT_EQ(host.plots[0].markers.size(), 1u);
    EXPECT_EQ(host.plots[0].markers[0].Label, "RMD");
    // X is the index of the window pair nearest the movement: movement 4 is nearest pair 3, so the
    // index is 0.
    EXPECT_EQ(host.plots[0].markers[0].X, 0.0);
    EXPECT_EQ(host.plots[0].markers[0].Alignment, 1);

    // ShowAll lists the receiver without movement as "None".
    form->ShowAll->click();
    Flush();
    ASSERT_EQ(form->RowCount(), 4);
    EXPECT_EQ(form->RowTexts(2), (std::vector<std::string>{"R30.00-2.00-1", "None", ""}));
    // A new plot replaces the open one, so only one plot window is ever open.
    EXPECT_EQ(host.OpenPlots(), 1);

    // The plot follows the row stepped to.
    form->List->setCurrentItem(form->List->topLevelItem(1));
    form->ListClick();
    Flush();
    // Movement 12 is nearest pair 13, so the index is 2.
    EXPECT_EQ(host.plots.back().markers[0].X, 2.0);
    EXPECT_EQ(host.OpenPlots(), 1);
    form->List->setCurrentItem(form->List->topLevelItem(2));
    QKeyEvent down(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(form->List, &down);
    // Releasing a key redraws the current row's plot. Row 2 is the second receiver's "None" row.
    EXPECT_EQ(host.plots.size(), 4u);  // opening, ShowAll, the click, the key
    EXPECT_EQ(host.plots.back().receiver, 1);
    // A row without a movement gets marker X -1.
    EXPECT_EQ(host.plots.back().markers[0].X, -1.0);
    form->RMDResults->trigger();
    EXPECT_EQ(host.plots.size(), 5u);
    QKeyEvent controlA(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(form->List, &controlA);
    EXPECT_EQ(form->List->selectedItems().size(), 4);
    form->List->setCurrentItem(form->List->topLevelItem(2));

    // Checked rows of two receivers and the "None" row, which is left out.
    form->SetRowChecked(0, true);
    form->SetRowChecked(2, true);
    // After ShowAll, row 0 is the first receiver's movement at 4, row 2 is "None" and row 3 is the
    // third receiver's movement at 6.
    form->SetRowChecked(3, true);
    TestSupport::SaveScreenshot(*form, "TRMD.png");
    form->ApplyIndexesBtn->click();
    Flush();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(host.OpenPlots(), 0);
    // Each checked movement adds one receiver, so 4 becomes 6. The first receiver splits only at
    // 4, so index 2 runs from 4 to 15, because its movement at 12 was unchecked.
    ASSERT_EQ(host.receivers.size(), 6u);
    EXPECT_EQ(Observed(30, 1, 1), Range(0, 3));
    EXPECT_EQ(Observed(30, 1, 2), Range(4, 15));
    EXPECT_EQ(Observed(30, 2, 1), Range(0, 15));
    EXPECT_FALSE(Exists(30, 2, 2));
    EXPECT_EQ(Observed(30, 3, 2), Range(6, 15));
    // A single Apply refreshes the list once and clears the selection once, however many receivers
    // it splits.
    EXPECT_EQ(host.listRefreshes, 1);
    EXPECT_EQ(host.selectionClears, 1);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(RmdFormTest, UnreadableReceiversGiveOneErrorPerFill)
{
    receiver_struct more = Receiver(30, 5, 1, Minutes(3));
    ASSERT_TRUE(db->WriteReceiver(more, true, true));
    more.fbs.clear();
    host.receivers.push_back(more);
    // Both receivers claim results that were never stored, so reading them fails.
    host.receivers[3].rmd_count = 1;  // results it does not have
    host.receivers[4].rmd_count = 1;
    SelectAll();
    TRMD form(nullptr, host);
    EXPECT_EQ(form.RowCount(), 3);
    // The two failures in one fill give a single message.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Errors reading RMD results"}));
    form.ShowAll->click();
    EXPECT_EQ(form.RowCount(), 4);
    // ShowAll fills the list again, which adds one more message.
    EXPECT_EQ(messages.Texts().size(), 2u);

    // Only "None" rows checked: nothing to split.
    form.SelectNoneBtn->click();
    // Row 2 is a "None" row, so no checked row has a movement.
    form.SetRowChecked(2, true);
    form.ApplyIndexesBtn->click();
    EXPECT_EQ(messages.Texts().back(), "Check items to select");
    EXPECT_EQ(host.receivers.size(), 5u);
}

TEST_F(RmdFormTest, NoSelectedReceiverListsNothingAndPlotsNothing)
{
    for (receiver_struct& r : host.receivers)
        r.selected = false;
    TRMD form(nullptr, host);
    EXPECT_EQ(form.RowCount(), 0);
    // With no rows there is no current item, so ListClick plots nothing.
    form.ListClick();
    EXPECT_TRUE(host.plots.empty());
    EXPECT_TRUE(messages.Texts().empty());
}

// While a computation run exists nothing reads or changes receivers; the windows stay.
TEST_F(RmdFormTest, CommandsAreRefusedWhileARunExists)
{
    host.receivers[3].selected = false;
    QPointer<TRMD> rmd = new TRMD(nullptr, host);
    QPointer<TTLA> tla = new TTLA(nullptr, host);
    tla->RunAnalysis();
    QPointer<TRMD_TLA> rmdTla = new TRMD_TLA(nullptr, host);
    ASSERT_EQ(rmd->RowCount(), 3);
    rmd->SelectAllBtn->click();
    tla->SelectAllBtn->click();
    const std::size_t tlaRows = static_cast<std::size_t>(tla->RowCount());
    ASSERT_EQ(tlaRows, 1u);
    ASSERT_EQ(rmdTla->RowCount(), 2);

    // The host's running flag alone makes every command below refuse.
    host.running = true;
    const std::size_t plots = host.plots.size();
    const std::size_t before = messages.Texts().size();
    rmd->ShowAll->click();
    rmd->ListClick();
    rmd->ApplyIndexesBtn->click();
    tla->RunBtn->click();
    tla->ApplyIndexesBtn->click();
    rmdTla->RunBtn->click();
    rmdTla->ApplyIndexesBtn->click();
    Flush();
    const std::vector<std::string> texts = messages.Texts();
    // Each of the seven clicks above gives exactly one refusal.
    ASSERT_EQ(texts.size(), before + 7);
    for (std::size_t i = before; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], MovementForms::RunRefusedText);
    EXPECT_EQ(rmd->RowCount(), 3);
    EXPECT_EQ(static_cast<std::size_t>(tla->RowCount()), tlaRows);
    EXPECT_EQ(host.plots.size(), plots);
    EXPECT_EQ(host.receivers.size(), 4u);
    EXPECT_FALSE(rmd.isNull() || tla.isNull() || rmdTla.isNull());

    // Clearing the flag lets Apply work: the first receiver splits at 4 and 12 and the third at 6,
    // so 4 receivers become 7.
    host.running = false;
    rmd->ApplyIndexesBtn->click();
    Flush();
    EXPECT_TRUE(rmd.isNull());
    EXPECT_EQ(host.receivers.size(), 7u);
}

TEST_F(RmdFormTest, PlacementIsStoredOnCloseAndThePlotGoesWithTheWindow)
{
    struct Case {
        const char* name;
        // A member pointer picks the field in which each window stores its placement.
        win_parms_struct tessor_parms_struct::*placement;
    } cases[] = {{"TRMD", &tessor_parms_struct::Rmd_Wp},
                 {"TTLA", &tessor_parms_struct::Tla_Wp},
                 {"TRMD_TLA", &tessor_parms_struct::Tla_Rmd_Wp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementForm* made = nullptr;
        if (std::string(c.name) == "TRMD")
            made = new TRMD(nullptr, host);
        else if (std::string(c.name) == "TTLA") {
            auto* tla = new TTLA(nullptr, host);
            tla->RunAnalysis();
            made = tla;
        }
        else
            made = new TRMD_TLA(nullptr, host);
        QPointer<MovementForm> form = made;
        form->show();
        form->resize(640, 380);
        form->move(30, 40);
        // Only TRMD plots on opening; the other windows need RMDResults on a current row.
        if (!form->PlotWindow()) {
            form->List->setCurrentItem(form->List->topLevelItem(0));
            form->RMDResults->trigger();
        }
        QPointer<QWidget> plot = form->PlotWindow();
        ASSERT_FALSE(plot.isNull());
        const int x = form->x();
        const int y = form->y();
        const int modified = host.modified;
        form->CloseBtn->click();
        Flush();
        EXPECT_TRUE(form.isNull());
        EXPECT_TRUE(plot.isNull());
        const win_parms_struct& stored = host.parms.*c.placement;
        EXPECT_EQ(stored.Width, 640);
        EXPECT_EQ(stored.Height, 380);
        EXPECT_EQ(stored.Left, x);
        EXPECT_EQ(stored.Top, y);
        // Storing the placement on close leaves the host's modified count unchanged.
        EXPECT_EQ(host.modified, modified);
    }
}

}  // namespace
