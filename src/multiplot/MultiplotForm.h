#pragma once
// The multiplot window: a stack of time-series plots of one plot set, paged, scaled,
// zoomed, compared, printed and exported. Only the plots of the shown page exist as
// plot widgets; everything else lives in the plot records.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "multiplot/Multiplotcursor.h"
#include "multiplot/Multiplotexporter.h"
#include "multiplot/Multiplotinfopanel.h"
#include "multiplot/Multiplotrules.h"
#include "multiplot/Resizegate.h"
#include "multiplot/Multiplotmenus.h"
#include "multiplot/Multiplotmodel.h"
#include "multiplot/Multiplotpager.h"
#include "multiplot/Multiplotpalette.h"
#include "multiplot/Multiplottoolbar.h"
#include "multiplot/Multiplotzoomer.h"
#include "plot/Multiplotdefinitions.h"
#include "plot/PlotListForm.h"

class QAction;
class QColorDialog;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTextEdit;
class QTimer;
class QToolButton;
class MultiplotSeriesCheckBox;
class SinglePlot;
class TPlotLegend;
class TPrintPlot;
namespace Gui {
class HintWindowMediator;
}

class TMultiplot : public QMainWindow, public TPlotListWindowObserver {
    Q_OBJECT
public:
    explicit TMultiplot(QWidget* owner);
    ~TMultiplot() override;

    // Fills the window from a plot set; false (after one error box) when the record is
    // unsound, and the window must then not be shown.
    bool Build(const multiplot_parms_struct& record);

    // Pages and plots.
    virtual void UpdateInfoPanel(std::int32_t plot, bool flag);
    virtual void SeriesBoxClicked(MultiplotSeriesCheckBox* box);
    virtual SinglePlot* RepaintPlots(std::int32_t plot, std::int32_t top, bool offscreen, bool overlay);
    virtual void HandleKey(int key);
    virtual void RebuildShownPlots();
    void RedrawPlot(std::int32_t plot);
    DerivedSeriesFlags GetDerivedSeriesFlags() const;

    // Info panel, scale and series.
    void SelectSeries(std::int32_t plot);
    void ShowLegend();
    void EnableEditItems(bool enable);
    void ApplyScaleBtnClick(QObject* sender);
    void ScaleByValueKeyPress();
    void ApplySeriesSelectedBtnClick(QObject* sender);

    // Options and view.
    void MainMenuOptionsHotkeysClick(QAction* item);
    void MainMenuOptionsMouseWheelPlotUpDownClick(QAction* item);
    void MainMenuViewGridLinesClick();
    void MainMenuViewCursorClick(QAction* item);
    void MainMenuViewPlotNamesClick();
    void MainMenuViewMarkersClick();
    void MainMenuViewLayoutHorizontalClick();
    void SplitterMoved();

    // Tool bar display switches.
    void Shot_TimeBtnClick();
    void PlotPointsBtnClick();
    void NominalBtnClick();
    void ROCDeltaBtnClick(QToolButton* sender);
    void DPolyOrderUpDownChangingEx(int newValue);
    void DPolyOrderUpDownMouseUp();
    // Redraws every plot of the page.
    void RedrawShownPlots();

    // Plot list.
    void ShowListWindow(bool show);
    // Places the plot list beside the plots, the window giving up the width it needs.
    void PlaceListBesidePlots(QWidget& list);
    // Places a plot list (the browsing one or the picker of plots to save) at the
    // remembered list place, else at `otherwise`.
    void PlaceListWindow(QWidget& list, const QRect& otherwise) const;
    // The remembered list place (frame corner, client size) while it lies whole on the
    // screen and covers no other window but the plots'.
    std::optional<QRect> KeptListPlace(const QWidget& list) const;
    void PlotSelected(std::int32_t index) override;
    void ListClosed() override;

    QWidget* ShowAuxPanel();
    void ApplyAuxPanelLayout();
    // Once the panel holds its text: its least width beside the plots (null: the text
    // given last).
    void FitAuxPanelToText(const QTextEdit* text);
    // Below the plots: the panel's height in a splitter of that room, as far as it leaves the
    // page's plots readable; and the panel set to it as the window's size changes.
    int AuxPanelHeightNow(int room) const;
    void FitAuxPanelToWindow();

