/*
 * Drives a built multiplot window through its scale, series, colour, derived-series and view
 * controls, and checks what reaches the model, the plot pictures and the settings file. Each test
 * makes a temporary folder and a Window, which writes the settings, builds the window from a
 * generated plot set and shows it; the folder is declared first, so it outlives the window. Modal
 * dialogs are answered in order by a ScriptedModalRunner, and message boxes are caught by a
 * ScopedRecordingMessageService so their texts can be compared. Controls are found by object name
 * through findChild and worked by clicks, key and mouse events, or signals emitted directly.
 */
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Multiplotfixture.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotseriescheckbox.h"
#include "plot/Palettefile.h"
#include "plot/Singleplot.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using MultiplotTest::MakePlotSet;
using MultiplotTest::WriteSettings;

namespace {

// Owns one shown TMultiplot for a test; operator-> lets the wrapper be used like the window
// itself.
class Window {
public:
    // The settings file is written before Build reads it, so the window starts with NumVizPlots=3
    // and ListShowing=0. By default the set has five plots of two series each.
    explicit Window(const TestSupport::TempDir& dir, int plots = 5, int series = 2)
    {
        WriteSettings(dir, "NumVizPlots=3\r\nListShowing=0\r\n");
        w = new TMultiplot(nullptr);
        EXPECT_TRUE(w->Build(MakePlotSet(dir, plots, series)));
        w->show();
    }
    // The QPointer is null if the window was already deleted, and close is then skipped. Sending
    // the posted DeferredDelete events runs any pending deleteLater at once, before the temporary
    // folder declared ahead of the Window goes.
    ~Window()
    {
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TMultiplot* operator->() { return w; }
    QPointer<TMultiplot> w;
};

// Plots holds one pointer per plot, and the index must name a plot that has been made.
SinglePlot& PlotOf(TMultiplot* w, int plot) { return *w->Plots[static_cast<std::size_t>(plot)]; }

}  // namespace

TEST(MultiplotScaleControls, EnterAppliesToTheCurrentPlotOnlyAfterAll)
{
    TestSupport::TempDir dir;
    Window w(dir);
    // The ScaleBy list starts with one item per series, and the named choices follow: SeriesCount
    // is Fit, SeriesCount + 1 is the min and max limits, and SeriesCount + 2 is the mean with an
    // offset.
    const int minMax = w->Model.SeriesCount + 1;
    w->findChild<QComboBox*>("ScaleBy")->setCurrentIndex(minMax);
    // setCurrentIndex emits no activated signal, so the handler is called directly to show the
    // value panels.
    w->SelectScaleClick();
    EXPECT_TRUE(w->findChild<QFrame*>("ScaleValuePanel")->isVisible());
    EXPECT_TRUE(w->findChild<QFrame*>("ScaleMaxMinPanel")->isVisible());
    EXPECT_EQ(w->findChild<QLineEdit*>("ScaleMin")->text(), "0");  // the attribute defaults
    w->findChild<QLineEdit*>("ScaleMin")->setText("-1");
    w->findChild<QLineEdit*>("ScaleMax")->setText("4");
    // Apply to all writes the limits into every plot's attributes and redraws them, so plot 1's
    // drawn Y scale reaches 4 as well.
    w->findChild<QPushButton*>("ApplyScaleAllBtn")->click();
    for (const auto& plot : w->Model.Data.Plots)
        EXPECT_EQ(plot.Attributes.ScaleMax, 4.0f);
    EXPECT_DOUBLE_EQ(PlotOf(w.w, 1).Model().Scale.Ymax, 4.0);

    // A limit that is no number changes no plot and says which field and what was typed.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    {
        TestSupport::ScopedRecordingMessageService messages;
        w->findChild<QLineEdit*>("ScaleMin")->setText("5");
        w->findChild<QLineEdit*>("ScaleMax")->setText(" 2x");
        QApplication::sendEvent(w->findChild<QLineEdit*>("ScaleMin"), &enter);
        // The typed text is quoted without its leading space. The valid Min of 5 is not stored
        // either: both limits stay at -1 and 4.
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"\"2x\" is not a value for Max.\n\nEnter a number from "
                                                             "-1000000000000000 to 1000000000000000."});
        EXPECT_EQ(w->Model.Data.Plots[0].Attributes.ScaleMin, -1.0f);
        EXPECT_EQ(w->Model.Data.Plots[0].Attributes.ScaleMax, 4.0f);
    }
    // Min 5, max 2: stored in order, the edits rewritten; Enter: the current plot only.
    w->findChild<QLineEdit*>("ScaleMin")->setText("5");
    w->findChild<QLineEdit*>("ScaleMax")->setText(" 2");
    // Return in the Min edit applies both limits to plot 0 alone; plot 1 keeps the 4 set by Apply
    // to all.
    QApplication::sendEvent(w->findChild<QLineEdit*>("ScaleMin"), &enter);
    EXPECT_EQ(w->findChild<QLineEdit*>("ScaleMin")->text(), "2");
    EXPECT_EQ(w->findChild<QLineEdit*>("ScaleMax")->text(), "5");
    EXPECT_EQ(w->Model.Data.Plots[0].Attributes.ScaleMin, 2.0f);
    EXPECT_EQ(w->Model.Data.Plots[0].Attributes.ScaleMax, 5.0f);
    EXPECT_EQ(w->Model.Data.Plots[1].Attributes.ScaleMax, 4.0f);
    EXPECT_DOUBLE_EQ(PlotOf(w.w, 0).Model().Scale.Ymax, 5.0);

    // Choosing "Fit" hides the value panel and changes no plot.
    w->findChild<QComboBox*>("ScaleBy")->setCurrentIndex(w->Model.SeriesCount);
    // setCurrentIndex emits no activated signal, so the test emits it the way a person's choice
    // would.
    emit w->findChild<QComboBox*>("ScaleBy")->activated(w->Model.SeriesCount);
    EXPECT_FALSE(w->findChild<QFrame*>("ScaleValuePanel")->isVisible());
    EXPECT_EQ(w->Model.Data.Plots[0].Attributes.ScaleBy, minMax);
    // "Mean ± value" shows its offset.
    w->findChild<QComboBox*>("ScaleBy")->setCurrentIndex(w->Model.SeriesCount + 2);
    emit w->findChild<QComboBox*>("ScaleBy")->activated(w->Model.SeriesCount + 2);
    EXPECT_EQ(w->findChild<QLabel*>("ScaleByValueLabel")->text(), "Mean \u00B1");
    EXPECT_EQ(w->findChild<QLineEdit*>("ScaleByValue")->text(), "10");
}

