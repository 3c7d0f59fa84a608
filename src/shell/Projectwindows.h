#pragma once
// The windows that work on the open project's receivers: the movement windows with their
// plots, the observation lists, the time series and the pick plot (the map is the plot
// panel's own). They belong to that project: before it goes (another opened or made, the
// program closed) the edits they hold are asked about, and then they close, so that none
// of them acts on the receivers of another project that happen to sit at the same place.
#include <functional>

class QWidget;

namespace ProjectWindows {

// The owner's windows holding edits not written ask about them in turn with Yes, No and
// Cancel: an observation list (naming its receivers), a movement window with ticked rows
// (apply their indexes?), a receiver's report edited in a plot, and with textWindows (the
// program closing) a text window that saves on close. Each answer acts at once: No gives
// that window's edits up, Yes writes them. then runs once no window holds edits: at once,
// or after the writes answered Yes have been stored. Never after a Cancel or a failed
// write: the windows still asking stay as they were.
void AskToLeave(QWidget& owner, bool textWindows, std::function<void()> then);

// Closes every window of the owner that works on the project's receivers, giving up edits
// still held; a window that would not close goes all the same. With editorsOnly (the
// project saved under another name, its data kept) only the windows that write into the
// project go, the observation lists and the movement windows with their plots; the views
// stay and follow the new name.
void Close(QWidget& owner, bool editorsOnly = false);

}  // namespace ProjectWindows
