#include "shell/Rmdtlaform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

#include "shell/Movementfixture.h"
#include "support/Screenshots.h"

namespace {

using TestSupport::MovementFixture;

class RmdTlaFormTest : public MovementFixture {
protected:
    void SetUp() override
    {
        MovementFixture::SetUp();
        parms.TLA_Delta_Hour = 1;
        parms.TLA_RMD_Match_Type = 0;
        parms.TLA_RMD_Delta_Count = 0;
        parms.TLA_RMD_Delta_Hour = 2;
        // Both break before observation 10; movement detection put one at 10, the other at 12.
        host.receivers = {Receiver(20, 1, 1, WithGaps(20, {10})), Receiver(20, 2, 1, WithGaps(20, {10})),
                          Receiver(20, 3, 1, WithGaps(20, {10}))};
        SetMovements(host.receivers[0], {4, 9, 14}, {10});
        SetMovements(host.receivers[1], {4, 9, 14}, {12});
        StoreAll();
        host.receivers[2].rmd_count = 1;  // results it does not have
        SelectAll();
    }

    std::string Report()
    {
        std::ifstream in(dir / "db" / "Report" / "TLA-RMD Report.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(RmdTlaFormTest, CountModeMatchesThroughTheControls)
{
    QPointer<TRMD_TLA> form = new TRMD_TLA(nullptr, host);
    form->show();
    EXPECT_EQ(form->windowTitle(), "RMD_TLA");
    EXPECT_EQ(host.modified, 0);
    EXPECT_TRUE(form->MatchTypeObs->isChecked());
    EXPECT_TRUE(form->DeltaObsPanel->isVisible());
    EXPECT_FALSE(form->DeltaHourPanel->isVisible());
    EXPECT_EQ(form->List->headerItem()->text(5), "Delta Obs");

    // t = m matches with a maximum of 0; 10 to 12 counts 1 + 3 Good observations.
    ASSERT_EQ(form->RowCount(), 1);
    EXPECT_EQ(form->RowTexts(0)[0], "R20.00-1.00-1");
    EXPECT_EQ(form->RowTexts(0)[1], "10");
    EXPECT_EQ(form->RowTexts(0)[3], "10");
    EXPECT_EQ(form->RowTexts(0)[5], "0");
    EXPECT_TRUE(form->ShowRMD->isEnabled());
    EXPECT_NE(Report().find("R20.00-3.00-1: RMD: no data - run RMD"), std::string::npos);
    EXPECT_NE(Report().find("R20.00-2.00-1: No match between RMD and TLA"), std::string::npos);

    form->DeltaObs->setText("3");
    EXPECT_EQ(host.parms.TLA_RMD_Delta_Count, 3);
    EXPECT_EQ(host.modified, 1);
    form->RunBtn->click();
    EXPECT_EQ(form->RowCount(), 1);
    form->DeltaObs->setText("4");
    form->RunBtn->click();
    ASSERT_EQ(form->RowCount(), 2);
    EXPECT_EQ(form->RowTexts(1),
              (std::vector<std::string>{"R20.00-2.00-1", "10", " 201-00:00:00", "12", " 201-00:02:00", "4"}));

    // The plot of a confirmed break, marker at the window pair nearest the break.
    form->List->setCurrentItem(form->List->topLevelItem(1));
    form->RMDResults->trigger();
    ASSERT_EQ(host.plots.size(), 1u);
    EXPECT_EQ(host.plots[0].receiver, 1);
    EXPECT_EQ(host.plots[0].markers[0].Label, "TLA");
    EXPECT_EQ(host.plots[0].markers[0].X, 2.0);  // the pair ending at observation 14, 4 min on
    TestSupport::SaveScreenshot(*form, "TRMD_TLA.png");

    // Apply needs a checked row; then both rows split in one go.
    form->ApplyIndexesBtn->click();
    EXPECT_EQ(messages.Texts().back(), "Check items to select");
    EXPECT_FALSE(form.isNull());
    form->SelectAllBtn->click();
    const int refreshes = host.listRefreshes;
    form->ApplyIndexesBtn->click();
    Flush();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(host.OpenPlots(), 0);
    EXPECT_EQ(Observed(20, 1, 2), Range(10, 19));
    EXPECT_EQ(Observed(20, 2, 2), Range(10, 19));
    EXPECT_EQ(host.listRefreshes, refreshes + 1);
    EXPECT_EQ(host.selectionClears, 1);
}

TEST_F(RmdTlaFormTest, MatchTypeSwitchesTheEditAndTheLastCaption)
{
    TRMD_TLA form(nullptr, host);
    form.show();
    ASSERT_EQ(form.RowCount(), 1);
    form.MatchTypeTime->click();
    EXPECT_EQ(host.parms.TLA_RMD_Match_Type, 1);
    EXPECT_EQ(host.modified, 1);
    EXPECT_FALSE(form.DeltaObsPanel->isVisible());
    EXPECT_TRUE(form.DeltaHourPanel->isVisible());
    EXPECT_EQ(form.DeltaHour->text(), "2");
    EXPECT_EQ(form.List->headerItem()->text(5), "Delta Time");
    EXPECT_EQ(form.RowTexts(0)[5], "0");  // listed rows keep their values until the next run

    // Within two hours both movements confirm their breaks.
    form.RunBtn->click();
    ASSERT_EQ(form.RowCount(), 2);
    EXPECT_EQ(form.RowTexts(0)[5], " 000-00:00:00");
    EXPECT_EQ(form.RowTexts(1)[5], "-000-00:02:00");  // the movement 2 min after the break
    form.DeltaHour->setText("0");
    form.RunBtn->click();
    EXPECT_EQ(form.RowCount(), 1);

    form.MatchTypeObs->click();
    EXPECT_EQ(host.parms.TLA_RMD_Match_Type, 0);
    EXPECT_TRUE(form.DeltaObsPanel->isVisible());
    EXPECT_EQ(form.List->headerItem()->text(5), "Delta Obs");
}

// The match's maximum is a whole number in range: other text is not 0 (a match only at
// the break itself). It is not stored, and Run refuses it, naming the field and the text.
TEST_F(RmdTlaFormTest, RunRefusesAMaximumThatIsNoNumber)
{
    TRMD_TLA form(nullptr, host);
    ASSERT_EQ(form.RowCount(), 1);
    struct Case {
        bool byTime;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {false, "4x", "\"4x\" is not a value for Max obs count TLA-RMD.\n\nEnter a whole number from 0 to 99999."},
        {false, "-2", "\"-2\" is not a value for Max obs count TLA-RMD.\n\nEnter a whole number from 0 to 99999."},
        {true, "1.5",
         "\"1.5\" is not a value for Max time difference TLA-RMD (hours).\n\nEnter a whole number from 0 to 87600."},
        {true, "abc",
         "\"abc\" is not a value for Max time difference TLA-RMD (hours).\n\nEnter a whole number from 0 to 87600."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        (c.byTime ? form.MatchTypeTime : form.MatchTypeObs)->click();
        const std::size_t works = host.works.size();
        const std::size_t before = messages.Texts().size();
        (c.byTime ? form.DeltaHour : form.DeltaObs)->setText(c.typed);
        EXPECT_EQ(host.parms.TLA_RMD_Delta_Count, 0);
        EXPECT_EQ(host.parms.TLA_RMD_Delta_Hour, 2);
        form.RunBtn->click();
        EXPECT_EQ(host.works.size(), works);
        ASSERT_EQ(messages.Texts().size(), before + 1);
        EXPECT_EQ(messages.Texts().back(), c.message);
    }
}

}  // namespace
