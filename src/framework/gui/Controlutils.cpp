/*
 * Reads the text of common Qt controls through one trimming and number-parsing path, and checks
 * typed fields, putting a refused field back in focus after a warning. Also hands files or web and
 * mail addresses to the desktop. RawText picks the text by trying each control class in turn, and
 * the Get and Take functions build on it or on the line edit directly. ShellOpen turns a path or
 * address into a URL and passes it to the opener set by SetDesktopOpener, or to QDesktopServices
 * when none is set; OpenOrTell turns its codes into error boxes. An event filter owned by the
 * application keeps unfocused combo and spin boxes from taking the mouse wheel.
 */
#include "framework/gui/Controlutils.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>
#include <QWheelEvent>

#include <utility>

#include "framework/app/Messageservice.h"
#include "framework/utils/Stringutils.h"

namespace Gui {
namespace {

// A function-local static, shared by ShellOpen and SetDesktopOpener; it starts empty, which means
// the desktop's own handler.
DesktopOpener& InstalledOpener()
{
    static DesktopOpener opener;
    return opener;
}

// Only these three schemes count as addresses, in any letter case; anything else, other URL
// schemes included, is treated as a file path.
bool IsAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

// Each branch returns on the first class that matches; a widget that is none of these gives an
// empty string.
QString RawText(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toPlainText();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

}  // namespace

std::string GetControlText(const QWidget* control)
{
    return Utils::TrimText(RawText(control).toStdString());
}

std::int32_t GetControlInt(const QWidget* control, std::int32_t defaultValue)
{
    // A control that RawText does not know yields empty text, and that empty text is what
    // StrToIntTrimmed then parses.
    return Utils::StrToIntTrimmed(RawText(control).toStdString(), defaultValue);
}

double GetControlFloat(const QWidget* control, double defaultValue)
{
    return Utils::StrToFloatDotTrimmed(RawText(control).toStdString(), defaultValue);
}

double GetControlFloatOrZero(const QWidget* control) { return GetControlFloat(control, 0.0); }

std::optional<double> TakeNumberField(QLineEdit* edit, const Utils::NumberField& field)
{
    // The edit must not be null, since it is dereferenced at once; a refused entry shows
    // entry.problem as the warning.
    const Utils::NumberEntry entry = Utils::ReadNumberEntry(edit->text().toStdString(), field);
    if (entry.value)
        return entry.value;
    App::ShowWarningMessage(entry.problem, App::MB_OK);
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

std::optional<std::string> TakeTextField(QLineEdit* edit, std::string_view name, std::size_t maxLength)
{
    const QString text = edit->text();
    // The length is counted in QString UTF-16 units, not in bytes of the returned string. For
    // example, ten "é" pass a limit of 10 but come back as 20 UTF-8 bytes.
    if (static_cast<std::size_t>(text.size()) <= maxLength)
        return text.toStdString();
    // With name "title", 12 characters and a limit of 10, this reads "The title holds 12
    // characters: it may hold at most 10." followed by "Shorten it."
    App::ShowWarningMessage("The " + std::string(name) + " holds " + std::to_string(text.size()) +
                                " characters: it may hold at most " + std::to_string(maxLength) +
                                ".\n\nShorten it.",
                            App::MB_OK);
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

bool TakeNumberFields(std::initializer_list<std::pair<QLineEdit*, const Utils::NumberField*>> fields)
{
    // Stops at the first refused field, so only one warning shows and the focus lands there. Later
    // fields are not checked, and the values read are not kept.
    for (const auto& [edit, field] : fields)
        if (!TakeNumberField(edit, *field))
            return false;
    return true;
}

bool IsChecked(const QAbstractButton* checkBox)
{
    return checkBox != nullptr && checkBox->isChecked();
}

int ShellOpen(const std::string& file, const std::string& /*parameters*/)
{
    const QString text = QString::fromStdString(file);
    QUrl url;
    // The address is parsed in strict mode; an address that does not parse answers 2, the same as
    // a missing file.
    if (IsAddress(text)) {
        url = QUrl(text, QUrl::StrictMode);
        if (!url.isValid())
            return 2;
    } else {
        const QFileInfo info(text);
        if (text.isEmpty() || !info.exists())
            return 2;
        // A relative path is resolved against the working folder before it becomes a file URL.
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    // Taken by value, so this call uses the opener installed at this moment.
    const DesktopOpener opener = InstalledOpener();
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    return opened ? 42 : 31;
}

int ShellOpen(const std::string& file) { return ShellOpen(file, std::string()); }

int OpenOrTell(const std::string& path, const std::string& what)
{
    const int result = ShellOpen(path);
    if (result == 2) {
        App::ShowErrorMessage("Unable to find " + what + ":\n\n" + path);
    } else if (result <= 32) {
        // A folder typed relative to the working folder is named in full, to be found by hand.
        const QString text = QString::fromStdString(path);
        const std::string shown = IsAddress(text) ? path : QFileInfo(text).absoluteFilePath().toStdString();
        App::ShowErrorMessage("Unable to open " + what + ":\n\n" + shown +
                              "\n\nNo program on this computer is set up to open it.");
    }
    return result;
}

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    // Answers the previous opener, so a test can restore it by passing it back.
    return std::exchange(InstalledOpener(), std::move(opener));
}

namespace {

bool IsWheelControl(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

// The control itself or its edit box holds the focus.
bool HoldsFocus(const QWidget& control)
{
    if (control.hasFocus())
        return true;
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf also covers the inner line edit of an editable combo box or spin box holding
    // the focus.
    return focus != nullptr && control.isAncestorOf(focus);
}

// Up the parents, as Qt passes on a wheel nobody took, until one takes it or the window
// has had it.
void PassWheelUp(QWidget& control, const QWheelEvent& wheel)
{
    // The position is relative to the widget that got the wheel; mapToParent at each step gives
    // every parent a position in its own coordinates.
    QPointF at = wheel.position();
    QWidget* holder = &control;
    // Stops at the window or at a widget that blocks mouse propagation. If nobody accepts the
    // wheel, it is dropped.
    while (!holder->isWindow() && !holder->testAttribute(Qt::WA_NoMousePropagation)) {
        at = holder->mapToParent(at);
        holder = holder->parentWidget();
        if (holder == nullptr)
            return;
        QWheelEvent passed(at, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                           wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(),
                           wheel.pointingDevice());
        passed.setTimestamp(wheel.timestamp());
        if (QCoreApplication::sendEvent(holder, &passed) && passed.isAccepted())
            return;
    }
}

class WheelFocusRule final : public QObject {
public:
    explicit WheelFocusRule(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Polish comes before the widget is shown, which is the point where its focus policy can
        // still be changed.
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        if (!IsWheelControl(watched))
            return false;
        auto* control = static_cast<QWidget*>(watched);
        if (type == QEvent::Polish) {
            // Qt gives the wheel's focus before any filter sees the wheel.
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (HoldsFocus(*control))
            return false;
        PassWheelUp(*control, *static_cast<QWheelEvent*>(event));
        // Returning true consumes the wheel, so the unfocused control never changes its value.
        return true;
    }
};

}  // namespace

void InstallWheelFocusRule(QCoreApplication& application)
{
    // The rule dies with its application; a later application gets one of its own.
    static QPointer<QObject> installed;
    // The QPointer turns null when the rule is deleted with its application. A second call for the
    // same application installs nothing.
    if (installed && installed->parent() == &application)
        return;
    auto* rule = new WheelFocusRule(&application);
    rule->setObjectName(QStringLiteral("WheelFocusRule"));
    application.installEventFilter(rule);
    installed = rule;
}

}  // namespace Gui
