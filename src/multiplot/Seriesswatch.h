#pragma once
// The square colour frame drawn behind a series check box of the multiplot window.
#include <QWidget>
#include <cstdint>

class SeriesSwatch : public QWidget {
    Q_OBJECT
public:
    explicit SeriesSwatch(QWidget* parent);
    void SetColour(std::uint32_t colour);
    std::uint32_t Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t colour_ = 0;
};
