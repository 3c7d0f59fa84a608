#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolBar>

#include "Surveypages.h"
#include "Pumpuntil.h"
#include "Sessionwait.h"
#include "Windowcontrols.h"
#include "compute/Indexfixture.h"
#include "framework/gui/Winplacement.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotrules.h"
#include "plot/Multiplotparms.h"
#include "shell/Fbmainform.h"
#include "shell/Idlerun.h"
#include "shell/Plotspanel.h"
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "shell/Transponderlist.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

namespace {

class FbmainMovementTest : public TestSupport::IndexFixture {
protected:
    std::unique_ptr<TFBMain> window;

    void SetUp() override
    {
        IndexFixture::SetUp();
        parms.TLA_Delta_Hour = 1;
        window = std::make_unique<TFBMain>();
        TestSupport::OpenAsProject(*window, ProjectFile());
        window->mainParms = parms;
        std::vector<receiver_struct> receivers{Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(4)),
                                               Receiver(10, 3, 1, Minutes(2))};
        receivers[1].fbs.push_back(Obs(202, 0));
        // Movement-detection results of receiver 0: three window pairs, one movement.
        receivers[0].rmd_count = 1;
        receivers[0].rmd.threshold = 1.5;
        for (std::int32_t w : {0, 1, 2}) {
            RMD_data_struct data;
            data.lo_max_fb_idx = w;
            data.dR = 0.5 * w;
            receivers[0].rmd.data.push_back(data);
        }
        RMD_fb_idx_struct movement;
        movement.idx_1 = 0;
        movement.idx_2 = 2;
        movement.idx_mid = 1;
        receivers[0].rmd.fb_idx.push_back(movement);
        Store(receivers);
        window->receivers = std::move(receivers);
        window->receivers[0].selected = true;  // left from an earlier opening
        window->RefreshTransponderList();
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QAction* Action(const char* name) { return window->findChild<QAction*>(QLatin1String(name)); }

    void ControlKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(Child<QTableView>(*window, "TransponderList"), &press);
        QApplication::sendEvent(Child<QTableView>(*window, "TransponderList"), &release);
    }

    std::vector<bool> SelectedFlags()
    {
        std::vector<bool> flags;
        for (const receiver_struct& r : window->receivers)
            flags.push_back(r.selected);
        return flags;
    }

    template <typename Form>
    std::vector<Form*> Windows()
    {
        const QList<Form*> found = window->findChildren<Form*>(QString(), Qt::FindDirectChildrenOnly);
        return std::vector<Form*>(found.begin(), found.end());
    }
};

TEST_F(FbmainMovementTest, PopupItemsAndKeysOpenTheWindowsOnTheListsSelection)
{
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {1});

    Action("RunTLA")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    EXPECT_EQ(SelectedFlags(), (std::vector<bool>{false, true, false}));
    ASSERT_EQ(Windows<TTLA>().size(), 1u);
    TTLA* tla = Windows<TTLA>().front();
    EXPECT_TRUE(tla->isVisible());
    ASSERT_EQ(tla->RowCount(), 1);  // run once before showing
    EXPECT_EQ(tla->RowTexts(0)[0], "R10.00-2.00-1");
    EXPECT_EQ(window->receivers[1].tla_count, 1);

    Action("RMDResults")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ASSERT_EQ(Windows<TRMD>().size(), 1u);
    EXPECT_TRUE(Windows<TRMD>().front()->isVisible());
    Action("RMDTLACorrelation")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ASSERT_EQ(Windows<TRMD_TLA>().size(), 1u);
    EXPECT_TRUE(Windows<TRMD_TLA>().front()->isVisible());

    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0, 2});
    ControlKey(Qt::Key_R);
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ControlKey(Qt::Key_T);
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ControlKey(Qt::Key_X);
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    EXPECT_EQ(SelectedFlags(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Windows<TRMD>().size(), 2u);
    EXPECT_EQ(Windows<TTLA>().size(), 2u);
    EXPECT_EQ(Windows<TRMD_TLA>().size(), 2u);

    // Options edited in a window go to the main set and mark the project modified.
    window->modified = false;
    tla->DeltaHour->setText("2");
    EXPECT_EQ(window->mainParms.TLA_Delta_Hour, 2.0);
    EXPECT_TRUE(window->modified);

    // Applying a break splits the receiver, and the list shows the new index.
    tla->SetRowChecked(0, true);
    tla->ApplyIndexesBtn->click();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Windows<TTLA>().size(), 1u);
    ASSERT_EQ(window->receivers.size(), 4u);
    EXPECT_EQ(Child<QTableView>(*window, "TransponderList")->model()->rowCount(), 4);
    EXPECT_TRUE(TransponderList::SelectedRows(*Child<QTableView>(*window, "TransponderList")).empty());
}

