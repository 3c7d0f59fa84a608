#pragma once
// The colour square of a row of the overlay key.
#include <QWidget>
#include <cstdint>

// A filled square with a thin black border.
class LegendSwatch : public QWidget {
    Q_OBJECT
public:
    explicit LegendSwatch(QWidget* parent);
    void SetColour(std::uint32_t colour);
    std::uint32_t Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t colour_ = 0xFFFFFF;
};
