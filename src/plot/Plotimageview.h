#pragma once
#include <QImage>
#include <QWidget>

// Shows a QImage; the ordinate image's view.
class PlotImageView : public QWidget {
    Q_OBJECT
public:
    explicit PlotImageView(const QImage* image, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* image_;
};