// The list acts when the key goes up, with the modifiers held when it went down: letting go
// of Ctrl with the letter, or before it, still makes Ctrl+letter.
TEST_F(FbmainMovementTest, ControlShortcutsActHoweverTheKeysAreLetGo)
{
    QTableView* list = Child<QTableView>(*window, "TransponderList");
    const auto send = [list](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(list, &event);
    };
    // Each order of presses and releases: the letter's or Ctrl's, with the modifiers the
    // event carries.
    struct Step {
        QEvent::Type type;
        bool letter;
        Qt::KeyboardModifiers modifiers;
    };
    const auto P = QEvent::KeyPress;
    const auto R = QEvent::KeyRelease;
    const std::vector<std::pair<const char*, std::vector<Step>>> orders{
        {"letter first",
         {{P, false, Qt::ControlModifier}, {P, true, Qt::ControlModifier}, {R, true, Qt::ControlModifier},
          {R, false, Qt::NoModifier}}},
        {"Ctrl first",
         {{P, false, Qt::ControlModifier}, {P, true, Qt::ControlModifier}, {R, false, Qt::NoModifier},
          {R, true, Qt::NoModifier}}},
        {"both at once",
         {{P, false, Qt::ControlModifier}, {P, true, Qt::ControlModifier}, {R, true, Qt::NoModifier},
          {R, false, Qt::NoModifier}}},
    };
    struct Shortcut {
        int key;
        std::function<std::size_t()> count;  // grows by one when the shortcut acted
    };
    const std::vector<Shortcut> shortcuts{
        {Qt::Key_T, [this] { return Windows<TTLA>().size(); }},
        {Qt::Key_R, [this] { return Windows<TRMD>().size(); }},
        {Qt::Key_X, [this] { return Windows<TRMD_TLA>().size(); }},
        {Qt::Key_S, [this] { return static_cast<std::size_t>(window->receivers[1].compute.solve); }},
    };
    for (const auto& [name, steps] : orders)
        for (const Shortcut& shortcut : shortcuts) {
            SCOPED_TRACE(std::string(name) + " " + QKeySequence(shortcut.key).toString().toStdString());
            window->receivers[1].compute.solve = false;
            TransponderList::SelectExactly(*list, {1});
            const std::size_t before = shortcut.count();
            for (const Step& step : steps)
                send(step.type, step.letter ? shortcut.key : Qt::Key_Control, step.modifiers);
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            EXPECT_EQ(shortcut.count(), before + 1);
        }
    // A letter pressed alone and let go while Ctrl is held is no shortcut.
    const std::size_t before = Windows<TTLA>().size();
    send(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier);
    send(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    EXPECT_EQ(Windows<TTLA>().size(), before);
}

TEST_F(FbmainMovementTest, MovementPlotIsTheMainWindowsAndGoesWithItsWindow)
{
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0});
    Action("RMDResults")->trigger();
    // The list, then the first row's plot, each read on the session's worker.
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ASSERT_EQ(Windows<TRMD>().size(), 1u);
    QPointer<TRMD> rmd = Windows<TRMD>().front();
    ASSERT_EQ(rmd->RowCount(), 1);
    const QList<TMultiplot*> plots = rmd->findChildren<TMultiplot*>();
    ASSERT_EQ(plots.size(), 1) << "the first row's plot opens with the window";
    QPointer<TMultiplot> plot = plots.front();
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(plot->findChild<QLabel*>("XLabel")->text(), "Pivot obs idx:");
    // The plot read the window's copies: the main window's receiver keeps no observations.
    EXPECT_TRUE(window->receivers[0].fbs.empty());

    rmd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rmd.isNull());
    EXPECT_TRUE(plot.isNull());
}

