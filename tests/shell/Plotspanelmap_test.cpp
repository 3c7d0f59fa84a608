/*
 * Tests the main window's network map and observation-list commands on top of an index fixture,
 * whose project, parameters and store the tests use. The map is checked for when it opens, how it
 * is reused and raised, how it labels the ellipse thresholds, and how it shows one transponder. It
 * is also checked for where it is placed relative to the main window and its transponder list.
 * While an IdleRun is held in scope a run exists, and the commands then refuse with fixed texts.
 * Screen area and window frames are overridden through Gui::AssumeAvailableArea and
 * Gui::AssumeFrameMargins; each placement test resets them to nullopt at its end, so later tests
 * see the real screen.
 */
#include <filesystem>
#include <tuple>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "Surveypages.h"
#include "Sessionwait.h"
#include "Windowcontrols.h"
#include "compute/Indexfixture.h"
#include "framework/gui/Winplacement.h"
#include "multiplot/MultiplotForm.h"
#include "network/NetworkForm.h"
#include "network/ObsListForm.h"
#include "shell/Fbmainform.h"
#include "shell/Idlerun.h"
#include "shell/Networkrules.h"
#include "shell/Plotspanel.h"
#include "shell/Transponderlist.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Screenshots.h"

namespace {

// Each test gets a main window opened on the fixture's project with its parameters, and threshold
// sizes 5, 10 and 20 for the map's labels.
class FbmainNetworkTest : public TestSupport::IndexFixture {
protected:
    std::unique_ptr<TFBMain> window;

    void SetUp() override
    {
        IndexFixture::SetUp();
        window = std::make_unique<TFBMain>();
        TestSupport::OpenAsProject(*window, ProjectFile());
        window->mainParms = parms;
        window->mainParms.Sma_Size = {5, 10, 20};
        window->mainParms.Network_Wp.Left = -99;  // docked at the right, design size
    }

    // Receivers along a line with a source beside each, every receiver observing its own
    // source and the next one.
    void Survey(int count)
    {
        // Sources lie 50 north of the receivers at E 500000 + 100k, and the last receiver's second
        // observation wraps to source 0. Semi-major axes 3, 9, 15 and so on run across the 5, 10
        // and 20 thresholds. The list is refreshed at the end because the map and commands work
        // from its rows.
        window->sources.clear();
        window->receivers.clear();
        for (int k = 0; k < count; ++k) {
            source_struct s;
            s.linenum = 1;
            s.num = k;
            s.E = 500000 + 100.0 * k;
            s.N = 6000050;
            window->sources.push_back(s);
        }
        for (int k = 0; k < count; ++k) {
            std::vector<FB_struct> fbs;
            for (int s : {k, (k + 1) % count}) {
                FB_struct fb = Obs(200, 60.0 * s, 'L');
                fb.s_idx = s;
                fb.wasused = true;
                fbs.push_back(fb);
            }
            receiver_struct r = Receiver(10, k + 1, 1, fbs);
            r.compute.E = r.compute.E0 = 500000 + 100.0 * k;
            r.compute.N = r.compute.N0 = 6000000;
            r.compute.sma = 3.0 + 6.0 * k;
            r.compute.smb = 2.0;
            window->receivers.push_back(r);
        }
        window->RefreshTransponderList();
    }

    // Turns the recorded message texts into a QStringList so they compare directly with the
    // QString refusal texts.
    QStringList MessageTexts()
    {
        QStringList texts;
        for (const std::string& t : messages.Texts())
            texts << QString::fromStdString(t);
        return texts;
    }
};

}  // namespace