    // Handlers.
    void FormShow();
    void FormResize();
    void ClockTimer();
    void MainMenuFileExitClick();
    void MainMenuViewListClick();
    void ViewListBtnClick();
    void FormClose();

    // Shared with the creator, so a window that outlives it never writes into freed memory.
    std::shared_ptr<bool> ShownFlag;

    // The plot set and its pages.
    MultiplotModel Model;
    std::vector<SinglePlot*> Plots;
    std::array<SinglePlot*, MaxStoredOverlayPlots + 1> OverlayPlots{};
    std::vector<MultiplotSeriesCheckBox*> SeriesCheckBoxes;
    QPointer<TPlotListWindow> ListWindow;
    QPointer<TPlotLegend> Legend;
    QPointer<const QTextEdit> auxText_;

    std::int32_t MousePlot = 0;
    std::int32_t PlotWidth = 0;
    std::int32_t PlotHeight = 0;
    std::int32_t LeftMargin = 0;
    std::int32_t RightMargin = 0;
    std::int32_t TopMargin = 0;
    std::int32_t BottomMargin = 0;
    bool Building = false;
    bool LegendShown = false;
    bool Printing = false;

    // Which plots the page shows and the commands that page; the colours and palettes.
    MultiplotPager Pages{*this};
    MultiplotPalette Palette{*this};
    // The width, box and step zoom of the plots; the pointer on them.
    MultiplotZoomer Zoomer{*this};
    MultiplotCursor Cursor{*this};
    // Tables, printouts, bitmaps and the CSV export.
    MultiplotExporter Exporter{*this};

    // Components: the tool bar, the info panel and the menus, then the plots' area.
    MultiplotToolBar Tools;
    MultiplotInfoPanel InfoPanel;
    MultiplotMenus Menus;
    QWidget* MainPanel = nullptr;
    QFrame* OrdinatePanel = nullptr;
    QScrollArea* PlotBox = nullptr;
    QWidget* PlotCanvas = nullptr;  // the scrolled area the plot images sit on
    QSplitter* Splitter = nullptr;
    QFrame* AuxPanel = nullptr;
    QTimer* Clock = nullptr;

    // What the plots read of the window and call on it.
    class PlotHost;
    std::unique_ptr<PlotHost> Host;
    std::unique_ptr<Gui::HintWindowMediator> HintMediator;

    void EditPopupMenuPlotZoomOutClick();
    void SelectScaleClick();

    // Wheel turned over the window; always handled.
    // Wheel and keys.
    void FormMouseWheel(bool down, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    void FormMouseWheelDown(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    void FormMouseWheelUp(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    void FormKeyDown(int key);

    // Comparison and overlays, printing, bitmaps and the plot data export.
    void DeltaABBtnClick();
    void OverlayBtnClick();

    // Popup commands of a plot.
    void EditPopupMenuOverlayKeyClick();
    void EditPopupMenuResetClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void FitInfoPanel();
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class MultiplotCursor;
    friend class MultiplotExporter;
    friend class MultiplotPager;
    friend class MultiplotPalette;
    friend class MultiplotZoomer;
    void CreateComponents();
    void CreateDialogs();
    void CreateMenus();
    // The series check boxes and colour menu entries of the plot set.
    void CreateSeriesControls();
    // The plot widgets of the page: made, activated, freed.
    void CreateShownPlots();
    void ActivateShownPlot(std::int32_t plot);
    void CreatePlotHost();
    bool IsShownPlot(std::int32_t plot) const;
    // One "Singular matrix" box for a page whose polynomial fits failed.
    void ReportFailedFits();
    void FreePlot(std::int32_t plot);
    void FreeShownPlots();
    void UpdatePlotSizes();
    void SizePlotCanvas();
    // Widens the ordinate panel (never narrows it) to the widest Y label of the shown
    // plots; true when it grew, and the plot sizes follow.
    bool FitOrdinatePanel();
    void ConnectMouse();
    void ConnectControls();
    // Frees and makes again every plot of the page (view options that change margins).
    void RemakeShownPlots();
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::int32_t WindowStateValue() const;
    void StorePlacement();

    bool built_ = false;
    bool shownOnce_ = false;
    bool resizeHandlerOn_ = false;
    bool closed_ = false;
    bool makingPage_ = false;
    MultiplotLayout::ResizeGate resizeGate_;
};
