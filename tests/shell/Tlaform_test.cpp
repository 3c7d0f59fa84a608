#include "shell/Tlaform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>

#include "framework/gui/Logviewform.h"
#include "shell/Movementfixture.h"
#include "support/Screenshots.h"

namespace {

using TestSupport::MovementFixture;

class TlaFormTest : public MovementFixture {
protected:
    void SetUp() override
    {
        MovementFixture::SetUp();
        parms.TLA_Delta_Min = 0;
        parms.TLA_Delta_Hour = 1;
        // One gap of 90061.7 s before observation 5, none, two gaps (before 3 and 6).
        std::vector<FB_struct> gap = WithGaps(5, {});
        gap.push_back(Obs(201, 240 + 90061.7 - 86400));
        gap.push_back(Obs(201, 4000));
        host.receivers = {Receiver(10, 1, 1, gap), Receiver(10, 2, 1, Minutes(6)),
                          Receiver(10, 3, 1, WithGaps(9, {3, 6}))};
        SetMovements(host.receivers[0], {2, 4, 6}, {5});
        StoreAll();
        host.receivers[0].selected = true;
        host.receivers[1].selected = true;
    }

    std::vector<std::string> ReportLines()
    {
        std::ifstream in(dir / "db" / "Report" / "TLA Report.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    static int Headers(const std::vector<std::string>& lines)
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.rfind("Tessor - Time Lapse Analysis - ", 0) == 0 ? 1 : 0;
        return count;
    }
};

TEST_F(TlaFormTest, RunListsTheBreaksStoresTheCountsAndAppendsTheReport)
{
    QPointer<TTLA> form = new TTLA(nullptr, host);
    EXPECT_EQ(form->windowTitle(), "Time Lapse Analysis");
    EXPECT_EQ(form->DeltaDay->text(), "0");
    EXPECT_EQ(form->DeltaHour->text(), "1");
    EXPECT_EQ(host.modified, 0);  // showing the options stores nothing
    EXPECT_FALSE(form->ShowRMD->isEnabled());

    form->RunAnalysis();
    form->show();
    ASSERT_EQ(form->RowCount(), 1);
    EXPECT_EQ(form->RowTexts(0),
              (std::vector<std::string>{"R10.00-1.00-1", "5", " 201-01:05:01", " 001-01:01:01", "6"}));
    EXPECT_FALSE(form->IsRowChecked(0));
    EXPECT_TRUE(form->ShowRMD->isEnabled());
    // One piece of work, whose receivers came back into the list with their counts.
    EXPECT_EQ(host.works, std::vector<std::string>{"Time lapse analysis"});
    EXPECT_EQ(host.listRefreshes, 1);
    EXPECT_EQ(host.receivers[0].tla_count, 1);
    EXPECT_TRUE(host.receivers[1].tla_done);
    EXPECT_EQ(Stored(10, 1, 1).tla_count, 1);
    EXPECT_TRUE(Stored(10, 2, 1).tla_done);
    EXPECT_EQ(Stored(10, 2, 1).tla_count, 0);
    EXPECT_FALSE(Stored(10, 3, 1).tla_done);  // not selected

    // "Show text report" shows the report of the analysis already run, once: the analysis
    // is not run again and its report not appended to the file a second time.
    form->ShowTextReport->click();
    EXPECT_EQ(host.works.size(), 1u);
    std::vector<std::string> lines = ReportLines();
    EXPECT_EQ(Headers(lines), 1);
    EXPECT_EQ(lines.size(), 2u + 3 + 1);
    ASSERT_NE(form->ReportWindow(), nullptr);
    EXPECT_EQ(form->ReportWindow()->windowTitle().toStdString(), (dir / "db" / "Report" / "TLA Report.txt").string());
    auto* view = qobject_cast<TLogView*>(form->ReportWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->MainLog->toPlainText().count(QStringLiteral("Tessor - Time Lapse Analysis - ")), 1);
    EXPECT_TRUE(view->MainLog->toPlainText().contains(QString::fromStdString(lines[3])));
    const auto reportWindows = [] {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            count += qobject_cast<TLogView*>(top) && top->isVisible() ? 1 : 0;
        return count;
    };
    // Ticked again: the same window, no second one.
    form->ShowTextReport->click();
    form->ShowTextReport->click();
    EXPECT_EQ(form->ReportWindow(), view);
    EXPECT_EQ(reportWindows(), 1);
    EXPECT_EQ(Headers(ReportLines()), 1);
    view->close();
    Flush();

    // Run with the box ticked: the second run's window holds only that run's lines.
    form->RunBtn->click();
    EXPECT_EQ(host.works.size(), 2u);
    lines = ReportLines();
    EXPECT_EQ(Headers(lines), 2);
    EXPECT_EQ(lines.size(), 2u * (2 + 3 + 1));
    view = qobject_cast<TLogView*>(form->ReportWindow());
    ASSERT_NE(view, nullptr);
    const QString shown = view->MainLog->toPlainText();
    EXPECT_EQ(shown.count(QStringLiteral("Tessor - Time Lapse Analysis - ")), 1);
    EXPECT_TRUE(shown.contains(QString::fromStdString(lines[6 + 3])));
    EXPECT_EQ(reportWindows(), 1);
    TestSupport::SaveScreenshot(*view, "TTLA_report.png");

    // With Show RMD a click on a row shows its plot, the one before closed first.
    form->ShowRMD->click();
    ASSERT_EQ(host.plots.size(), 1u);
    EXPECT_EQ(host.plots[0].receiver, 0);
    EXPECT_EQ(host.plots[0].observations, 7u);
    EXPECT_EQ(host.plots[0].windows, 3u);
    ASSERT_EQ(host.plots[0].markers.size(), 1u);
    EXPECT_EQ(host.plots[0].markers[0].Label, "TLA");
    EXPECT_EQ(host.plots[0].markers[0].X, 2.0);  // the window pair ending at observation 6, 98 s on
    form->ListClick();
    Flush();
    EXPECT_EQ(host.plots.size(), 2u);
    EXPECT_EQ(host.OpenPlots(), 1);
    form->ShowRMD->click();
    Flush();
    EXPECT_EQ(host.OpenPlots(), 0);
    form->close();
    Flush();
    EXPECT_TRUE(form.isNull());
}

TEST_F(TlaFormTest, OptionsAreStoredAsTyped)
{
    TTLA form(nullptr, host);
    form.DeltaDay->setText("1.9");
    form.DeltaHour->setText("x");
    EXPECT_EQ(host.parms.TLA_Delta_Min, 1.9);
    EXPECT_EQ(host.parms.TLA_Delta_Hour, 1.0);  // no number: the stored one stays
    EXPECT_EQ(host.modified, 2);
}

// Text that is no number in range is not a gap of 0 hours (which would make every gap a
// break): Run refuses it, naming the field and the text, and runs nothing.
TEST_F(TlaFormTest, RunRefusesOptionsThatAreNoNumbers)
{
    struct Case {
        const char* day;
        const char* hour;
        const char* message;
    };
    const Case cases[] = {
        {"0", "abc", "\"abc\" is not a value for Delta Hour.\n\nEnter a number from 0 to 87600."},
        {"0", "-1", "\"-1\" is not a value for Delta Hour.\n\nEnter a number from 0 to 87600."},
        {"1d", "1", "\"1d\" is not a value for Delta Day.\n\nEnter a number from 0 to 3650."},
        {"", "1", "\"\" is not a value for Delta Day.\n\nEnter a number from 0 to 3650."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TTLA form(nullptr, host);
        form.DeltaDay->setText(c.day);
        form.DeltaHour->setText(c.hour);
        messages.ScriptAnswers({});
        const std::size_t before = messages.Texts().size();
        form.RunBtn->click();
        ASSERT_EQ(messages.Texts().size(), before + 1);
        EXPECT_EQ(messages.Texts().back(), c.message);
        EXPECT_TRUE(host.works.empty());
        EXPECT_EQ(form.RowCount(), 0);
        EXPECT_EQ(host.parms.TLA_Delta_Min, 0.0);
        EXPECT_EQ(host.parms.TLA_Delta_Hour, 1.0);
    }
}

// An SPS record holds one character of index (1 to 9, then A to Z): a point split past
// its 35th index is refused whole, and nothing stored changes.
TEST_F(TlaFormTest, ApplyStopsAtTheLastIndexAnSpsRecordHolds)
{
    std::vector<std::int32_t> every;
    for (std::int32_t i = 1; i < 61; ++i)
        every.push_back(i);
    struct Case {
        std::int32_t observations;  // each a day after the one before: one break each
        bool applied;
    };
    for (const Case c : {Case{61, false}, Case{35, true}, Case{36, false}}) {
        SCOPED_TRACE(c.observations);
        db->GetDatabase()->GetConnection()->Execute("delete from receiver");
        host.receivers = {Receiver(10, 7, 1, WithGaps(c.observations, every))};
        StoreAll();
        host.receivers[0].selected = true;
        QPointer<TTLA> form = new TTLA(nullptr, host);
        form->RunAnalysis();
        ASSERT_EQ(form->RowCount(), c.observations - 1);
        form->SelectAllBtn->click();
        const std::size_t before = messages.Texts().size();
        form->ApplyIndexesBtn->click();
        Flush();
        if (c.applied) {
            EXPECT_EQ(host.receivers.size(), 35u);
            EXPECT_EQ(host.receivers.back().sps_index, 35);
            EXPECT_EQ(Observed(10, 7, 35), Range(34, 34));
            EXPECT_EQ(messages.Texts().size(), before);
        } else {
            EXPECT_EQ(host.receivers.size(), 1u);
            EXPECT_EQ(Observed(10, 7, 1), Range(0, c.observations - 1));
            EXPECT_FALSE(Exists(10, 7, 2));
            ASSERT_EQ(messages.Texts().size(), before + 1);
            EXPECT_NE(messages.Texts().back().find("cannot take another index"), std::string::npos)
                << messages.Texts().back();
        }
        delete form.data();
    }
}

TEST_F(TlaFormTest, ApplySplitsEachCheckedBreakAndReleasesTheWindow)
{
    for (receiver_struct& r : host.receivers)
        r.selected = r.num == 3;
    QPointer<TTLA> form = new TTLA(nullptr, host);
    form->RunAnalysis();
    form->show();
    ASSERT_EQ(form->RowCount(), 2);

    form->ApplyIndexesBtn->click();
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Check items to select"}));
    EXPECT_FALSE(form.isNull());

    form->SelectAllBtn->click();
    EXPECT_TRUE(form->IsRowChecked(0) && form->IsRowChecked(1));
    TestSupport::SaveScreenshot(*form, "TTLA.png");
    const int refreshes = host.listRefreshes;
    form->ApplyIndexesBtn->click();
    Flush();
    EXPECT_TRUE(form.isNull());
    ASSERT_EQ(host.receivers.size(), 5u);
    EXPECT_EQ(Observed(10, 3, 1), Range(0, 2));
    EXPECT_EQ(Observed(10, 3, 2), Range(3, 5));
    EXPECT_EQ(Observed(10, 3, 3), Range(6, 8));
    EXPECT_EQ(host.listRefreshes, refreshes + 1);
    EXPECT_EQ(host.selectionClears, 1);
    EXPECT_EQ(host.modified, 0);
}

TEST_F(TlaFormTest, PopupChecksTheHighlightedRowsOnly)
{
    SelectAll();
    TTLA form(nullptr, host);
    form.RunAnalysis();
    ASSERT_EQ(form.RowCount(), 3);
    form.List->topLevelItem(1)->setSelected(true);
    form.List->topLevelItem(2)->setSelected(true);
    form.ListSelect->trigger();
    EXPECT_FALSE(form.IsRowChecked(0));
    EXPECT_TRUE(form.IsRowChecked(1) && form.IsRowChecked(2));
    form.List->topLevelItem(1)->setSelected(false);
    form.ListDeselect->trigger();
    EXPECT_TRUE(form.IsRowChecked(1));
    EXPECT_FALSE(form.IsRowChecked(2));
    form.SelectNoneBtn->click();
    EXPECT_FALSE(form.IsRowChecked(1));
}

// A list of thousands of breaks is added a part per turn of the event loop, so the window
// keeps answering; the buttons wait for the last row, and a new run drops the rest.
TEST_F(TlaFormTest, ALongListIsFilledAPartPerTurnOfTheEventLoop)
{
    std::vector<FB_struct> hourly;
    for (int i = 0; i < 2500; ++i)
        hourly.push_back(Obs(200 + i / 12, 7200.0 * (i % 12)));
    host.receivers = {Receiver(40, 1, 1, hourly)};
    StoreAll();
    host.receivers[0].selected = true;
    QPointer<TTLA> form = new TTLA(nullptr, host);
    form->show();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        form->RunAnalysis();
        EXPECT_GT(form->RowCount(), 0);
        EXPECT_LT(form->RowCount(), 2499);
        EXPECT_TRUE(form->Filling());
        EXPECT_FALSE(form->ApplyIndexesBtn->isEnabled());
    }
    for (int turn = 0; turn < 100 && form->Filling(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(form->Filling());
    EXPECT_EQ(form->RowCount(), 2499);
    EXPECT_TRUE(form->ApplyIndexesBtn->isEnabled());
    EXPECT_EQ(form->RowTexts(2498)[1], "2499");
    form->close();
    Flush();
}

}  // namespace
