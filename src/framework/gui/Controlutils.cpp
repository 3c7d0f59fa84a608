#include "framework/gui/Controlutils.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDesktopServices>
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

}  // namespace Gui
