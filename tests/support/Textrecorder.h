#pragma once
// A paint device that keeps the text painted on it, with where it landed, so a test can
// check what a printout holds and where without reading a PDF back.
#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace TestSupport {

struct RecordedText {
    QString Text;
    QRectF Box;  // device pixels: from the baseline's start, ascent up, descent down, advance wide
    int Page = 0;
};

class TextRecorder : public QPaintDevice {
public:
    // A page of width x height device pixels at dpi dots per inch.
    TextRecorder(int width, int height, int dpi);
    ~TextRecorder() override;

    QPaintEngine* paintEngine() const override;

    const std::vector<RecordedText>& Texts() const { return texts_; }
    void Clear() { texts_.clear(); }
    // The texts of later paintings count as the next page.
    void NewPage() { ++page_; }
    // The texts of one page, each painted run joined in order, with a line break where a run
    // starts a new baseline.
    QString PageText(int page) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class TextRecorderEngine;
    int width_;
    int height_;
    int dpi_;
    int page_ = 0;
    std::vector<RecordedText> texts_;
    std::unique_ptr<QPaintEngine> engine_;
};

}  // namespace TestSupport
