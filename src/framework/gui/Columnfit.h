#pragma once
// List columns that fit what they show: a list whose default or stored widths cut off its
// headers or values is sized to them when it is filled. Small windows wide enough for
// their captions.
#include <functional>
#include <initializer_list>

#include <Qt>

class QAbstractItemView;
class QWidget;

namespace Gui {

// A column whose width the person chose (one stored with the project): left as it is.
using KeepsWidth = std::function<bool(int column)>;

// Sizes each column of a tree or table view to its header and to the rows in view.
void FitColumnsToContents(QAbstractItemView& view, const KeepsWidth& keeps = {});

// Fits the columns each time the view's model goes from no rows to some (and now, when it
// holds rows already). The fit waits for the event loop, so a list filled row by row is
// measured once, whole, and after any stored widths were applied.
void FitColumnsWhenFilled(QAbstractItemView& view, KeepsWidth keeps = {});

// How a list aligns a column of numbers, values and header alike.
inline constexpr Qt::Alignment NumberAlignment = Qt::AlignRight | Qt::AlignVCenter;

// Columns of numbers as desktop lists show them: each header takes its values' alignment
// (NumberAlignment), and a last column of numbers does not stretch to the list's edge,
// where its values would stand far from their header and from the columns before. The
// rows give their values NumberAlignment themselves.
void AlignNumberColumns(QAbstractItemView& view, std::initializer_list<int> columns);

// The width a top-level window needs so that its title bar shows the whole caption beside
// the window manager's icon and buttons.
int CaptionFitWidth(const QWidget& window);

}  // namespace Gui
