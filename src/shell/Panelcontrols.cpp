#include "shell/Panelcontrols.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QPalette>
#include <stdexcept>
#include <string>

namespace PanelControls {

void SetButtonLook(QPushButton* button, const QString& caption, const QColor& colour, bool bold)
{
    button->setText(caption);
    const bool normal = colour == QColor(Qt::black) && !bold;
    // The style sheet first: clearing one puts back the palette it found, which would
    // undo a colour set before it. Styles that ignore the palette still show the colour.
    button->setStyleSheet(normal ? QString()
                                 : QStringLiteral("QPushButton { color: %1; font-weight: %2; }")
                                       .arg(colour.name(), bold ? QStringLiteral("bold") : QStringLiteral("normal")));
    if (normal) {
        button->setPalette(QPalette());
        button->setFont(QFont());
        return;
    }
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
    QFont font = button->font();
    font.setBold(bold);
    button->setFont(font);
}

ControlRows::ControlValue ValueOf(const QWidget* control)
{
    ControlRows::ControlValue value;
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        value.text = edit->text().toStdString();
    else if (auto* button = qobject_cast<const QAbstractButton*>(control))
        value.checked = button->isChecked();
    else if (auto* combo = qobject_cast<const QComboBox*>(control))
        value.index = combo->currentIndex();
    return value;
}

std::vector<QWidget*> BindRows(std::initializer_list<const QWidget*> roots,
                               std::span<const ControlRows::ControlRow> rows)
{
    std::vector<QWidget*> controls;
    controls.reserve(rows.size());
    for (const ControlRows::ControlRow& row : rows) {
        QWidget* control = nullptr;
        for (const QWidget* root : roots) {
            // The table names its controls by object name; they are bound once, here.
            control = root->findChild<QWidget*>(QLatin1String(row.control));
            if (control != nullptr)
                break;
        }
        if (control == nullptr)
            throw std::logic_error(std::string("No control for the settings row ") + row.control);
        controls.push_back(control);
    }
    return controls;
}

}  // namespace PanelControls
