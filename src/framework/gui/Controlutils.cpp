#include "framework/gui/Controlutils.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

#include "framework/utils/Stringutils.h"

namespace Gui {
namespace {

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
    return Utils::StrToIntTrimmed(RawText(control).toStdString(), defaultValue);
}

double GetControlFloat(const QWidget* control, double defaultValue)
{
    return Utils::StrToFloatDotTrimmed(RawText(control).toStdString(), defaultValue);
}

double GetControlFloatOrZero(const QWidget* control) { return GetControlFloat(control, 0.0); }

bool IsChecked(const QAbstractButton* checkBox)
{
    return checkBox != nullptr && checkBox->isChecked();
}

int ShellOpen(const std::string& file, const std::string& /*parameters*/)
{
    const QString text = QString::fromStdString(file);
    QUrl url;
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        url = QUrl(text, QUrl::StrictMode);
        if (!url.isValid())
            return 2;
    } else {
        const QFileInfo info(text);
        if (text.isEmpty() || !info.exists())
            return 2;
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    return QDesktopServices::openUrl(url) ? 42 : 31;
}

int ShellOpen(const std::string& file) { return ShellOpen(file, std::string()); }

namespace {

QAbstractScrollArea* ScrollAreaAround(const QWidget* control)
{
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent))
            return area;
    return nullptr;
}

// One filter for every guarded control: a wheel over an unfocused control scrolls the area.
class WheelGuard final : public QObject {
public:
    explicit WheelGuard(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->hasFocus())
            return false;
        if (QAbstractScrollArea* area = ScrollAreaAround(control))
            QCoreApplication::sendEvent(area->viewport(), event);
        return true;
    }
};

}  // namespace

void GuardWheelInScrollAreas(QWidget* root)
{
    if (!root)
        return;
    static const QString name = QStringLiteral("WheelGuard");
    QObject* guard = root->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    if (!guard) {
        guard = new WheelGuard(root);
        guard->setObjectName(name);
    }
    QList<QWidget*> controls;
    for (QComboBox* box : root->findChildren<QComboBox*>())
        controls.append(box);
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>())
        controls.append(box);
    for (QWidget* control : controls) {
        // Controls outside any scroll area keep the wheel.
        if (!ScrollAreaAround(control))
            continue;
        control->removeEventFilter(guard);
        control->installEventFilter(guard);
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    }
}

}  // namespace Gui
