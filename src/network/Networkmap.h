#pragma once
// The network map without its window: a copy of what the map shows (the scene), the
// fitting of world extents into a picture, the transform between metres and pixels, the
// content as a list of drawing items with the pixel of every symbol, the counters, the
// paper layout's ticks and the placement of the window. Text sizes are passed in.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/utils/Definitions.h"
#include "model/Tessordefinitions.h"

namespace Network {

// Colours are 0x00BBGGRR values.
inline constexpr std::uint32_t Black = 0x000000;
inline constexpr std::uint32_t White = 0xFFFFFF;
inline constexpr std::uint32_t Lime = 0x00FF00;
inline constexpr std::uint32_t Green = 0x008000;
inline constexpr std::uint32_t Red = 0x0000FF;
inline constexpr std::uint32_t Yellow = 0x00FFFF;
inline constexpr std::uint32_t Orange = 0x4080FF;
inline constexpr std::uint32_t Gray = 0x808080;

// ---------------------------------------------------------------------------------------
// Scene: what the map draws, copied from the records.

struct SceneObservation {
    std::int32_t position = 0;  // in the receiver's observation vector
    char type = ' ';
    ObservationStatus status = ObservationStatus::NotUsed;
    bool range_gated = false;
    bool has_position = false;
    double E = 0.0;
    double N = 0.0;
    std::int32_t s_idx = -1;
    bool active = false;
    bool wasused = false;
    double observed = 0.0;
    double dist = 0.0;
    double gyro = 0.0;
    double comp = 0.0;
    double resid = 0.0;
};

struct SceneReceiver {
    double linenum = 0.0;
    double num = 0.0;
    std::int32_t sps_index = 0;
    std::string label;
    double E = 0.0;  // computed position
    double N = 0.0;
    double sma = 0.0;
    double smb = 0.0;
    double psi = 0.0;
    double unit_variance = 0.0;
    std::int32_t deg_freedom = 0;
    std::int32_t num_iterations = 0;
    bool solve = false;
    bool active = false;   // the computed record's flag
    bool plotted = false;  // counts for extents and counters
    std::vector<SceneObservation> observations;
    map_obs_counts_struct stored;  // counted while its observations are not loaded
};

struct SceneSource {
    double linenum = 0.0;
    double num = 0.0;
    double E = 0.0;
    double N = 0.0;
    bool shown = false;        // the map's own flag; a source's use is never written
    bool active = false;
    bool highlighted = false;  // source of a used observation of the current receiver
};

struct Scene {
    std::vector<SceneSource> sources;
    std::vector<SceneReceiver> receivers;
    std::int32_t current = -1;  // the main window's current receiver when copied

    // Whether an index names a source.
    bool HasSource(std::int32_t s) const { return s >= 0 && static_cast<std::size_t>(s) < sources.size(); }
};

// Copies the records. The shown flags of the sources are kept from `previous` when it
// has as many sources, else taken from each source's use.
Scene CaptureScene(const std::vector<source_struct>& sources, const std::vector<receiver_struct>& receivers,
                   const Scene* previous);

// Whether an observation's line is drawn (and it counts in a class).
bool IsObservationDrawn(const SceneObservation& fb, const Scene& scene);

// ---------------------------------------------------------------------------------------
// Geometry.

struct Extents {
    double minE = 1e300;
    double maxE = -1e300;
    double minN = 1e300;
    double maxN = -1e300;
    void Add(double e, double n);
    bool Empty() const { return minE > maxE || minN > maxN; }
};

// The extents of what is shown; with nothing to fit, -1..1 m about (0, 0) and
// nothingToFit set.
Extents SceneExtents(const Scene& scene, bool singleReceiver, bool* nothingToFit = nullptr);

// The scene a map opens with, built by the thread that read the records (the worker of a
// project open), so that the window thread only takes it over: every receiver plotted and
// the sources of active observations shown, as zoom extents leaves them, with its extents.
struct PreparedScene {
    Scene scene;
    Extents extents;            // of every receiver, not of a single one
    bool nothingToFit = false;
    std::uint64_t ticket = 0;   // the caller's name for the project it was built for
    std::thread::id builtOn;    // the thread that built it

    // Whether it was built from records of these sizes: a later read gives others, and the
    // window may have read a receiver's observations since.
    bool Fits(const std::vector<source_struct>& sources, const std::vector<receiver_struct>& receivers) const;
};
PreparedScene PrepareScene(const std::vector<source_struct>& sources, const std::vector<receiver_struct>& receivers,
                           std::uint64_t ticket);

struct Geometry {
    int CanvasWidth = 0;
    int CanvasHeight = 0;
    int PictureWidth = 0;
    int PictureHeight = 0;
    int TitleHeight = 0;
    int MarginX = 0;
    int MarginY = 0;
    int PlotWidth = 0;
    int PlotHeight = 0;
    double MinE = -1.0;
    double MaxE = 1.0;
    double MinN = -1.0;
    double MaxN = 1.0;
    double ScaleE = 1.0;
    double ScaleN = 1.0;