TEST(MultiplotSeriesControls, ReferenceFollowsTheBoxesAndTheInfoPanel)
{
    TestSupport::TempDir dir;
    Window w(dir, 4, 3);
    // Both... all series ticked at build: every plot draws all three.
    EXPECT_EQ(w->Model.Data.Plots[2].Attributes.SelectedSeries, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(w->findChild<QLabel*>("PlotLabel")->text(), "R1001 Easting");
    EXPECT_EQ(w->findChild<QLabel*>("SeriesType")->text(), "Series 1");
    EXPECT_EQ(w->findChild<QLabel*>("InfoNumObs")->text(), "40");
    EXPECT_FALSE(w->findChild<QLabel*>("Mean")->text().isEmpty());

    // Box clicks change only the current plot, plot 0; plot 1 still draws all three series.
    w->SeriesCheckBoxes[2]->click();  // unticked: not the reference, so it stays
    EXPECT_EQ(w->Model.Data.Plots[0].Attributes.SelectedSeries, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(w->Model.Data.Plots[1].Attributes.SelectedSeries, (std::vector<std::int32_t>{0, 1, 2}));
    w->SeriesCheckBoxes[2]->click();  // ticked again: the reference
    EXPECT_EQ(w->Model.Data.Plots[0].ReferenceSeries, 2);
    EXPECT_EQ(w->findChild<QLabel*>("SeriesType")->text(), "Series 3");
    w->SeriesCheckBoxes[0]->click();  // 0 off
    // As in ApplySeriesClick, unticking the reference brings back the one before it, series 0,
    // even though series 0 is now unticked.
    w->SeriesCheckBoxes[2]->click();  // the reference off: back to 0, though unticked
    EXPECT_EQ(w->Model.Data.Plots[0].ReferenceSeries, 0);

    // The name label of a ticked series makes it the reference; of an unticked one nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // At this point only series 1 is ticked, so the press on box 2's name label is ignored.
    QApplication::sendEvent(w->SeriesCheckBoxes[2]->NameLabel, &press);
    EXPECT_EQ(w->Model.Data.Plots[0].ReferenceSeries, 0);
    QApplication::sendEvent(w->SeriesCheckBoxes[1]->NameLabel, &press);
    EXPECT_EQ(w->Model.Data.Plots[0].ReferenceSeries, 1);

    // Showing another plot's selection clicks nothing.
    w->findChild<QToolButton*>("DownBtn")->click();
    EXPECT_TRUE(w->SeriesCheckBoxes[2]->isChecked());
    EXPECT_FALSE(w->SeriesCheckBoxes[2]->Selected);
}

TEST(MultiplotColours, BackgroundAndPalette)
{
    TestSupport::TempDir dir;
    Window w(dir);
    // Colour menu items are numbered like the ScaleBy list, series first, so SeriesCount is the
    // first named colour, the background.
    const int background = w->Model.SeriesCount;  // the first named item
    TestSupport::ScriptedModalRunner runner;
    // The colour dialog is answered with white and accepted; ColourMenuItem<n> opens it for entry
    // n.
    runner.Expect("ColorDialog", {TestSupport::Do([](QDialog& d) {
                      auto& colours = dynamic_cast<QColorDialog&>(d);
                      colours.setCurrentColor(QColor(255, 255, 255));
                      colours.accept();
                  })});
    w->findChild<QAction*>(QString("ColourMenuItem%1").arg(background))->trigger();
    EXPECT_EQ(w->Model.Colours[BackgroundColour], 0xFFFFFFu);
    const QImage& image = PlotOf(w.w, 1).Picture();
    // A point two pixels inside the top left corner of the plot area shows the new background, and
    // the canvas palette follows it.
    EXPECT_EQ(image.pixel(w->LeftMargin + 2, w->TopMargin + 2), qRgb(255, 255, 255));
    EXPECT_EQ(w->PlotCanvas->palette().color(QPalette::Window), QColor(255, 255, 255));

    // A palette written here and loaded: boxes and plots take its colours.
    MultiplotColourTable colours = w->Model.Colours;
    // Table entries hold red in the low byte: 0x0000FF is the pure red checked at the sample pixel
    // below, 0x00FF00 is green and 0 is black.
    colours[0] = 0x0000FF;
    colours[1] = 0x00FF00;
    colours[BackgroundColour] = 0x000000;
    const std::string path = (dir / "bright.pal").string();
    ASSERT_TRUE(WritePaletteFile(path, colours));
    runner.Expect("OpenDialog", {TestSupport::ChooseFile(path)});
    w->findChild<QAction*>("MainMenuOptionsLoadPalette")->trigger();
    EXPECT_EQ(w->SeriesCheckBoxes[0]->Colour(), 0x0000FFu);
    EXPECT_EQ(w->SeriesCheckBoxes[1]->Swatch->Colour(), 0x00FF00u);
    EXPECT_EQ(w->Model.Parms.PaletteFile, path);
    const SinglePlotModel& m = PlotOf(w.w, 0).Model();
    // Sample 10 of series 0 is mapped to its pixel, so the drawn trace can be checked for series
    // 0's new colour.
    const PixelPoint sample = m.DataToPixel(m.Current.X[10], m.Current.Y[0][10]);
    EXPECT_EQ(PlotOf(w.w, 0).Picture().pixel(sample.X, sample.Y), qRgb(255, 0, 0));
}

TEST(MultiplotDerivedSeries, OneButtonAtATimeAndTheYZoomKept)
{
    TestSupport::TempDir dir;
    Window w(dir);
    SinglePlot& plot = PlotOf(w.w, 0);
    w->findChild<QToolButton*>("DeltaBtn")->click();
    // Pressing ROC while Delta is down releases Delta; only one derived series is shown at a time.
    w->findChild<QToolButton*>("ROCBtn")->click();
    EXPECT_FALSE(w->findChild<QToolButton*>("DeltaBtn")->isChecked());
    EXPECT_TRUE(plot.Model().Flags.ROC);
    EXPECT_FALSE(plot.Model().Flags.Delta);
    w->findChild<QToolButton*>("ROCBtn")->click();  // released: back to the source values
    EXPECT_FALSE(plot.Model().Flags.Any());
    // Releasing the button restores each current sample exactly, since EXPECT_EQ is used rather
    // than a tolerance.
    for (int i = 0; i < plot.Model().SampleCount; ++i)
        EXPECT_EQ(plot.Model().Current.Y[0][static_cast<std::size_t>(i)], plot.Model().Base.Y[0][static_cast<std::size_t>(i)]);

    // A Y-zoomed plot gets the range fitted to the derived values and stays Y-zoomed.
    plot.Model().YZoomed = true;
    // The range is set by hand above the derived values, so a refit shows as Ymax falling below
    // 100.
    plot.Model().Scale.Ymin = 100;
    plot.Model().Scale.Ymax = 200;
    w->findChild<QToolButton*>("DeltaBtn")->click();
    EXPECT_TRUE(plot.Model().YZoomed);
    EXPECT_LT(plot.Model().Scale.Ymax, 100.0);

    // The order's caption follows the up-down; the order itself only with the button.
    w->findChild<QSpinBox*>("DPolyOrderUpDown")->setValue(7);
    EXPECT_EQ(w->findChild<QToolButton*>("PolyDeltaBtn")->text(), "7");
    // The order in use stays at 5 until the button applies the caption's 7.
    EXPECT_EQ(w->Model.PolyDOrder, 5);
    w->findChild<QToolButton*>("PolyDeltaBtn")->click();
    EXPECT_EQ(w->Model.PolyDOrder, 7);
    EXPECT_TRUE(plot.Model().Flags.PolyD);
    w->findChild<QSpinBox*>("DPolyOrderUpDown")->setValue(30);
    // The spin box clamps the 30 to its maximum of 25.
    EXPECT_EQ(w->findChild<QSpinBox*>("DPolyOrderUpDown")->value(), 25);

    w->findChild<QToolButton*>("Shot_TimeBtn")->click();
    EXPECT_EQ(w->findChild<QLabel*>("XLabel")->text(), "Secs:");
    // The first press switches X from shot points to seconds, and the second press switches it
    // back.
    EXPECT_FALSE(w->Model.XByShot);
    w->findChild<QToolButton*>("Shot_TimeBtn")->click();
    EXPECT_EQ(w->findChild<QLabel*>("XLabel")->text(), "SP:");
    w->findChild<QToolButton*>("ZoomWindowBtn")->click();
    // The tooltip names the next action, so once the zoom window is enabled it offers to disable
    // it.
    EXPECT_EQ(w->findChild<QToolButton*>("ZoomWindowBtn")->toolTip(), "Disable Zoom Window");
}

TEST(MultiplotViewOptions, SettingsReachTheFile)
{
    // The window lives in an inner scope, so it closes and saves multiplt.prm before the file is
    // read below.
    TestSupport::TempDir dir;
    {
        Window w(dir);
        TestSupport::ScriptedModalRunner runner;
        // Builds a scripted step that types text into the dialog's first line edit and accepts it.
        const auto answer = [](const std::string& text) {
            return TestSupport::Do([text](QDialog& d) {
                auto* edit = d.findChild<QLineEdit*>();
                ASSERT_NE(edit, nullptr);
                edit->setText(QString::fromStdString(text));
                d.accept();
            });
        };
        // A factor that is no number above 1 is refused by name; the prompt stays open with it.
        QString keptOpen;
        // Four prompts, in the order they open: zoom factor 2.57; zoom factor 0, refused and then
        // cancelled; then the two hot keys, answered "x" and empty.
        runner.Expect("", {answer("2.57")})
            .Expect("", {TestSupport::SetText("Edit1", "0"), TestSupport::Click("OKBtn"),
                         TestSupport::Do([&](QDialog& d) {
                             // This runs after OK. A prompt still shown and not accepted has kept
                             // the refused text, which is recorded so it can be checked.
                             if (d.isVisible() && d.result() != QDialog::Accepted)
                                 keptOpen = d.findChild<QLineEdit*>("Edit1")->text();
                         }),
                         TestSupport::Click("CancelBtn")})
            .Expect("", {answer("x")})
            .Expect("", {answer("")});
        TestSupport::ScopedRecordingMessageService messages;
        w->findChild<QAction*>("MainMenuViewZoomFactor")->trigger();
        EXPECT_EQ(w->Zoomer.ZoomFactor, 2.5);
        w->findChild<QAction*>("MainMenuViewZoomFactor")->trigger();
        EXPECT_EQ(w->Zoomer.ZoomFactor, 2.5);
        EXPECT_EQ(keptOpen, QStringLiteral("0"));
        // The factor before stays.
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"\"0\" is not a value for Zoom Factor.\n\nEnter a number "
                                                             "from 1.1 to 1000."});
        w->findChild<QAction*>("MainMenuOptionsHotkeysDeleteBetween")->trigger();
        w->findChild<QAction*>("MainMenuOptionsHotkeysDeleteBelow")->trigger();  // empty answer keeps the key
        EXPECT_EQ(std::string(w->Model.Parms.HotKeys), "qxzu");

        w->findChild<QAction*>("MainMenuViewPlotNames")->trigger();
        // Showing plot names sets a top margin of 9, both in the window and in plot 0's scale.
        EXPECT_EQ(w->TopMargin, 9);
        EXPECT_EQ(PlotOf(w.w, 0).Model().Scale.TopMargin, 9);

        QWidget* panel = w->ShowAuxPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(w->findChild<QAction*>("MainMenuViewLayoutHorizontal")->isVisible());
        const int total = w->Splitter->height();
        // Gives the aux panel, the second pane, 150 pixels. setSizes emits no splitterMoved, so
        // SplitterMoved is called to store the height.
        w->Splitter->setSizes({total - 150 - 3, 150});
        w->SplitterMoved();
        EXPECT_EQ(w->Model.Parms.AuxPanelHeight, 150);
        w->findChild<QAction*>("MainMenuViewLayoutHorizontal")->trigger();
        EXPECT_EQ(w->Splitter->orientation(), Qt::Horizontal);
        // The horizontal layout puts the aux panel first in the splitter.
        EXPECT_EQ(w->Splitter->widget(0), w->AuxPanel);
        w->findChild<QSpinBox*>("DPolyOrderUpDown")->setValue(9);
    }
    // Read after the window has closed: the height, layout, hot keys and polynomial order set
    // above must all reach the file.
    const std::string settings = TestSupport::ReadFile(dir / "multiplt.prm");
    EXPECT_NE(settings.find("AuxPanelHeight=150"), std::string::npos) << settings;
    EXPECT_NE(settings.find("AuxPanelAlign=3"), std::string::npos);
    EXPECT_NE(settings.find("=qxzu"), std::string::npos);
    EXPECT_NE(settings.find("DPolyOrder=9"), std::string::npos);
}
