#pragma once
// A row of widgets that goes on in a new row where the width runs out, as a tool bar that
// keeps every part whole in a narrow window.
#include <QLayout>
#include <QList>

namespace Gui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rows inside rect (placing them unless testOnly); the height used.
    int DoLayout(const QRect& rect, bool testOnly) const;

    QList<QLayoutItem*> items_;
};

}  // namespace Gui