    bool operator==(const Geometry&) const = default;

    // Half up, clamped into the int range.
    int ToX(double e) const;
    int ToY(double n) const;
    double PixelToEasting(double x) const;
    double PixelToNorthing(double y) const;
};

struct ScaleInput {
    bool paper = false;
    bool trueScale = true;
    int charWidth = 8;   // of "X" in the canvas font
    int charHeight = 16;
    int baseWidth = 0;   // the picture box on screen
    int baseHeight = 0;
};

// Margins, plot area and scales for the extents already in the geometry.
void ComputeScales(Geometry& g, const ScaleInput& in);

// How far an error ellipse drawn about a receiver reaches from its centre, in pixels.
struct EllipseReach {
    double E = 0.0;
    double N = 0.0;
    double halfWidth = 0.0;
    double halfHeight = 0.0;
};
// The ellipses drawn about the shown receivers at this density; none when ellipses are off.
std::vector<EllipseReach> EllipseReaches(const Scene& scene, bool singleReceiver, bool ellipses, int pixelsPerInch);
// ComputeScales, with the extents widened until every ellipse lies inside the plot area.
// An ellipse counts for at most 40 % of the plot area each way, so a huge one cannot
// squeeze the map to nothing.
void ComputeScalesToFit(Geometry& g, const ScaleInput& in, const std::vector<EllipseReach>& reaches);

// A pixel to int with clamping (rounded half up).
int PixelOf(double value);

// The part of the screen picture that shows: picture pixel of the visible box's
// top-left, and the box size.
struct View {
    bool all = false;  // paper: everything counts as in view
    int ox = 0;
    int oy = 0;
    int width = 0;
    int height = 0;
    bool Contains(int x, int y) const;
    bool operator==(const View&) const = default;
};

// Size of the paper drawing area of a page for a picture of the given aspect
// (height / width) on a canvas.
void FitPictureToCanvas(Geometry& g, double pictureAspect);
// Preview bitmap size for a page of aspect P = height / width on a screen.
void PreviewCanvasSize(Geometry& g, double pageAspect, int screenWidth, int screenHeight);

// ---------------------------------------------------------------------------------------
// Content.

struct Colours {
    std::uint32_t background = Black;
    std::uint32_t font = White;
    std::uint32_t sources = White;
    std::uint32_t receivers = Lime;
    std::uint32_t good = Green;
    std::uint32_t bad = Red;
    std::array<std::uint32_t, 4> ellipse{Lime, Yellow, Orange, Red};
    bool operator==(const Colours&) const = default;
};

// The program's memory of the screen colours while a paper layout draws black on white.
struct ColourMemory {
    bool swapped = false;
    std::uint32_t background = Black;
    std::uint32_t font = White;
    std::uint32_t sources = White;
    std::uint32_t receivers = Lime;
};
void ApplyTargetColours(Colours& colours, ColourMemory& memory, bool paper);

struct LabelPlacement {
    int dx = 0;
    int dy = 0;
    int kx = 0;
    int ky = 0;
    bool operator==(const LabelPlacement&) const = default;
};
using LabelPlacements = std::array<LabelPlacement, 4>;
LabelPlacements DefaultLabelPlacements();
void RotateLabelPlacements(LabelPlacements& placements);

// Which SMA class an ellipse takes for thresholds in whole metres: 0 to 3, or -1 when no
// ellipse is drawn (sma of 0 or less, or 100 m or more).
int SmaClass(double sma, const std::array<double, 3>& thresholds);

struct ContentOptions {
    bool singleReceiver = false;
    bool good = true;
    bool bad = true;
    bool badOnTop = true;
    bool ellipses = true;
    bool labels = false;
    int pixelsPerInch = 96;
    std::array<double, 3> smaThresholds{5, 10, 20};
    LabelPlacement placement{-2, 2, -1, 0};
    Colours colours;
    // Label text sizes in the label font.
    std::function<int(const std::string&)> textWidth;
    int textHeight = 12;
};

struct Pixel {
    bool drawn = false;
    int x = 0;
    int y = 0;
};

struct Item {
    enum Kind { Line, Cross, Polyline, Label };
    Kind kind = Line;
    std::uint32_t colour = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends; cross centre and kind in x2
    std::vector<std::pair<int, int>> points;
    std::string text;
    auto operator<=>(const Item&) const = default;
    bool operator==(const Item&) const = default;
};

struct Content {
    std::vector<Item> items;
    std::vector<Pixel> sources;                 // by source index
    std::vector<Pixel> receivers;               // by receiver index
    std::vector<std::vector<Pixel>> ends;       // by receiver, then observation
    int visibleReceivers = 0;
    int goodObs = 0;
    int badObs = 0;
    bool hasLastPoint = false;
    double lastE = 0.0;
    double lastN = 0.0;
};

// The cross of a kind: arm length (pixels per inch / 48) / kind.
int CrossArm(int pixelsPerInch, int kind);
// The polyline of an error ellipse (semi-axes in pixels, psi clockwise from north).
std::vector<std::pair<int, int>> ErrorEllipse(int cx, int cy, float a, float b, float theta);

Content BuildContent(const Scene& scene, const Geometry& g, const View& view, const ContentOptions& options);

// ---------------------------------------------------------------------------------------
// Redrawing what changed: the tiles that two contents drawn with the same geometry differ
// in (DamageTiles), and the items that reach into them.

class DamageTiles;

// What the screen picture shows and was drawn with. A redraw with the same geometry, view
// and options paints only the tiles whose items changed.
struct DrawnPicture {
    bool valid = false;
    Geometry geometry;
    View view;
    ContentOptions options;  // its text measure aside
    Content content;
    int paintedItems = 0;  // by the last drawing
    bool partial = false;  // the last drawing painted only the tiles that changed
};
bool SameContentOptions(const ContentOptions& a, const ContentOptions& b);

// A label drawn on a picture: its text and box (left, top, width, height).
struct LabelBox {
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
};

// The labels of a content as boxes, labels textHeight high.
std::vector<LabelBox> LabelBoxes(const Content& content, const std::function<int(const std::string&)>& labelWidth,
                                 int textHeight);

// Moves the labels of a content to be drawn over a picture that already holds `drawn`
// (the two windows of a movement-detection pair, whose positions lie close together) down
// until none covers a label of another text, and adds their boxes to `drawn`. The same
// text at the same place is the same label drawn again and stays.
void SeparateLabels(Content& content, std::vector<LabelBox>& drawn,
                    const std::function<int(const std::string&)>& labelWidth, int textHeight);

// Marks the tiles of every item that is in one content and not the other (the same item
// at the same place counts as unchanged, in whatever order). The callables give a cross
// kind's arm and a label's width; labels are textHeight high.
void MarkChangedItems(const Content& before, const Content& after, DamageTiles& damage,
                      const std::function<int(int)>& crossArm, const std::function<int(const std::string&)>& labelWidth,
                      int textHeight);

// ---------------------------------------------------------------------------------------
// Paper ticks.

struct Tick {
    int pixel = 0;
    std::string text;
};
struct TickAxis {
    double step = 0.0;
    std::vector<Tick> ticks;
};
// Step and value format for a range across n whole inches.
double TickStep(double range, int inches);
// The next step of the 1, 2, 5 series above a step.
double NextTickStep(double step);
// Easting ticks between the frame's left (p) and right (r) edges. The step grows until
// neighbouring ticks are at least minSpacing pixels apart, so their values stay readable.
TickAxis EastingTicks(const Geometry& g, int pixelsPerInch, int p, int r, int minSpacing = 0);
// Northing ticks between the frame's bottom limit and top limit (picture y).
TickAxis NorthingTicks(const Geometry& g, int pixelsPerInch, int bottomLimit, int topLimit, int minSpacing = 0);

// ---------------------------------------------------------------------------------------
// Window placement and the SMA threshold command.

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
// The window's rectangle from a stored placement in a work area.
Rect PlaceWindow(const win_parms_struct& stored, const Rect& workArea, int designWidth, int designHeight);

// A threshold text read as whole metres x 10 for the label's Tag, clamped to int32.
std::int32_t SmaTagOfText(const std::string& text);

// The SMA thresholds are whole metres from 1 to 50 (what a project keeps), each above the one
// to its left: the ellipse classes follow them in order.
inline constexpr std::int32_t SmallestSmaThreshold = 1;
inline constexpr std::int32_t LargestSmaThreshold = 50;
struct SmaThresholdEntry {
    std::int32_t Tag = 0;     // the label's Tag when taken
    std::string Problem;      // empty when taken, else what to tell the person
};
// A typed threshold between the Tags of its neighbours (0 where there is none).
SmaThresholdEntry ReadSmaThreshold(const std::string& text, std::int32_t lowerTag, std::int32_t upperTag);
// Stored thresholds in the order the ellipse key needs them.
std::array<std::int32_t, 3> OrderedSmaSizes(std::array<std::int32_t, 3> sizes);

}  // namespace Network