TEST_F(FbmainNetworkTest, MapOpensOnceOnTheCurrentTransponderWithTheThresholds)
{
    // With no receivers the map does not open.
    window->Plots().ShowNetworkPlot();
    EXPECT_FALSE(window->networkPlot) << "no receivers";

    Survey(3);
    // The list is refreshed while empty and the receivers are restored afterwards. Receivers then
    // exist but the list has no rows, and the map still stays closed.
    std::vector<receiver_struct> all = window->receivers;
    window->receivers.clear();
    window->RefreshTransponderList();
    window->receivers = all;
    window->Plots().ShowNetworkPlot();
    ASSERT_FALSE(window->networkPlot) << "receivers, but an empty list";

    // Once the list has rows but none focused, opening the map focuses row 0, makes it current and
    // marks receiver 0 active.
    window->RefreshTransponderList();
    ASSERT_EQ(TransponderList::FocusedRow(*Child<QTableView>(*window, "TransponderList")), -1);
    window->Plots().ShowNetworkPlot();
    QPointer<TNetworkPlot> map = window->networkPlot;
    ASSERT_TRUE(map);
    EXPECT_TRUE(window->Plots().NetworkPlotShown());
    EXPECT_TRUE(map->isVisible());
    // Told apart from the main window and the plots by what it shows.
    EXPECT_EQ(map->windowTitle().toStdString(),
              "Network Map - " + std::filesystem::path(ProjectFile()).stem().string());
    EXPECT_EQ(window->currentRow, 0);
    EXPECT_EQ(TransponderList::FocusedRow(*Child<QTableView>(*window, "TransponderList")), 0);
    EXPECT_TRUE(window->receivers[0].compute.active);
    EXPECT_FALSE(map->SingleRxBtn->isChecked());
    EXPECT_EQ(map->Scene().current, 0);
    const std::pair<QLabel*, const char*> labels[] = {{map->SMA1, "<5<"}, {map->SMA2, "<10<"}, {map->SMA3, "<20<"}};
    // Each label shows its size between angle marks and carries ten times that size as its Tag, so
    // 5, 10 and 20 give 50, 100 and 200.
    int tag = 50;
    for (const auto& [label, caption] : labels) {
        EXPECT_EQ(label->text(), caption);
        EXPECT_EQ(label->property("Tag").toInt(), tag);
        tag *= 2;
    }
    TestSupport::SaveScreenshot(*map, "main-network-map.png");

    // Reused, in front of the main window, with the thresholds of the set as they are now.
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    // New sizes reach the reused map: 7 gives <7<, and 30 gives Tag 300.
    window->mainParms.Sma_Size = {7, 15, 30};
    window->Plots().ShowNetworkPlot();
    EXPECT_EQ(window->networkPlot, map);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), map.data());
    EXPECT_EQ(map->SMA1->text(), "<7<");
    EXPECT_EQ(map->SMA3->property("Tag").toInt(), 300);

    // A project without the keys (0) or with sizes out of range: the defaults, never "<0<".
    window->mainParms.Sma_Size = {0, 51, -3};
    // Each of 0, 51 and -3 is replaced by its default, so the labels read as at first and SMA2's
    // Tag is 100 again.
    window->Plots().ShowNetworkPlot();
    for (const auto& [label, caption] : labels)
        EXPECT_EQ(label->text(), caption);
    EXPECT_EQ(map->SMA2->property("Tag").toInt(), 100);

    // Closing clears the shown state, and opening again makes a new map. Once events run, the
    // closed map has deleted itself, so its QPointer is null.
    map->close();
    EXPECT_FALSE(window->Plots().NetworkPlotShown());
    window->Plots().ShowNetworkPlot();
    EXPECT_TRUE(window->Plots().NetworkPlotShown());
    EXPECT_TRUE(window->networkPlot && window->networkPlot != map);
    QApplication::processEvents();
    EXPECT_FALSE(map) << "the closed map freed itself";
}

TEST_F(FbmainNetworkTest, OneTransponderOnTheMapAndTheRunsMap)
{
    Survey(3);
    // Source 2 is switched off, but receiver 1 observes sources 1 and 2, so the map still shows
    // both and hides source 0.
    window->sources[2].use = false;
    // Showing one transponder opens the map when none is open, in single-receiver mode, with only
    // that receiver marked.
    window->Plots().ShowTransponderOnMap(1);
    TNetworkPlot* map = window->networkPlot;
    ASSERT_NE(map, nullptr) << "opened when missing";
    EXPECT_TRUE(map->SingleRxBtn->isChecked());
    EXPECT_TRUE(window->receivers[1].marked && !window->receivers[0].marked);
    const std::vector<bool> shown = {false, true, true};
    for (std::size_t k = 0; k < shown.size(); ++k)
        EXPECT_EQ(map->Scene().sources[k].shown, shown[k]) << k;
    EXPECT_FALSE(window->sources[2].use) << "the map's own flags, never a source's use";
    EXPECT_TRUE(window->sources[1].use);

    // The run's redraw copies the records again.
    window->receivers.push_back(window->receivers.back());
    // Redrawing with true copies the receivers into the scene again, so the added copy makes 4.
    window->Plots().RefreshNetworkPlot(true);
    EXPECT_EQ(map->Scene().receivers.size(), 4u);

    window->Plots().CloseNetworkPlot();
    EXPECT_FALSE(window->networkPlot);
    EXPECT_FALSE(window->Plots().NetworkPlotShown());
    // With the map closed, a redraw does nothing and must not open one.
    window->Plots().RefreshNetworkPlot(false);  // nothing to redraw
    // The run's map opens visible and in single-receiver mode.
    window->Plots().ShowRunNetworkPlot();
    ASSERT_TRUE(window->networkPlot);
    EXPECT_TRUE(window->networkPlot->SingleRxBtn->isChecked());
    EXPECT_TRUE(window->networkPlot->isVisible());
}