// The first movement plot opens with its plots readable below the main window's tool bar,
// also when its list window was put low on the screen: it overlaps that window's title bar
// rather than squeeze into the strip below it.
TEST_F(FbmainMovementTest, FirstMovementPlotOpensReadable)
{
    const QMargins frame(1, 20, 1, 5);
    Gui::AssumeFrameMargins(frame);
    std::filesystem::remove(MultiplotParmsFile::GetFileName());
    window->setGeometry(11, 30, 1152, 648);
    window->show();
    window->mainParms.Rmd_Wp = {640, 400, 300, 610, 0, true};
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0});
    Action("RMDResults")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    const QList<TMultiplot*> plots = window->findChildren<TMultiplot*>();
    ASSERT_EQ(plots.size(), 1);
    TMultiplot& plot = *plots.front();
    QCoreApplication::processEvents();
    const QRect plotFrame = plot.geometry().marginsAdded(frame);
    const QRect toolBar = Child<QToolBar>(*window, "ToolBar")->geometry().translated(window->geometry().topLeft());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(plotFrame))
        << plotFrame.y() << " to " << plotFrame.bottom();
    EXPECT_GE(plotFrame.top(), toolBar.bottom());
    EXPECT_GE(plot.height(), 600);
    EXPECT_GE(plot.PlotHeight, 60);
    TestSupport::SaveScreenshot(plot, "movement_plot_first_placement.png");
    Gui::AssumeFrameMargins(std::nullopt);
}

// Each movement window opens clear of the main window's menu and tool bar, its movement
// plot clear of the window's list, the plot list wide enough to name the receiver in its
// title bar; closing a window that was moved clear of a tool bar keeps the place it had.
TEST_F(FbmainMovementTest, MovementWindowsOpenClearOfToolBarsAndOfTheirPlot)
{
    const QMargins frame(1, 20, 1, 5);
    Gui::AssumeFrameMargins(frame);
    window->setGeometry(11, 30, 1152, 648);
    window->show();
    const QRect toolBar = Child<QToolBar>(*window, "ToolBar")->geometry().translated(window->geometry().topLeft());
    const QRect mainBars(window->geometry().left() - frame.left(), window->geometry().top() - frame.top(),
                         window->width() + frame.left() + frame.right(), toolBar.bottom() + 1 - 10);
    struct Case {
        const char* name;
        const char* action;
        win_parms_struct tessor_parms_struct::*placement;
        win_parms_struct stored;
        bool plot;
    };
    const Case cases[] = {
        {"time lapse analysis kept over the tool bar", "RunTLA", &tessor_parms_struct::Tla_Wp,
         {10, 12, 315, 600, 0, true}, false},
        {"RMD results kept over the menu", "RMDResults", &tessor_parms_struct::Rmd_Wp, {0, 850, 439, 735, 0, true},
         true},
        {"RMD results with no place of its own", "RMDResults", &tessor_parms_struct::Rmd_Wp, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(MultiplotParmsFile::GetFileName());
        window->mainParms.*c.placement = c.stored;
        TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0});
        Action(c.action)->trigger();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        const QList<MovementForm*> forms = window->findChildren<MovementForm*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(forms.size(), 1);
        MovementForm* form = forms.front();
        QCoreApplication::processEvents();
        const QRect formFrame = form->geometry().marginsAdded(frame);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(formFrame));
        EXPECT_FALSE(formFrame.intersects(mainBars)) << formFrame.y() << " against " << mainBars.bottom();
        if (c.plot) {
            auto* plot = qobject_cast<TMultiplot*>(form->PlotWindow());
            ASSERT_TRUE(plot);
            ASSERT_TRUE(
                TestSupport::PumpUntil([&] { return plot->ListWindow && plot->ListWindow->isVisible(); }, 2000));
            const QRect plotFrame = plot->geometry().marginsAdded(frame);
            EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(plotFrame));
            EXPECT_FALSE(plotFrame.intersects(formFrame))
                << plotFrame.x() << "," << plotFrame.y() << " against " << formFrame.x() << "," << formFrame.y();
            EXPECT_FALSE(plotFrame.intersects(mainBars));
            EXPECT_GE(plot->width(), 500);
            EXPECT_GE(plot->PlotHeight, 60);
            // The title bar's text in a bold font, with room for its buttons.
            QFont bold = QApplication::font();
            bold.setBold(true);
            const QString caption = plot->ListWindow->windowTitle();
            EXPECT_TRUE(caption.startsWith(QStringLiteral("Receiver Movement Detection - "))) << caption.toStdString();
            EXPECT_GE(plot->ListWindow->width(), QFontMetrics(bold).horizontalAdvance(caption) + 60);
            const std::string shot = c.stored.Width ? "stored" : "default";
            TestSupport::SaveScreenshot(*plot, "movement_plot_beside_" + shot + ".png");
        }
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Not moved by the person: the place the person gave it, not the one it was moved to.
        if (c.stored.Width > 0) {
            const win_parms_struct& kept = window->mainParms.*c.placement;
            EXPECT_EQ(std::make_tuple(kept.Top, kept.Left, kept.Height, kept.Width),
                      std::make_tuple(c.stored.Top, c.stored.Left, c.stored.Height, c.stored.Width));
        }
    }
    Gui::AssumeFrameMargins(std::nullopt);
}

