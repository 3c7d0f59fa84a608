#pragma once
// List columns that fit what they show: a list whose default or stored widths cut off its
// headers or values is widened to them when it is filled.
#include <functional>

class QAbstractItemView;

namespace Gui {

// A column whose width the person chose (one stored with the project): left as it is.
using KeepsWidth = std::function<bool(int column)>;

// Sizes each column of a tree or table view to its header and to the rows in view.
void FitColumnsToContents(QAbstractItemView& view, const KeepsWidth& keeps = {});

// Fits the columns each time the view's model goes from no rows to some (and now, when it
// holds rows already). The fit waits for the event loop, so a list filled row by row is
// measured once, whole, and after any stored widths were applied.
void FitColumnsWhenFilled(QAbstractItemView& view, KeepsWidth keeps = {});

}  // namespace Gui
