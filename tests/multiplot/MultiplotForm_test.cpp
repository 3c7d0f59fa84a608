/*
 * Drives TMultiplot through building, closing, resizing and layout, each test in its own temporary
 * directory whose multiplt.prm settings are written beforehand with WriteSettings and read back
 * afterwards. A record from MakePlotSet goes to Build, which either refuses it with a single error
 * message or fills Model, the series boxes, the tool bar and the info panel from the record and
 * the settings. Windows on the stack turn off WA_DeleteOnClose so closing cannot delete them,
 * while heap windows rely on it and on Flush to be destroyed. Layout tests show the window, pump
 * events until the nested layouts settle, then compare widget rectangles in one coordinate space.
 */
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "Multiplotfixture.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotrules.h"
#include "multiplot/Multiplotseriescheckbox.h"
#include "plot/PlotListForm.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using MultiplotTest::MakePlotSet;
using MultiplotTest::WriteSettings;

namespace {

// Runs pending deleteLater deletions without an event loop, so a closed window with
// WA_DeleteOnClose has really been destroyed, destructor included, before a test checks a QPointer
// or the settings file.
void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Reads the settings file that windows built from this directory's records write.
std::string Settings(const TestSupport::TempDir& dir) { return TestSupport::ReadFile(dir / "multiplt.prm"); }

// Item texts of the combo in index order, for comparing whole lists at once.
QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace

TEST(MultiplotBuild, UnsoundRecordsAreRefusedWithOneBox)
{
    // Each entry spoils one part of an otherwise sound record; ten series is the most a window
    // takes, so eleven is over the limit.
    const std::vector<std::pair<const char*, std::function<void(multiplot_parms_struct&)>>> breaks = {
        {"no plots", [](auto& r) { r.PlotCount = 0; }},
        {"eleven series", [](auto& r) { r.SeriesCount = 11; }},
        {"a short Y list", [](auto& r) { r.Arrays->YValues[1][0].pop_back(); }},
        {"too few names", [](auto& r) { r.PlotNames.pop_back(); }},
        {"statuses of two plots", [](auto& r) { r.Arrays->Statuses.resize(2); }},
        {"point lists for one plot", [](auto& r) { r.Points.resize(1); }},
    };
    for (const auto& [what, breakIt] : breaks) {
        TestSupport::TempDir dir;
        TestSupport::ScopedRecordingMessageService messages;
        multiplot_parms_struct record = MakePlotSet(dir);
        breakIt(record);
        // A heap window deleted by hand, so the file checks below also cover what its destructor
        // does.
        auto* window = new TMultiplot(nullptr);
        EXPECT_FALSE(window->Build(record)) << what;
        // Exactly one message per refusal, never a cascade of boxes.
        ASSERT_EQ(messages.Messages().size(), 1u) << what;
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
        delete window;
        // Neither the settings nor the attribute file is written, even after the refused window is
        // destroyed.
        EXPECT_FALSE(std::filesystem::exists(dir / "multiplt.prm")) << what;
        EXPECT_FALSE(std::filesystem::exists(dir / "attributes.dat")) << what;
    }
}

TEST(MultiplotBuild, DefaultsForMissingParts)
{
    TestSupport::TempDir dir;
    // The arguments are plots, series and points per plot; each removal or extra below forces one
    // of Build's defaults.
    multiplot_parms_struct record = MakePlotSet(dir, 3, 3, 6);
    record.Arrays->XValues.clear();
    record.Arrays->Statuses.clear();
    record.PlotNames.push_back("An extra name");
    record.SeriesSelected = {false, false, false, true};
    record.SeriesTicked = false;
    record.SixDecimalPlot = 3;
    TMultiplot window(nullptr);
    // This window is on the stack, so closing must not delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(record));

    // One numbered list for all plots; X = 0, 1, 2, ...; offsets the first X; statuses Good.
    EXPECT_TRUE(window.Model.CommonX);
    ASSERT_EQ(window.Model.Points.size(), 1u);
    ASSERT_EQ(window.Model.Points[0].size(), 6u);
    EXPECT_EQ(window.Model.Points[0][0].number, 1);
    EXPECT_EQ(window.Model.Points[0][5].number, 6);
    // A point's key is its X value: the sixth point has number 6 and X 5.
    EXPECT_EQ(window.Model.Points[0][5].key, 5.0);
    EXPECT_EQ(window.Model.Arrays->XValues[2], (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(window.Model.Arrays->XStarts, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(window.Model.Arrays->Statuses[1], std::vector<ObservationStatus>(6, ObservationStatus::Good));
    // XEnd is 6 here, one more than the last X.
    EXPECT_EQ(window.Model.XEnd, 6.0);
    // The builder's arrays are not changed behind its back.
    EXPECT_TRUE(record.Arrays->XValues.empty());

    // Names: the plots there are, trimmed.
    EXPECT_EQ(window.Model.Data.PlotNames,
              (std::vector<std::string>{"R1001 Easting", "R1002 Easting", "R1003 Easting"}));
    EXPECT_EQ(window.windowTitle(), "Fixture plots");

    // Plain colours of three series, then the named colours in menu order.
    const std::vector<std::uint32_t> colours(window.Model.Colours.begin(), window.Model.Colours.begin() + 9);
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0x808000, 0x00FFFF, 0xFF00FF, 0x000000, 0x808080, 0x808080,
                                                   0x0000FF, 0x0000FF, 0xFFFFFF}));
    EXPECT_EQ(window.findChild<QMenu*>("MainMenuViewColour")->actions().size(), 9);
    EXPECT_EQ(window.findChild<QMenu*>("MainMenuViewColour")->actions()[3]->text(), "Background");
    EXPECT_EQ(window.findChild<QMenu*>("MainMenuViewColour")->actions()[8]->text(), "Edit");

    // Nothing selected or ticked: no box checked, series 0 counts as selected; entries past
    // the series are ignored.
    for (auto* box : window.SeriesCheckBoxes)
        EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(window.SeriesCheckBoxes[0]->Selected);
    EXPECT_FALSE(window.SeriesCheckBoxes[2]->Selected);

    EXPECT_EQ(ComboItems(window.findChild<QComboBox*>("ScaleBy")),
              (QStringList{"Series 1", "Series 2", "Series 3", "Fit", "Min/max value", "Mean \u00B1 value"}));
    // The default is index 3, Fit, the first entry after the three series.
    EXPECT_EQ(window.findChild<QComboBox*>("ScaleBy")->currentIndex(), 3);
    // There are no nominal values and no plot specs, so the combo has no Nominal entry and the
    // button is off.
    EXPECT_FALSE(window.findChild<QToolButton*>("NominalBtn")->isEnabled());
    // SixDecimalPlot is a zero-based plot index; 3 lies past the last of three plots, so no plot
    // shows six decimals.
    for (const auto& plot : window.Model.Data.Plots)
        EXPECT_FALSE(plot.SixDecimals);
    // Every plot's ScaleBy holds the combo index chosen as the default.
    EXPECT_EQ(window.Model.Data.Plots[1].Attributes.ScaleBy, 3);
    EXPECT_EQ(window.Model.Data.Plots[1].ReferenceHistory.size(), 3u);
    // -1 for each of the three plots: none has a comparison partner.
    EXPECT_EQ(window.Model.ComparisonPartners, (std::vector<std::int32_t>{-1, -1, -1}));
    EXPECT_EQ(window.Zoomer.MaxPlotWidth, 30);
    EXPECT_EQ(window.TopMargin, 20);
    // The window stays in its building state until it is first shown, as ResizeGateIsPerWindow
    // checks.
    EXPECT_TRUE(window.Building);
}

TEST(MultiplotBuild, PlotsPerScreenFromTheSettings)
{
    struct Case {
        int stored;
        int plots;
        int perScreen;
    };
    // The stored count is capped at the plot count (4 with 2 plots gives 2) and at ten (25 gives
    // 10), and values below one give 1.
    for (const Case c : {Case{4, 2, 2}, Case{0, 5, 1}, Case{-2, 5, 1}, Case{25, 40, 10}}) {
        TestSupport::TempDir dir;
        WriteSettings(dir, "NumVizPlots=" + std::to_string(c.stored) + "\r\n");
        TMultiplot window(nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(window.Build(MakePlotSet(dir, c.plots, 1, 4)));
        EXPECT_EQ(window.Model.PlotsPerScreen, c.perScreen) << c.stored;
        // Plots-per-screen actions are named N<count>1, such as N21 or N101, and the one for the
        // chosen count is checked.
        EXPECT_TRUE(window.findChild<QAction*>(QString("N%1").arg(c.perScreen) + "1")->isChecked());
        const auto* seriesBox = window.findChild<QGroupBox*>("SeriesBox");
        // The box must be hidden explicitly, since the window is never shown here and isVisible
        // alone would be false anyway.
        EXPECT_FALSE(seriesBox->isVisible() || !seriesBox->isHidden()) << "one series: no series box";
    }
}

TEST(MultiplotBuild, NominalPlotSpecsPaletteAndBrightColours)
{
    {
        TestSupport::TempDir dir;
        multiplot_parms_struct record = MakePlotSet(dir, 2, 1, 4);
        // Nominal values enable the nominal button and add a fifth item, index 4, after the one
        // series and the three fixed entries.
        record.Arrays->NominalValues = {1.0, 2.0};
        record.SixDecimalPlot = 1;
        // With BrightColours the first series colour differs from the plain one the default test
        // expects.
        record.BrightColours = true;
        TMultiplot window(nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(window.Build(record));
        EXPECT_EQ(ComboItems(window.findChild<QComboBox*>("ScaleBy")).size(), 5);
        EXPECT_EQ(window.findChild<QComboBox*>("ScaleBy")->itemText(4), "Nominal \u00B1 value");
        EXPECT_TRUE(window.findChild<QToolButton*>("NominalBtn")->isEnabled());
        EXPECT_FALSE(window.findChild<QToolButton*>("NominalBtn")->isChecked());
        EXPECT_TRUE(window.Model.Data.Plots[1].SixDecimals);
        EXPECT_EQ(window.Model.Colours[0], 0x00FF00u);
    }
    {
        TestSupport::TempDir dir;
        // The settings name a palette in this directory that does not exist yet.
        const std::string palette = (dir / "colours.pal").string();
        WriteSettings(dir, "PaletteFile=" + palette + "\r\n");
        multiplot_parms_struct record = MakePlotSet(dir, 2, 2, 4);
        // A plot spec alone, with no nominal values, enables the button, checks it and gives it
        // the tooltip Plot Spec.
        record.PlotSpecs = {{PlotSpec(-1, 1)}};
        TMultiplot window(nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(window.Build(record));
        EXPECT_TRUE(window.findChild<QToolButton*>("NominalBtn")->isChecked());
        EXPECT_TRUE(window.findChild<QToolButton*>("NominalBtn")->isEnabled());
        EXPECT_EQ(window.findChild<QToolButton*>("NominalBtn")->toolTip(), "Plot Spec");
        // A palette named in the settings but missing is made from the default colours.
        EXPECT_EQ(std::filesystem::file_size(palette), 64u);
    }
}

TEST(MultiplotBuild, SeriesBoxesAndPalettes)
{
    TestSupport::TempDir dir;
    TMultiplot window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(MakePlotSet(dir, 2, 2, 4)));
    ASSERT_EQ(window.SeriesCheckBoxes.size(), 2u);
    const MultiplotSeriesCheckBox& second = *window.SeriesCheckBoxes[1];
    // Fixed pixel positions pin the series row: the swatch, then the box, then the name label,
    // left to right.
    EXPECT_EQ(window.SeriesCheckBoxes[0]->x(), 6);
    EXPECT_EQ(second.x(), 294);
    EXPECT_EQ(second.Swatch->x(), 290);
    EXPECT_EQ(second.NameLabel->x(), 313);
    EXPECT_EQ(second.NameLabel->text(), "Series 2");
    EXPECT_EQ(second.Swatch->Colour(), 0x00FFFFu);

    // Series colours through a palette file: the boxes and the table follow.
    MultiplotColourTable colours = window.Model.Colours;
    // The copy above holds the table before the round trip; series 2 gets a marker colour before
    // the palette is written.
    window.SeriesCheckBoxes[1]->SetColour(0x123456);
    const std::string path = (dir / "saved.pal").string();
    // Writing a palette also remembers its path as the project's palette file.
    window.Palette.WritePalette(path);
    EXPECT_EQ(window.Model.Parms.PaletteFile, path);
    window.SeriesCheckBoxes[1]->SetColour(0x000001);
    // Both a series colour and a non-series entry are spoiled, so the read must restore each.
    window.Model.Colours[CursorColour] = 0x000002;
    ASSERT_TRUE(window.Palette.ReadPalette(path));
    EXPECT_EQ(window.SeriesCheckBoxes[1]->Colour(), 0x123456u);
    // The cursor colour returns to its value before the write, so the palette file carries more
    // than the series colours.
    EXPECT_EQ(window.Model.Colours[CursorColour], colours[CursorColour]);

    TestSupport::ScopedRecordingMessageService messages;
    // A missing file fails with one message and leaves the remembered path as it was.
    EXPECT_FALSE(window.Palette.ReadPalette((dir / "missing.pal").string()));
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(window.Model.Parms.PaletteFile, path);
}

TEST(MultiplotLifecycle, ClosingWithTheListOpenReopensItNextTime)
{
    TestSupport::TempDir dir;
    // Starting with the list closed means the list state stored at close comes from the button
    // alone.
    WriteSettings(dir, "ListShowing=0\r\n");
    // Shared with the window, which sets the flag while shown and lowers the open count on close;
    // they outlive the window so the test can read them afterwards.
    auto shown = std::make_shared<bool>(false);
    auto open = std::make_shared<std::int32_t>(2);
    {
        multiplot_parms_struct record = MakePlotSet(dir);
        record.OpenCount = open;
        auto* window = new TMultiplot(nullptr);
        QPointer<TMultiplot> alive(window);
        window->ShownFlag = shown;
        ASSERT_TRUE(window->Build(record));
        window->show();
        EXPECT_TRUE(*shown);
        EXPECT_FALSE(window->ListWindow);
        // Clicking the button opens the list window, titled like the main window.
        window->findChild<QToolButton*>("ViewListBtn")->click();
        ASSERT_TRUE(window->ListWindow);
        EXPECT_EQ(window->ListWindow->windowTitle(), "Fixture plots");
        window->ListWindow->move(40, 50);
        window->ListWindow->resize(180, 300);
        // Closing with the list open stores ListShowing=1 and the list's position and size.
        window->close();
        Flush();
        EXPECT_TRUE(alive.isNull());
    }
    EXPECT_FALSE(*shown);
    // The open count went from 2 to 1 as this window closed.
    EXPECT_EQ(*open, 1);
    const std::string settings = Settings(dir);
    EXPECT_NE(settings.find("ListShowing=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("PlotListWindow_Left=40"), std::string::npos) << settings;
    EXPECT_NE(settings.find("PlotListWindow_Width=180"), std::string::npos) << settings;

    // Built from the same directory, so the new window reads ListShowing=1 and opens the list on
    // show.
    auto* next = new TMultiplot(nullptr);
    ASSERT_TRUE(next->Build(MakePlotSet(dir)));
    next->show();
    ASSERT_TRUE(next->ListWindow);
    EXPECT_TRUE(next->findChild<QToolButton*>("ViewListBtn")->isChecked());
    EXPECT_EQ(next->ListWindow->List->count(), 5);
    // Closing the list by itself releases the button.
    next->ListWindow->close();
    Flush();
    // ListWindow empties itself once the list is deleted, and the button is released with it.
    EXPECT_FALSE(next->ListWindow);
    EXPECT_FALSE(next->findChild<QToolButton*>("ViewListBtn")->isChecked());
    next->close();
    Flush();
    // Closed with the list already shut, so ListShowing=0 is stored this time.
    EXPECT_NE(Settings(dir).find("ListShowing=0"), std::string::npos);
}

TEST(MultiplotLifecycle, AWindowOutlivingItsCreatorClosesCleanly)
{
    TestSupport::TempDir dir;
    auto* window = new TMultiplot(nullptr);
    QPointer<TMultiplot> alive(window);
    {
        // The flag, the counter and the record go out of scope at the brace; the window keeps its
        // own shared owners of the flag and the counter.
        auto shown = std::make_shared<bool>(false);
        multiplot_parms_struct record = MakePlotSet(dir);
        record.OpenCount = std::make_shared<std::int32_t>(1);
        window->ShownFlag = shown;
        ASSERT_TRUE(window->Build(record));
    }
    window->show();
    // The flag is still readable through the window after its creator's scope has ended.
    EXPECT_TRUE(*window->ShownFlag);
    window->close();
    Flush();
    EXPECT_TRUE(alive.isNull());
}

TEST(MultiplotLifecycle, OwnerDestroyedWithTheWindowOpenWritesTheSettings)
{
    TestSupport::TempDir dir;
    auto owner = std::make_unique<QWidget>();
    auto* window = new TMultiplot(owner.get());
    ASSERT_TRUE(window->Build(MakePlotSet(dir)));
    window->show();
    // Three plots per screen is chosen before the owner goes, so the stored value proves the
    // settings were written at that point.
    window->findChild<QAction*>("N31")->trigger();
    EXPECT_EQ(window->Model.PlotsPerScreen, 3);
    // Destroying the owner deletes the window as a Qt child, without any close event, yet the
    // settings are still written.
    owner.reset();
    EXPECT_NE(Settings(dir).find("NumVizPlots=3"), std::string::npos);
}

TEST(MultiplotLifecycle, ResizeGateIsPerWindow)
{
    TestSupport::TempDir dir;
    // Without the plot list, which makes room for itself beside the plots as it opens.
    WriteSettings(dir, "ListShowing=0\r\n");
    TMultiplot window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(MakePlotSet(dir)));
    // Showing ends the build: Building goes false and no rebuild is pending.
    window.show();
    EXPECT_FALSE(window.Building);
    // Clock delays the rebuild that follows a size change; while it is active, a rebuild is
    // pending.
    EXPECT_FALSE(window.Clock->isActive());

    // A minimise and restore round trip must not arm Clock.
    window.setWindowState(Qt::WindowMinimized);
    window.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(window.Clock->isActive()) << "minimise and restore: no rebuild";

    TMultiplot other(nullptr);
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(other.Build(MakePlotSet(dir)));
    other.show();
    // Narrowing the other window by 40 px arms its own Clock; each window keeps its own gate.
    other.resize(other.width() - 40, other.height());
    EXPECT_TRUE(other.Clock->isActive()) << "another window keeps its own gate";

    window.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(window.Clock->isActive()) << "maximise: rebuild";
    // Calling the slot directly runs the pending rebuild now instead of waiting for the timer.
    window.ClockTimer();
    EXPECT_FALSE(window.Clock->isActive());
    // After the rebuild the full plot width is the plot box's width less 5.
    EXPECT_EQ(window.Zoomer.FullPlotWidth, window.PlotBox->width() - 5);
}

// Beside the plots the report panel keeps the width of its longest word: words are
// wrapped whole.
TEST(MultiplotLayout, TheReportBesideThePlotsIsAsWideAsItsLongestWord)
{
    TestSupport::TempDir dir;
    WriteSettings(dir, "ListShowing=0\r\n");
    TMultiplot window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(MakePlotSet(dir)));
    window.Model.Parms.AuxPanelAlign = 3;
    // A width of 55 is much narrower than the long word, so fitting must widen the panel.
    window.Model.Parms.AuxPanelWidth = 55;
    window.show();
    // ShowAuxPanel returns the panel to fill; the text edit goes into its layout when it has one.
    QWidget* panel = window.ShowAuxPanel();
    auto* text = new QTextEdit(panel);
    if (panel->layout())
        panel->layout()->addWidget(text);
    const QString longest = QStringLiteral("Receiver_R1001.00-2001.00-1");
    text->setPlainText(QStringLiteral("Movement found at ") + longest + QStringLiteral(" window 3"));
    // The panel is fitted to the text first, and only then is the layout applied to the splitter.
    window.FitAuxPanelToText(text);
    window.ApplyAuxPanelLayout();
    QApplication::processEvents();
    EXPECT_GE(panel->width(), QFontMetrics(text->font()).horizontalAdvance(longest));
    EXPECT_GE(window.Splitter->sizes().front(), QFontMetrics(text->font()).horizontalAdvance(longest));
}

// A report beside the plots narrows the panel below them as a narrower window would: the
// series going on in another row stay in view.
TEST(MultiplotLayout, TheReportBesideThePlotsLeavesEverySeriesInView)
{
    TestSupport::TempDir dir;
    WriteSettings(dir, "ListShowing=0\r\n");
    TMultiplot window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // Ten series, the most a window takes, in a 1280 px window.
    ASSERT_TRUE(window.Build(MakePlotSet(dir, 5, 10)));
    window.resize(1280, 600);
    window.show();
    QApplication::processEvents();
    window.Model.Parms.AuxPanelAlign = 3;
    // A 400 px report leaves the info viewport narrower than 980 px, too narrow for all ten series
    // in one row.
    window.Model.Parms.AuxPanelWidth = 400;
    window.ShowAuxPanel();
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
    QScrollArea* info = window.InfoPanel.Info;
    const QRect view = info->viewport()->rect();
    ASSERT_LT(view.width(), 1280 - 300);
    for (const MultiplotSeriesCheckBox* box : window.SeriesCheckBoxes)
        for (const QWidget* part : {static_cast<const QWidget*>(box), static_cast<const QWidget*>(box->NameLabel)})
            EXPECT_TRUE(view.contains(QRect(part->mapTo(info->viewport(), QPoint(0, 0)), part->size())))
                << part->objectName().toStdString();
    // The last box lies below the first, so the series went on in a second row.
    EXPECT_GT(window.SeriesCheckBoxes.back()->y(), window.SeriesCheckBoxes.front()->y()) << "a second row";
    // The plots still fit the plot box now that the panel has grown.
    EXPECT_LE(window.PlotHeight * window.Model.PlotsPerScreen, window.PlotBox->height());
}

// The panel below the plots shows every caption, read-out and button whole and in view,
// none over another, at the window's narrowest width and at wider ones, also with a long
// read-out; the series boxes keep their names apart, going on in more rows where one row
// cannot hold them, with one series (no series box), a few, and the most a window takes.
TEST(MultiplotLayout, TheInfoPanelHoldsEveryTextWholeAtAnyWidth)
{
    for (const int seriesCount : {1, 3, 10}) {
        TestSupport::TempDir dir;
        WriteSettings(dir, "ListShowing=0\r\n");
        TMultiplot window(nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(window.Build(MakePlotSet(dir, 5, seriesCount)));
        window.show();
        // The window's minimum width, the narrowest it can be resized to.
        const int narrowest = window.minimumSizeHint().width();
        for (const int width : {narrowest, 900, 1065, 1280, 1400}) {
            for (const bool longReadout : {false, true}) {
                SCOPED_TRACE(std::to_string(seriesCount) + " series, " + std::to_string(width) +
                             (longReadout ? " long read-out" : ""));
                window.resize(width, 600);
                // A long X and Y read-out checks that captions leave room for values; empty
                // read-outs check the opposite case.
                window.InfoPanel.Xcoord->setText(longReadout ? QStringLiteral("2001.00 1 line 1002") : QString());
                window.InfoPanel.Ycoord->setText(longReadout ? QStringLiteral("6700188.04") : QString());
                // Each layout that grows asks its parent's in turn.
                for (int round = 0; round < 5; ++round)
                    QApplication::processEvents();
                ASSERT_EQ(window.width(), width);
                QScrollArea* info = window.InfoPanel.Info;
                const QRect view = info->viewport()->rect();
                // Rectangles in the viewport's coordinates, so every part can be compared with the
                // view directly.
                auto placeOf = [&](const QWidget* part) {
                    return QRect(part->mapTo(info->viewport(), QPoint(0, 0)), part->size());
                };
                std::vector<std::pair<QString, QRect>> texts;
                // Every visible widget in the panel's content, nested ones included, must lie
                // inside the view.
                for (QWidget* part : info->widget()->findChildren<QWidget*>()) {
                    if (!part->isVisibleTo(&window))
                        continue;
                    QString text;
                    if (auto* label = qobject_cast<QLabel*>(part))
                        text = label->text();
                    else if (auto* button = qobject_cast<QAbstractButton*>(part))
                        text = button->text();
                    else if (auto* box = qobject_cast<QGroupBox*>(part))
                        text = box->title();
                    const QRect place = placeOf(part);
                    EXPECT_TRUE(view.contains(place)) << part->objectName().toStdString() << " at " << place.x()
                                                      << "," << place.y() << " " << place.width() << "x"
                                                      << place.height();
                    // Only parts with text are checked for clipping.
                    if (text.isEmpty())
                        continue;
                    // The text's advance must fit the widget's width, or the text would be cut
                    // off.
                    EXPECT_LE(part->fontMetrics().horizontalAdvance(text), part->width())
                        << part->objectName().toStdString() << " \"" << text.toStdString() << "\"";
                    // Labels are kept for the overlap check below.
                    if (qobject_cast<QLabel*>(part))
                        texts.emplace_back(text, place);
                }
                // The series' boxes count as much as their names: none lies over another's.
                const QRect seriesBox = placeOf(window.InfoPanel.SeriesBox);
                for (const MultiplotSeriesCheckBox* box : window.SeriesCheckBoxes) {
                    if (!box->isVisibleTo(&window))
                        continue;
                    // Each series box counts as a text, and the box, its name and its swatch must
                    // stay inside the series group box.
                    texts.emplace_back(box->objectName(), placeOf(box));
                    EXPECT_TRUE(seriesBox.contains(placeOf(box))) << box->objectName().toStdString();
                    EXPECT_TRUE(seriesBox.contains(placeOf(box->NameLabel))) << box->NameLabel->text().toStdString();
                    EXPECT_TRUE(seriesBox.contains(placeOf(box->Swatch))) << box->objectName().toStdString();
                }
                // Pairwise over labels and series boxes: no rectangle intersects another.
                for (std::size_t a = 0; a < texts.size(); ++a)
                    for (std::size_t b = a + 1; b < texts.size(); ++b)
                        EXPECT_FALSE(texts[a].second.intersects(texts[b].second))
                            << texts[a].first.toStdString() << " over " << texts[b].first.toStdString();
                // The series names stay clear of the apply button.
                const QRect all = placeOf(window.InfoPanel.ApplySeriesAllBtn);
                for (const auto& [text, place] : texts)
                    EXPECT_FALSE(place.intersects(all)) << text.toStdString();
                // No horizontal scroll range: everything fits the width.
                EXPECT_EQ(info->horizontalScrollBar()->maximum(), 0);
                // The plots fit above the panel as it is now.
                EXPECT_LE(window.PlotHeight * window.Model.PlotsPerScreen, window.PlotBox->height());
                // Screenshots are taken only at the narrowest width and at 1280 px, with the long
                // read-outs.
                if ((width == narrowest || width == 1280) && longReadout)
                    TestSupport::SaveScreenshot(window, "multiplot_info_panel_" + std::to_string(seriesCount) +
                                                            "_series_" +
                                                            (width == narrowest ? std::string("narrowest")
                                                                                : std::to_string(width)) +
                                                            ".png");
            }
        }
    }
}

// The plot list opens beside the plots, not over them: a window as wide as the screen gives
// up the width the list needs, and the list lies inside the screen.
TEST(MultiplotLayout, ThePlotListOpensBesideThePlots)
{
    TestSupport::TempDir dir;
    WriteSettings(dir, "ListShowing=0\r\n");
    auto* window = new TMultiplot(nullptr);
    QPointer<TMultiplot> alive(window);
    ASSERT_TRUE(window->Build(MakePlotSet(dir, 5, 2, 40)));
    window->show();
    QApplication::processEvents();
    const QRect screen = window->screen()->availableGeometry();
    // The default window reaches within 8 px of the screen's right edge, so there is no free room
    // for the list beside it.
    ASSERT_GE(window->frameGeometry().right(), screen.right() - 8) << "the default window spans the screen";
    window->Tools.ViewListBtn->click();
    ASSERT_TRUE(window->ListWindow);
    QApplication::processEvents();
    // The plots and the list are both in global coordinates.
    const QRect plots(window->PlotBox->mapToGlobal(QPoint(0, 0)), window->PlotBox->size());
    const QRect list = window->ListWindow->frameGeometry();
    EXPECT_FALSE(list.intersects(plots)) << "list " << list.x() << "," << list.y() << " " << list.width()
                                         << " plots right " << plots.right();
    EXPECT_TRUE(screen.contains(list));
    // However little room there is, the list keeps at least 176 px of width.
    EXPECT_GE(window->ListWindow->width(), 176);
    TestSupport::SaveScreenshot(*window, "multiplot-with-list.png");
    window->close();
    // Deletes the closed window now, as Flush does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A report below the plots keeps the height it was given while the plots stay readable: a
// plot list with no room beside the window (it fills the screen) goes over the read-outs and
// the report rather than the plots, and a window the person makes smaller gives the
// report's height up first.
TEST(MultiplotLayout, TheReportBelowThePlotsGivesWayAndTheListKeepsOffThePlots)
{
    TestSupport::TempDir dir;
    // A 400 px report below the plots, with the list closed.
    WriteSettings(dir, "ListShowing=0\r\nAuxPanelHeight=400\r\n");
    auto* window = new TMultiplot(nullptr);
    QPointer<TMultiplot> alive(window);
    ASSERT_TRUE(window->Build(MakePlotSet(dir, 5, 2, 40)));
    window->show();
    window->ShowAuxPanel();
    // Maximised, the window fills the screen and leaves the list no room beside it.
    window->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    // At full height the report keeps all 400 px.
    ASSERT_EQ(window->AuxPanel->height(), 400);
    window->Tools.ViewListBtn->click();
    ASSERT_TRUE(window->ListWindow);
    QApplication::processEvents();
    const QRect plots(window->PlotBox->mapToGlobal(QPoint(0, 0)), window->PlotBox->size());
    const QRect list = window->ListWindow->frameGeometry();
    // The list stays on screen and off the plots, even if it then covers the read-outs and the
    // report.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(list));
    EXPECT_FALSE(list.intersects(plots)) << "list " << list.y() << " to " << list.bottom() << ", plots " << plots.y()
                                         << " to " << plots.bottom();
    window->ListWindow->close();
    // Back to the normal state, and then only 600 px tall.
    window->setWindowState(Qt::WindowNoState);
    window->resize(window->width(), 600);
    QApplication::processEvents();
    // The plots stay readable because the report gives up height, though never below its least
    // height.
    EXPECT_GE(window->PlotHeight, MultiplotLayout::ReadablePlotHeight);
    EXPECT_LT(window->AuxPanel->height(), 400);
    EXPECT_GE(window->AuxPanel->height(), MultiplotLayout::LeastAuxPanelHeight);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// At its smallest the window still shows every tool bar button and the polynomial order
// whole, none drawn over another.
TEST(MultiplotLayout, TheToolBarIsWholeAtTheSmallestWidth)
{
    TestSupport::TempDir dir;
    TMultiplot window(nullptr);
    ASSERT_TRUE(window.Build(MakePlotSet(dir, 5, 2, 40)));
    window.show();
    // Each width is checked in turn: 782 px, then 1000 px.
    for (int width : {782, 1000}) {
        SCOPED_TRACE(width);
        window.resize(width, 700);
        QApplication::processEvents();
        // For each of the four tool groups, every visible direct child must lie inside the group
        // and clear of the others.
        for (QFrame* group : {window.Tools.UtilityPanel, window.Tools.Panel4, window.Tools.Panel3, window.Tools.Panel1}) {
            SCOPED_TRACE(group->objectName().toStdString());
            std::vector<QWidget*> controls;
            for (QWidget* child : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    controls.push_back(child);
            for (std::size_t a = 0; a < controls.size(); ++a) {
                EXPECT_TRUE(group->rect().contains(controls[a]->geometry())) << controls[a]->objectName().toStdString();
                for (std::size_t b = a + 1; b < controls.size(); ++b)
                    EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry()))
                        << controls[a]->objectName().toStdString() << " / " << controls[b]->objectName().toStdString();
            }
            // The group's right edge stays inside the window.
            EXPECT_LE(group->mapTo(&window, QPoint(group->width(), 0)).x(), window.width());
        }
        // One screenshot per width.
        TestSupport::SaveScreenshot(window, "multiplot-" + std::to_string(width) + ".png");
    }
}