TEST_F(FbmainNetworkTest, PointingAtAReceiverOnTheMapSelectsItUnlessARunExists)
{
    // Two receivers are stored in the fixture's store, the list is refreshed, and the map is
    // opened on them.
    std::vector<receiver_struct> stored = {Receiver(10, 1, 1, Minutes(2)), Receiver(10, 2, 1, Minutes(3))};
    Store(stored);
    window->receivers = stored;
    window->RefreshTransponderList();
    window->Plots().ShowNetworkPlot();
    ASSERT_TRUE(window->networkPlot);

    {
        // While the run object exists, pointing at receiver 1 neither moves the current row nor
        // reads its observations.
        IdleRun run(*window);
        window->networkPlot->ShowTransponderAt(1);
        EXPECT_EQ(window->currentRow, 0);
        EXPECT_TRUE(window->receivers[1].fbs.empty());
    }

    // Once the run object is gone, the same call selects only row 1, makes it current and reads
    // its 3 observations.
    window->networkPlot->ShowTransponderAt(1);
    EXPECT_EQ(TransponderList::SelectedRows(*Child<QTableView>(*window, "TransponderList")), std::vector<std::int32_t>{1});
    EXPECT_EQ(window->currentRow, 1);
    EXPECT_EQ(window->receivers[1].fbs.size(), 3u) << "its observations read";
}

TEST_F(FbmainNetworkTest, CommandsAreRefusedWhileARunExists)
{
    Survey(2);
    // Row 0 is selected so each command has a receiver to act on.
    TransponderList::SelectRow(*Child<QTableView>(*window, "TransponderList"), 0);
    IdleRun run(*window);
    // This runner has no expectations, so any dialog the commands opened would be unscripted.
    TestSupport::ScriptedModalRunner runner;  // no dialog may open
    EXPECT_EQ(window->Plots().TimeSeriesBtnClick(), nullptr);
    Child<QPushButton>(*window, "PlotBtn")->click();
    EXPECT_EQ(TestSupport::ListObservationsNow(*window), nullptr);
    // Each command gives its own refusal, in the order called, and no map opens.
    EXPECT_EQ(MessageTexts(), QStringList({NetworkCommands::TimeSeriesRefusedText, NetworkCommands::PlotRefusedText,
                                           NetworkCommands::ObservationListRefusedText}));
    EXPECT_FALSE(window->networkPlot);
}

TEST_F(FbmainNetworkTest, ListObservationsOfTheSelectedRows)
{
    std::vector<receiver_struct> stored = {Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(2)),
                                           Receiver(10, 3, 1, {})};
    Store(stored);
    window->receivers = stored;
    window->RefreshTransponderList();

    // Receiver 3 has no observations, so listing it opens nothing and says so.
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {2});
    EXPECT_EQ(TestSupport::ListObservationsNow(*window), nullptr);
    EXPECT_EQ(MessageTexts(), QStringList{"No observations"});

    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0, 1});
    // The context menu's action starts the read, and the list only appears once the session is
    // idle.
    Child<QMenu>(*window, "RxListPopupMenu")->findChild<QAction*>("ListObservations1")->trigger();
    // Read on the session's worker; the list opens once the read has ended.
    EXPECT_EQ(window->findChild<TObsList*>(), nullptr);
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    auto* list = window->findChild<TObsList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The title joins the two labels and a multiple-transponders note with no separators.
    EXPECT_EQ(list->windowTitle(), "Observations - R10.00-1.00-1R10.00-2.00-1Multiple Transponders");
    // 3 + 2 observations give 5 rows, and the selected flags follow the rows chosen.
    EXPECT_EQ(list->Observations().Rows().size(), 5u);
    EXPECT_TRUE(window->receivers[0].selected && window->receivers[1].selected && !window->receivers[2].selected);
    EXPECT_EQ(window->receivers[0].fbs.size(), 3u);
    // The only message is the earlier No observations; five rows ask no question.
    EXPECT_EQ(MessageTexts().size(), 1) << "no question for five";
    delete list;
}