TEST_F(FbmainMovementTest, WindowsOpenAtTheEndKeepTheirPlacement)
{
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {1});
    Action("RunTLA")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    ASSERT_EQ(Windows<TTLA>().size(), 1u);
    TTLA* tla = Windows<TTLA>().front();
    tla->setGeometry(140, 120, 610, 330);
    window->modified = false;
    window->mainParms.Tla_Wp = win_parms_struct();
    ASSERT_TRUE(window->FormCloseQuery());
    EXPECT_EQ(window->mainParms.Tla_Wp.Left, tla->x());
    EXPECT_EQ(window->mainParms.Tla_Wp.Top, tla->y());
    EXPECT_EQ(window->mainParms.Tla_Wp.Width, tla->width());
    EXPECT_EQ(window->mainParms.Tla_Wp.Height, tla->height());
}

TEST_F(FbmainMovementTest, NothingOpensWhileARunExists)
{
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {1});
    IdleRun run(*window);
    window->Plots().RMDResultsClick();
    window->Plots().RunTLAClick();
    window->Plots().RMDTLACorrelationClick();
    ControlKey(Qt::Key_T);
    EXPECT_TRUE(Windows<MovementForm>().empty());
    EXPECT_EQ(window->receivers[1].tla_count, 0);
    // Each command says why it does nothing; the list's keys stay quiet while the run owns it.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>(3, MovementForms::RunRefusedText));
}

}  // namespace

// On a screen with no room for the movement plot beside its list, the plot opens whole at
// the screen's far edge, as narrow as it can be, so that the list's receivers stay in
// sight; it stays in front of the list rather than under it, and its plot list keeps off
// the list and, as far as it can, the plots.
TEST_F(FbmainMovementTest, OnASmallScreenTheMovementPlotStaysInFrontAndWhole)
{
    const QMargins frame(1, 20, 1, 5);
    Gui::AssumeFrameMargins(frame);
    const QRect area(0, 0, 1280, 800);
    Gui::AssumeAvailableArea(area);
    std::filesystem::remove(MultiplotParmsFile::GetFileName());
    window->setGeometry(11, 20, 1180, 768);
    window->show();
    window->mainParms.Rmd_Wp = {};
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0});
    Action("RMDResults")->trigger();
    ASSERT_TRUE(TestSupport::WaitIdle(*window));
    const QList<MovementForm*> forms = window->findChildren<MovementForm*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(forms.size(), 1);
    MovementForm* form = forms.front();
    auto* plot = qobject_cast<TMultiplot*>(form->PlotWindow());
    ASSERT_TRUE(plot);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return plot->ListWindow && plot->ListWindow->isVisible(); }, 2000));
    QCoreApplication::processEvents();
    const QRect formFrame = form->geometry().marginsAdded(frame);
    const QRect plotFrame = plot->geometry().marginsAdded(frame);
    const QString at = QStringLiteral("plot %1,%2 %3x%4, list %5 to %6")
                           .arg(plotFrame.x())
                           .arg(plotFrame.y())
                           .arg(plotFrame.width())
                           .arg(plotFrame.height())
                           .arg(formFrame.x())
                           .arg(formFrame.right());
    EXPECT_TRUE(area.contains(plotFrame)) << at.toStdString();
    EXPECT_TRUE(area.contains(formFrame)) << at.toStdString();
    EXPECT_EQ(plotFrame.right(), area.right()) << at.toStdString();
    EXPECT_EQ(plot->width(), plot->minimumSizeHint().width()) << at.toStdString();
    EXPECT_GE(plotFrame.left() - formFrame.left(), 300) << "the list's receivers in sight: " << at.toStdString();
    EXPECT_NE(QApplication::activeWindow(), form) << "the list took the focus over the plot";
    const QRect plots(plot->PlotBox->mapToGlobal(QPoint(0, 0)), plot->PlotBox->size());
    const QRect listFrame = plot->ListWindow->geometry().marginsAdded(frame);
    // With no room beside the plot, the plot list keeps off the movement list it was opened
    // from and goes over the plot's read-outs and report rather than its plots.
    EXPECT_FALSE(listFrame.intersects(formFrame)) << listFrame.x() << "," << listFrame.y() << " " << at.toStdString();
    const QRect overPlots = listFrame.intersected(plots);
    EXPECT_LE(overPlots.height(), listFrame.height() / 4)
        << listFrame.y() << " to " << listFrame.bottom() << " over plots " << plots.y() << " to " << plots.bottom();
    EXPECT_GE(plot->PlotHeight, 60);
    TestSupport::SaveScreenshot(*plot, "movement_plot_small_screen.png");
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Gui::AssumeAvailableArea(std::nullopt);
    Gui::AssumeFrameMargins(std::nullopt);
}

