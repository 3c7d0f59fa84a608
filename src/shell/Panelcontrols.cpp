/*
 * Ties Qt widgets to the settings table's rows and gives buttons a coloured, bold look that
 * follows their enabled state. BindRows finds each row's control by object name once. The other
 * row functions then pair rows with the returned controls by index, up to the shorter of the two.
 * SetButtonLook installs a private event filter so that the bold weight is worked out again
 * whenever the enabled state changes.
 */
#include "shell/Panelcontrols.h"

#include "framework/gui/Controlutils.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <stdexcept>
#include <string>

namespace PanelControls {

namespace {

// Dynamic property recording that bold was asked for, read again each time the enabled state
// changes.
const char* const BoldLook = "tessorBoldLook";

// Bold only while the button can be pressed: a disabled one looks as every disabled button.
void ApplyWeight(QPushButton& button)
{
    QFont font = button.font();
    font.setBold(button.property(BoldLook).toBool() && button.isEnabled());
    button.setFont(font);
}

// Follows the button's enabled state, whether the button or what holds it changed.
class WeightFollowsEnabled final : public QObject {
public:
    using QObject::QObject;
    // Only buttons that asked for bold are re-weighted. Returning false lets the event carry on to
    // the button as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            if (auto* button = qobject_cast<QPushButton*>(watched); button && button->property(BoldLook).toBool())
                ApplyWeight(*button);
        return false;
    }
};

}  // namespace

void SetButtonLook(QPushButton* button, const QString& caption, const QColor& colour, bool bold)
{
    button->setText(caption);
    // Black and not bold counts as normal: the style sheet is cleared and the palette and font go
    // back to what the button inherits.
    const bool normal = colour == QColor(Qt::black) && !bold;
    button->setProperty(BoldLook, bold);
    // The style sheet first: clearing one puts back the palette it found, which would
    // undo a colour set before it. Styles that ignore the palette still show the colour.
    // Both hold while the button is enabled only: disabled, it is drawn grey as usual.
    button->setStyleSheet(normal ? QString() : QStringLiteral("QPushButton:enabled { color: %1; }").arg(colour.name()));
    if (normal) {
        button->setPalette(QPalette());
        button->setFont(QFont());
        return;
    }
    QPalette palette = button->palette();
    // The Disabled group is set back to the application's default ButtonText, so a disabled
    // coloured button reads as every other disabled button.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QPalette().color(QPalette::Disabled, QPalette::ButtonText));
    button->setPalette(palette);
    // Repeated calls on the same button find the existing direct-child filter, so the button never
    // gets a second one.
    if (button->findChild<WeightFollowsEnabled*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        button->installEventFilter(new WeightFollowsEnabled(button));
    // The filter only reacts to later changes, so the weight is applied here for the current
    // state.
    ApplyWeight(*button);
}

// Only the field that matches the control's kind is filled. A control of none of these kinds gives
// a default value.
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

void ShowEmptyNumberRows(std::span<const ControlRows::ControlRow> rows, const std::vector<QWidget*>& controls,
                         tessor_parms_struct& parms)
{
    for (std::size_t i = 0; i < rows.size() && i < controls.size(); ++i) {
        auto* edit = qobject_cast<QLineEdit*>(controls[i]);
        if (edit == nullptr || ControlRows::NumberFieldOf(rows[i]) == nullptr || !edit->text().isEmpty())
            continue;
        // Signals are blocked so that filling in the default does not reach text-change handlers
        // as an edit.
        const QSignalBlocker quiet(edit);
        edit->setText(QString::fromStdString(ControlRows::ShownValue(rows[i], parms).text));
    }
}

void ShowPageOf(QWidget* control)
{
    // Walks up to the top-level widget, so every stacked ancestor shows the page on the control's
    // path, nested tabs included.
    for (QWidget* child = control; child != nullptr && child->parentWidget() != nullptr; child = child->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget()))
            stack->setCurrentWidget(child);
}

bool TakeNumberRows(std::span<const ControlRows::ControlRow> rows, const std::vector<QWidget*>& controls,
                    const std::function<void(QWidget*)>& reveal)
{
    for (std::size_t i = 0; i < rows.size() && i < controls.size(); ++i) {
        auto* edit = qobject_cast<QLineEdit*>(controls[i]);
        const Utils::NumberField* field = ControlRows::NumberFieldOf(rows[i]);
        if (edit == nullptr || field == nullptr || !edit->isEnabled() || edit->isHidden())
            continue;
        // reveal runs before the field is refused, so the control is visible when its message
        // appears.
        if (!Utils::ReadNumberEntry(edit->text().toStdString(), *field).value && reveal)
            reveal(edit);
        // Stops at the first refused row, so rows after it are not checked.
        if (!Gui::TakeNumberField(edit, *field))
            return false;
    }
    return true;
}

std::vector<QWidget*> BindRows(std::initializer_list<const QWidget*> roots,
                               std::span<const ControlRows::ControlRow> rows)
{
    std::vector<QWidget*> controls;
    controls.reserve(rows.size());
    for (const ControlRows::ControlRow& row : rows) {
        QWidget* control = nullptr;
        // Roots are searched in the order given, and the first control found wins.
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
