#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;

// The picture control: shows the working bitmap, and carries the mouse.
class MapImage final : public QWidget {
    Q_OBJECT
public:
    explicit MapImage(QWidget* parent);
    void SetPicture(const QImage* picture) { picture_ = picture; }

signals:
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(Qt::MouseButton button, int x, int y);
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

public:
    // Painted over the picture without changing it (rubber bands).
    std::function<void(QPainter&)> Overlay;

private:
    const QImage* picture_ = nullptr;
};
