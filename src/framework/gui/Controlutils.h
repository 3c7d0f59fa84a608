#pragma once
// Reading a control's text the way every dialog and panel reads its edit boxes, and
// opening a document with the desktop's handler.
#include <QLatin1String>
#include <cstdint>
#include <string>

class QAbstractButton;
class QCoreApplication;
class QWidget;

namespace Gui {

// The text of an edit box, combo box, spin box, plain or rich text box, or label,
// trimmed; empty for anything else.
std::string GetControlText(const QWidget* control);
std::int32_t GetControlInt(const QWidget* control, std::int32_t defaultValue);
double GetControlFloat(const QWidget* control, double defaultValue);
double GetControlFloatOrZero(const QWidget* control);
bool IsChecked(const QAbstractButton* checkBox);

// Opens a local file (or an http/https or mailto address) with the desktop's handler, never through
// a shell. Parameters have no meaning for the desktop handler and are ignored. Answers a
// value above 32 on success, 2 when the file does not exist, 31 when nothing opened it.
int ShellOpen(const std::string& file, const std::string& parameters);
int ShellOpen(const std::string& file);

// The program's one rule for the mouse wheel: a combo box or spin box takes it only while
// it has the focus, and takes the focus by click or tab, never by the wheel. Otherwise the
// wheel goes to what holds the control (a scroll area, the page, the window), so scrolling
// never changes a setting nobody clicked. The application object installs it once, so
// every window and dialog has it.
void InstallWheelFocusRule(QCoreApplication& application);

// A control under the name that tests, hooks and stored settings find it by.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace Gui