TEST_F(FbmainNetworkTest, ListObservationsAsksAboveTenThousand)
{
    // One receiver has exactly 10000 observations and the other has 1.
    window->receivers = {Receiver(10, 1, 1, std::vector<FB_struct>(10000, Obs(200, 0.0))),
                         Receiver(10, 2, 1, {Obs(200, 0.0)})};
    window->RefreshTransponderList();

    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0});
    TObsList* list = TestSupport::ListObservationsNow(*window);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(messages.Texts().empty()) << "exactly 10000 opens without asking";
    delete list;

    // Both selected make 10001, above the limit, so a yes/no question is asked; answering No opens
    // no list.
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0, 1});
    messages.ScriptAnswers({App::IDNO});
    EXPECT_EQ(TestSupport::ListObservationsNow(*window), nullptr);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
    EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNO);
    EXPECT_EQ(messages.Texts()[0], NetworkCommands::ObservationListQuestion(10001));
    EXPECT_EQ(window->findChild<TObsList*>(), nullptr);
}

// A map with no place of its own opens beside the transponder list, not over it: to its
// right where the screen has room there, else to its left; inside the screen either way.
TEST_F(FbmainNetworkTest, TheMapOpensBesideTheTransponderList)
{
    // The list's page shown, or another one (as a project opens on its files page).
    for (const auto& [main, listShown] : {std::pair{QRect(10, 30, 1180, 780), true}, std::pair{QRect(10, 30, 1500, 780), true},
                                          std::pair{QRect(10, 30, 1180, 780), false}}) {
        SCOPED_TRACE(std::to_string(main.width()) + (listShown ? " list shown" : " another page shown"));
        // Each pass closes any map and clears its saved place, so placement starts from nothing.
        window->Plots().CloseNetworkPlot();
        window->mainParms.Network_Wp = {};
        window->mainParms.Network_Wp.Left = -99;
        window->setGeometry(main);
        window->show();
        auto* pages = Child<QTabWidget>(*window, "PageControl");
        pages->setCurrentIndex(listShown ? pages->indexOf(Child<QWidget>(*window, "OptionsPage")) : 1);
        Survey(6);
        QApplication::processEvents();
        // The list's area is read while the chosen page is current.
        const QRect list = window->TransponderListArea();
        ASSERT_FALSE(list.isEmpty());
        window->Plots().ShowNetworkPlot();
        ASSERT_TRUE(window->networkPlot);
        QApplication::processEvents();
        // The frame rectangle is compared, so the title bar and borders must also stay off the
        // list and inside the screen.
        const QRect map = window->networkPlot->frameGeometry();
        EXPECT_FALSE(map.intersects(list)) << "map " << map.x() << "," << map.y() << " " << map.width() << "x"
                                           << map.height() << ", list " << list.x() << " to " << list.right();
        EXPECT_TRUE(window->networkPlot->screen()->availableGeometry().contains(map));
        EXPECT_GE(map.width(), 300);
        // A screenshot draws both windows at their positions on a grey image the size of the
        // screen.
        QImage screen(TestSupport::ScreenWidth, TestSupport::ScreenHeight, QImage::Format_RGB32);
        screen.fill(Qt::darkGray);
        QPainter painter(&screen);
        painter.drawImage(window->geometry().topLeft(), window->grab().toImage());
        painter.drawImage(window->networkPlot->geometry().topLeft(), window->networkPlot->grab().toImage());
        painter.end();
        TestSupport::SaveScreenshot(screen, "map-beside-transponder-list-" + std::to_string(main.width()) +
                                                (listShown ? "" : "-files-page") + ".png");
        // Where the list stands once its page is shown.
        pages->setCurrentWidget(Child<QWidget>(*window, "OptionsPage"));
        QApplication::processEvents();
        // The area reported on another page matches where the list stands on its own page, so
        // placement there still avoided the real list.
        EXPECT_EQ(window->TransponderListArea(), list);
    }
}

