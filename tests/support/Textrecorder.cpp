/*
 * Records text instead of drawing it. The engine ignores pixmaps, polygons and paths and follows
 * only the painter's transform. It appends each text item, with its mapped box and the device's
 * current page, to the device's list, which PageText later joins.
 */
#include "support/Textrecorder.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <QTransform>
#include <cmath>

namespace TestSupport {

class TextRecorderEngine : public QPaintEngine {
public:
    explicit TextRecorderEngine(TextRecorder& device) : QPaintEngine(QPaintEngine::AllFeatures), device_(device) { }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    void drawPath(const QPainterPath&) override { }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The box starts at the baseline point, reaching ascent above and descent below; e.g.
        // p=(10,50), ascent 8, descent 2 and width 30 give x 10..40, y 42..52 before the
        // transform.
        const QRectF local(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        device_.texts_.push_back({item.text(), transform_.mapRect(local), device_.page_});
    }

private:
    TextRecorder& device_;
    QTransform transform_;
};

TextRecorder::TextRecorder(int width, int height, int dpi)
    : width_(width), height_(height), dpi_(dpi), engine_(std::make_unique<TextRecorderEngine>(*this))
{
}

TextRecorder::~TextRecorder() = default;

QPaintEngine* TextRecorder::paintEngine() const
{
    return engine_.get();
}

int TextRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return width_;
    case PdmHeight:
        return height_;
    case PdmWidthMM:
        // Millimetres come from pixels and dpi: 600 px at 300 dpi is 2 inches, 50.8 mm, rounded to
        // 51.
        return static_cast<int>(std::lround(width_ * 25.4 / dpi_));
    case PdmHeightMM:
        return static_cast<int>(std::lround(height_ * 25.4 / dpi_));
    case PdmNumColors:
        return 0x1000000;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi_;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // With a pixel ratio of 1 the scaled ratio is just Qt's fixed scale factor.
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

QString TextRecorder::PageText(int page) const
{
    QString text;
    const RecordedText* previous = nullptr;
    for (const RecordedText& t : texts_) {
        if (t.Page != page)
            continue;
        // Runs whose box bottoms differ by more than half a pixel count as separate lines; runs on
        // one line are joined with nothing between them, so any spacing comes from the painted
        // text itself.
        if (previous && std::abs(previous->Box.bottom() - t.Box.bottom()) > 0.5)
            text += QLatin1Char('\n');
        text += t.Text;
        previous = &t;
    }
    return text;
}

}  // namespace TestSupport
