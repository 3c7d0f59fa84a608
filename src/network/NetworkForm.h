#pragma once
// The network map: sources, receivers, observation lines and error ellipses in plan
// view, drawn on the screen, into a print preview or on the printer. It draws from its
// own copy of the records (the scene); while a run exists that copy is taken only inside
// the run's synchronised refresh.
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/Tessordefinitions.h"
#include "network/Mapimage.h"
#include "network/Networkmap.h"
#include "network/Networkmaprules.h"
#include "network/ObsListForm.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

class NetworkMapMenu;
class NetworkMapMouse;

namespace Gui {
class Canvas;
}

class TNetworkPlot : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 963;
    static constexpr int DesignHeight = 486;

    TNetworkPlot(QWidget* owner, const bool& rmdEnable, std::vector<receiver_struct>& receivers,
                 std::vector<source_struct>& sources, tessor_parms_struct& parms);
    ~TNetworkPlot() override;

    // Handed over by the main window right after construction.
    bool* MapExists = nullptr;
    std::function<int()> CurrentReceiver;      // the main window's current row
    std::function<bool()> RunExists;           // a computation run exists
    // Names the project open now; an observation list opened here belongs to the one open then.
    std::function<std::uint64_t()> ProjectTicket;
    std::function<void(int)> ShowTransponderAt;  // makes a receiver current in the main window

    // Redraws everything: rebuild prepares the target again, overlay draws over the
    // current picture without clearing it.
    void Draw(bool rebuild, bool overlay);
    // The run's refresh, inside its synchronised call: copies the records; the drawing
    // follows once the call has returned, so the run does not wait for it.
    void RunRefresh(bool final);
    // The three SMA class limits in whole metres, as the labels show them.
    void SetSmaSizes(const std::array<std::int32_t, 3>& sizes);
    // The map's own shown flags: the sources of the receiver's used observations only.
    void ShowSourcesOf(int receiver);
    // A scene built off the window thread from the records as they are now: the next
    // drawing shows it instead of copying the records again. False, with nothing taken,
    // when it was built from records of other sizes.
    bool TakeScene(Network::PreparedScene&& prepared);
    // The thread that built the scene the map shows.
    std::thread::id SceneBuiltOn() const { return sceneBuiltOn_; }

    // Components.
    QWidget* ToolBar = nullptr;
    QWidget* ButtonPanel = nullptr;
    QToolButton* TrueScaleBtn = nullptr;
    QToolButton* PanBtn = nullptr;
    QToolButton* ZoomFixedBtn = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* ZoomOutBtn = nullptr;
    QToolButton* ZoomExtentsBtn = nullptr;
    QToolButton* SingleRxBtn = nullptr;
    QToolButton* PlotLabelsBtn = nullptr;
    QToolButton* GoodBtn = nullptr;
    QToolButton* BadBtn = nullptr;
    QToolButton* EllipseBtn = nullptr;
    QToolButton* SelectObservationsBtn = nullptr;
    QWidget* NodePanel = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* NumVisNodes = nullptr;
    QLabel* ObsLabel = nullptr;
    QLabel* NumGoodObs = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* NumBadObs = nullptr;
    QWidget* EllipsePanel = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QFrame*, 4> Ellipse{};
    QLabel* SMA1 = nullptr;
    QLabel* SMA2 = nullptr;
    QLabel* SMA3 = nullptr;
    QWidget* ImageBase = nullptr;
    MapImage* Image = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 7> StatusPanels{};
    QTimer* ZoomTimer = nullptr;
    QTimer* RefreshClock = nullptr;

    // State others read (tests, the hints).
    const Network::Geometry& Geometry() const { return geometry_; }
    const Network::Content& Content() const { return content_; }
    const Network::Scene& Scene() const { return scene_; }
    const QImage& Picture() const { return picture_; }
    const Network::Colours& Colours() const { return colours_; }
    Network::Colours& Colours() { return colours_; }
    const Network::LabelPlacements& LabelPlacements() const { return labelPlacements_; }
    bool BadOnTop() const { return badOnTop_; }
    int LabelFontSize() const { return labelFontSize_; }
    bool ExtentsFixed() const { return extentsFixed_; }
    Network::View CurrentView() const;
    int ViewWidth() const { return viewWidth_; }
    // What the last screen drawing painted: its item count and whether only what changed.
    const Network::DrawnPicture& Drawn() const { return drawn_; }
    // Panning, zooming, measuring, selecting and the hints.
    NetworkMapMouse& Mouse() const { return *mouse_; }
    // The Options menu: saving, printing, colours, label size, toolbar.
    NetworkMapMenu& Menu() const { return *menu_; }

    // Keeps where the window stands in the parameter set, as closing it does.
    void StorePlacement();

