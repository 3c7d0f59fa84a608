#pragma once
// The hint window of the plots' and the map's read-outs.
#include <QWidget>
#include <string>
#include <vector>

namespace Gui {

// A white frameless tool-tip window that draws its lines from the top-left.
class HintWindow final : public QWidget {
    Q_OBJECT
public:
    explicit HintWindow(QWidget* owner);
    void SetLines(const std::vector<std::string>& lines);
    const std::vector<std::string>& Lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::string> lines_;
};

}  // namespace Gui