// A map with no place of its own opens clear of the main window where the screen has room
// beside it, and inside the screen where it has none; closed where the program put it, it
// keeps no place, so that the next opening, on a screen of the other size, places it by the
// same rule rather than where the last screen put it.
TEST_F(FbmainNetworkTest, TheMapOpensClearOfTheMainWindowOnEitherScreen)
{
    struct Opening {
        QRect area;
        bool room;  // beside the main window
    };
    // A 1600 by 1000 area has room for the map beside a 1180-wide main window; 1280 by 800 does
    // not. Alternating the two shows that each opening ignores where the last one was placed.
    const Opening large{QRect(0, 0, 1600, 1000), true};
    const Opening small{QRect(0, 0, 1280, 800), false};
    window->mainParms.Network_Wp = {};
    window->mainParms.Network_Wp.Left = -99;
    window->setGeometry(10, 30, 1180, 760);
    window->show();
    Survey(6);
    for (const Opening& o : {large, small, large, small}) {
        SCOPED_TRACE(std::to_string(o.area.width()) + " x " + std::to_string(o.area.height()));
        // The available screen area is overridden for this opening's placement.
        Gui::AssumeAvailableArea(o.area);
        window->Plots().ShowNetworkPlot();
        ASSERT_TRUE(window->networkPlot);
        QApplication::processEvents();
        const QRect map = window->networkPlot->frameGeometry();
        const QString at = QStringLiteral("map %1,%2 %3x%4").arg(map.x()).arg(map.y()).arg(map.width()).arg(map.height());
        EXPECT_TRUE(o.area.contains(map)) << at.toStdString();
        // With room, the map keeps clear of the whole main window; without it, only of the
        // transponder list.
        if (o.room)
            EXPECT_FALSE(map.intersects(window->frameGeometry())) << at.toStdString();
        else
            EXPECT_FALSE(map.intersects(window->TransponderListArea())) << at.toStdString();
        window->Plots().CloseNetworkPlot();
        // Deferred deletes are delivered so the closed map is destroyed before its saved place is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the -99 default may remain, never a place the program chose.
        EXPECT_FALSE(Gui::HasPlacement(window->mainParms.Network_Wp) && window->mainParms.Network_Wp.Left != -99)
            << "the program's place was kept as the person's";
    }
    Gui::AssumeAvailableArea(std::nullopt);
}

// A map whose place was saved on a larger screen, or among other windows, would cover the
// transponder list the person picks receivers in: it opens beside the list at its saved
// size where the screen has room, and its saved place stays the person's.
TEST_F(FbmainNetworkTest, ARestoredMapOpensBesideTheTransponderList)
{
    // Frame margins of 1, 20, 1 and 5 are assumed, so adding them to the geometry gives the whole
    // frame.
    const QMargins frame(1, 20, 1, 5);
    Gui::AssumeFrameMargins(frame);
    const QRect area(0, 0, 1280, 800);
    Gui::AssumeAvailableArea(area);
    // The main window nearly fills the 1280 by 800 area, and its list page is shown so the list's
    // area is known.
    window->setGeometry(11, 20, 1180, 768);
    window->show();
    Survey(6);
    auto* pages = Child<QTabWidget>(*window, "PageControl");
    pages->setCurrentWidget(Child<QWidget>(*window, "OptionsPage"));
    QApplication::processEvents();
    const QRect list = window->TransponderListArea();
    ASSERT_FALSE(list.isEmpty());
    const struct {
        const char* name;
        win_parms_struct saved;  // Top, Left, Height, Width
        bool beside;             // moved beside the list; else where it was saved
    } cases[] = {
        // The default of a 1,600 x 1,000 screen: its top right third.
        {"saved at the larger screen's right", {0, 1066, 333, 533, 0, true}, true},
        {"saved low on the larger screen", {650, 900, 333, 533, 0, true}, true},
        // The person's own place on this screen stays, whatever it covers.
        {"put over the list on this screen", {300, list.left() + 20, 300, 400, 0, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->Plots().CloseNetworkPlot();
        // Each case starts from a closed map and the saved place under test.
        window->mainParms.Network_Wp = c.saved;
        window->Plots().ShowNetworkPlot();
        ASSERT_TRUE(window->networkPlot);
        QApplication::processEvents();
        const QRect map = window->networkPlot->geometry().marginsAdded(frame);
        const QString at = QStringLiteral("map %1,%2 %3x%4, list %5 to %6")
                               .arg(map.x())
                               .arg(map.y())
                               .arg(map.width())
                               .arg(map.height())
                               .arg(list.left())
                               .arg(list.right());
        EXPECT_TRUE(area.contains(map)) << at.toStdString();
        // The map overlaps the list exactly when its saved place is kept, and a kept place keeps
        // its saved top left.
        EXPECT_EQ(map.intersects(list), !c.beside) << at.toStdString();
        if (!c.beside)
            EXPECT_EQ(map.topLeft(), QPoint(c.saved.Left, c.saved.Top)) << at.toStdString();
        // The saved size is used in every case, whether the map was moved or not.
        EXPECT_EQ(window->networkPlot->size(), QSize(c.saved.Width, c.saved.Height)) << at.toStdString();
        window->Plots().CloseNetworkPlot();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After closing, the saved place is unchanged, even where the map was shown somewhere
        // else.
        const win_parms_struct& kept = window->mainParms.Network_Wp;
        EXPECT_EQ(std::make_tuple(kept.Top, kept.Left, kept.Height, kept.Width),
                  std::make_tuple(c.saved.Top, c.saved.Left, c.saved.Height, c.saved.Width));
    }
    Gui::AssumeAvailableArea(std::nullopt);
    Gui::AssumeFrameMargins(std::nullopt);
}