// A movement plot, its report and its plot list placed on one screen size open on the other
// at their saved sizes, brought inside the screen and shrunk only as far as it needs: on the
// smaller screen the report gives way so that the plots stay readable, the plot list keeps
// off the movement list, and what is saved is still the larger screen's; back on the larger
// screen the plot opens at that saved height.
TEST_F(FbmainMovementTest, MovementPlotSavedOnOneScreenOpensWholeOnTheOther)
{
    const QMargins frame(1, 20, 1, 5);
    Gui::AssumeFrameMargins(frame);
    const std::string settings = MultiplotParmsFile::GetFileName();
    // Placed on a screen of 1,600 x 1,000, its report pulled up to 400 pixels, its plot list
    // left at the screen's left, where the movement list now opens.
    TestSupport::WriteFile(settings, "[MULTIPLOT]\r\nWindow_Top=150\r\nWindow_Left=0\r\nWindow_Height=850\r\n"
                                     "Window_Width=1601\r\nPlotListWindow_Top=300\r\nPlotListWindow_Left=20\r\n"
                                     "PlotListWindow_Height=299\r\nPlotListWindow_Width=420\r\n"
                                     "ListShowing=1\r\nAuxPanelHeight=400\r\n");
    window->mainParms.Rmd_Wp = {};
    struct Opening {
        QRect area;
        QRect main;
    } openings[] = {{QRect(0, 0, 1280, 800), QRect(11, 20, 1180, 768)},
                    {QRect(0, 0, 1600, 1000), QRect(11, 30, 1180, 780)}};
    for (const Opening& o : openings) {
        SCOPED_TRACE(std::to_string(o.area.width()) + " x " + std::to_string(o.area.height()));
        Gui::AssumeAvailableArea(o.area);
        window->setGeometry(o.main);
        window->show();
        TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0});
        Action("RMDResults")->trigger();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        const QList<MovementForm*> forms = window->findChildren<MovementForm*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(forms.size(), 1);
        MovementForm* form = forms.front();
        auto* plot = qobject_cast<TMultiplot*>(form->PlotWindow());
        ASSERT_TRUE(plot);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return plot->ListWindow && plot->ListWindow->isVisible(); }, 2000));
        QCoreApplication::processEvents();
        const QRect plotFrame = plot->geometry().marginsAdded(frame);
        const QRect formFrame = form->geometry().marginsAdded(frame);
        const QRect listFrame = plot->ListWindow->geometry().marginsAdded(frame);
        const QString at = QStringLiteral("plot %1,%2 %3x%4, report %5, list %6,%7")
                               .arg(plotFrame.x())
                               .arg(plotFrame.y())
                               .arg(plotFrame.width())
                               .arg(plotFrame.height())
                               .arg(plot->AuxPanel->height())
                               .arg(listFrame.x())
                               .arg(listFrame.y());
        EXPECT_TRUE(o.area.contains(plotFrame)) << at.toStdString();
        EXPECT_TRUE(o.area.contains(listFrame)) << at.toStdString();
        EXPECT_GE(plot->PlotHeight, MultiplotLayout::ReadablePlotHeight) << at.toStdString();
        EXPECT_GE(plot->AuxPanel->height(), MultiplotLayout::LeastAuxPanelHeight) << at.toStdString();
        EXPECT_FALSE(listFrame.intersects(formFrame)) << "the plot list over the movement list: " << at.toStdString();
        // The saved height where the screen holds it, the report as tall as the plots leave it.
        if (o.area.height() == 1000)
            EXPECT_EQ(plot->height(), 850) << at.toStdString();
        EXPECT_LE(plot->AuxPanel->height(), 400) << at.toStdString();
        EXPECT_GE(plot->AuxPanel->height(), o.area.height() == 1000 ? 300 : 200) << at.toStdString();
        TestSupport::SaveScreenshot(*plot, "movement_plot_saved_elsewhere_" + std::to_string(o.area.width()) + ".png");
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Not moved by the person: the larger screen's place and report height stay saved.
        const std::string text = TestSupport::ReadFile(settings);
        for (const char* key : {"Window_Height=850", "Window_Width=1601", "AuxPanelHeight=400"})
            EXPECT_NE(text.find(key), std::string::npos) << key << " in\n" << text;
    }
    Gui::AssumeAvailableArea(std::nullopt);
    Gui::AssumeFrameMargins(std::nullopt);
}
