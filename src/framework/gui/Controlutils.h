#pragma once
// Reading a control's text the way every dialog and panel reads its edit boxes, and
// opening a document with the desktop's handler.
#include <QLatin1String>
#include <QObject>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/utils/Numberentry.h"

class QAbstractButton;
class QCoreApplication;
class QLineEdit;
class QUrl;
class QWidget;

namespace Gui {

// The text of an edit box, combo box, spin box, plain or rich text box, or label,
// trimmed; empty for anything else.
std::string GetControlText(const QWidget* control);
std::int32_t GetControlInt(const QWidget* control, std::int32_t defaultValue);
double GetControlFloat(const QWidget* control, double defaultValue);
double GetControlFloatOrZero(const QWidget* control);
bool IsChecked(const QAbstractButton* checkBox);

// The windows and frames of a class that owner holds, in creation order, each found by its
// class and never by a name; with nested, those its children hold as well.
template <class T>
std::vector<T*> OwnedOfClass(const QObject& owner, bool nested = true)
{
    std::vector<T*> found;
    for (QObject* child : owner.children()) {
        if (auto* wanted = qobject_cast<T*>(child))
            found.push_back(wanted);
        if (nested) {
            std::vector<T*> below = OwnedOfClass<T>(*child, true);
            found.insert(found.end(), below.begin(), below.end());
        }
    }
    return found;
}
// The number a numeric field holds, by the one rule for typed numbers. When it holds
// none in the field's range: nothing, after a warning that names the field and the text;
// the field keeps the text and takes the focus with it selected, so it can be mended.
std::optional<double> TakeNumberField(QLineEdit* edit, const Utils::NumberField& field);
// The same, told as it is: the first refused field of several, in order, says so; true
// when every one holds a number.
bool TakeNumberFields(std::initializer_list<std::pair<QLineEdit*, const Utils::NumberField*>> fields);

// A text field's text when it holds at most maxLength characters; otherwise a warning that
// names the field and says how long it may be, the text kept, focused and selected.
std::optional<std::string> TakeTextField(QLineEdit* edit, std::string_view name, std::size_t maxLength);

// Opens a local file (or an http/https or mailto address) with the desktop's handler, never through
// a shell. Parameters have no meaning for the desktop handler and are ignored. Answers a
// value above 32 on success, 2 when the file does not exist, 31 when nothing opened it.
int ShellOpen(const std::string& file, const std::string& parameters);
int ShellOpen(const std::string& file);

// Opens what the person asked for ("file" or "folder", as the box names it); one that is
// missing, or that no program on this computer opens, is told in an error box naming its
// path (a desktop without a PDF reader or file manager otherwise shows nothing at all).
// Answers as ShellOpen.
int OpenOrTell(const std::string& path, const std::string& what);

// Hands a file or address to the desktop and answers whether something took it. Installed
// in place of the desktop's own handler (tests); an empty one restores that. Answers the
// one installed before.
using DesktopOpener = std::function<bool(const QUrl&)>;
DesktopOpener SetDesktopOpener(DesktopOpener opener);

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