public slots:
    void ZoomExtentsBtnClick();
    void TrueScaleBtnClick();
    void SingleRxBtnClick();
    void PlotLabelsBtnClick();
    void PlotClassBtnClick(QToolButton* sender);
    void SelectObservationsBtnClick();
    void SmaLabelClick(QLabel* label);
    void EllipseMouseDown(int cls);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class NetworkMapMenu;
    friend class NetworkMapMouse;

    void BuildComponents();
    // The tool bar: the buttons, the counters and the ellipse key.
    void BuildToolBar(QWidget* central, QVBoxLayout* layout);
    void BuildButtonPanel();
    void BuildNodePanel();
    void BuildEllipsePanel();
    void BuildStatusBar();
    void BuildTimers();
    void ConnectToolButtons();
    void ConnectMouse();
    void KeepOneModeDown();
    QToolButton* MakeButton(const char* name, const QString& hint, bool checkable, bool down);
    void CaptureScene();
    void ComputeScales(Gui::Canvas& canvas, bool paper);
    // Where the content goes: elsewhere (a page, a bitmap), on the screen picture cleared
    // first, or over what the screen picture holds.
    enum class OnPicture { No, Cleared, Over };
    void DrawContent(Gui::Canvas& canvas, bool paper, OnPicture where = OnPicture::No);
    void DrawScreenContent(Gui::Canvas& canvas, bool maySkip);
    Network::ContentOptions ContentOptionsFor(Gui::Canvas& canvas);
    int PaintItems(Gui::Canvas& canvas, const Network::ContentOptions& o, const Network::Content& content,
                   const std::vector<char>* only);
    int LabelSize() const { return rmdEnable_ ? rmdLabelFontSize_ : labelFontSize_; }
    void DrawPageFurniture(Gui::Canvas& canvas);
    // A printed or previewed page: its title, scales and furniture, the map clipped inside.
    void BeginPaperPage(Gui::Canvas& canvas);
    void DrawFrameTicks(Gui::Canvas& canvas);
    void SetCanvasFontSize(Gui::Canvas& canvas, int size);
    void ShowCounters();
    void DrawOnImage(QImage& image, bool overlay, bool paper);
    void DrawMap(bool rebuild, bool overlay);
    // The preview bitmap of the page; the page on the printer (false, after an error box,
    // when the job could not begin); the screen's picture.
    void DrawPreview(double pageAspect, double aspect);
    bool PrintMap(QPrinter& printer, double pageAspect, double aspect);
    void DrawScreenPicture(bool rebuild, bool overlay);
    bool Running() const { return RunExists && RunExists(); }

    std::vector<receiver_struct>& receivers_;
    std::vector<source_struct>& sources_;
    tessor_parms_struct& parms_;
    const bool& rmdEnable_;

    Network::Scene scene_;
    std::thread::id sceneBuiltOn_;
    // A scene taken over stands until the drawing that follows, with the extents built along.
    bool sceneTaken_ = false;
    std::optional<Network::PreparedScene> preparedExtents_;  // its scene left empty
    bool runDrawPending_ = false;
    bool runDrawFinal_ = false;
    Network::Geometry geometry_;
    Network::Content content_;
    Network::DrawnPicture drawn_;
    // The labels the screen picture holds since it was last cleared.
    std::vector<Network::LabelBox> pictureLabels_;
    Network::Colours colours_;
    Network::LabelPlacements labelPlacements_ = Network::DefaultLabelPlacements();
    int labelFontSize_ = -9;
    int rmdLabelFontSize_ = -12;
    bool badOnTop_ = true;
    // Whether the map had a place of its own when it opened, or has been given one since.
    bool ownPlace_ = false;
    bool extentsFixed_ = false;
    bool nothingToFit_ = false;
    bool printing_ = false;
    bool previewing_ = false;
    bool saveLayout_ = false;
    bool resizeAttached_ = false;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    QImage picture_;
    std::string shownDrawingError_;  // the math error shown for the last drawing
    std::unique_ptr<NetworkMapMouse> mouse_;
    std::unique_ptr<NetworkMapMenu> menu_;
};
