#pragma once
// How the main window and its panels make their controls: each by its object name, which
// tests, stored settings and the control table find it by.
#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <initializer_list>
#include <functional>
#include <span>
#include <vector>

#include "framework/gui/Controlutils.h"
#include "shell/Settingscontrols.h"

namespace PanelControls {

template <typename T>
T* Named(QWidget* parent, const char* name)
{
    return Gui::Named(new T(parent), name);
}

inline QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    return Gui::Named(new QPushButton(caption, parent), name);
}

inline QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption)
{
    return Gui::Named(new QCheckBox(caption, parent), name);
}

// maxLength and width 0: no limit.
inline QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 0, int width = 0)
{
    auto* edit = Named<QLineEdit>(parent, name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (width > 0)
        edit->setMaximumWidth(width);
    return edit;
}

// The background of the controls that belong to movement detection.
inline const QColor RmdYellow(255, 255, 185);

inline void Paint(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A widget takes its parent's background role unless it has its own: on a tool bar that
    // is the buttons' colour, and the panel would be drawn grey.
    widget->setBackgroundRole(QPalette::Window);
}

// The page or position a shared handler acts on, kept on the control that calls it;
// -1 for a control without one.
inline int TagOf(const QObject* control)
{
    return control != nullptr && control->property("Tag").isValid() ? control->property("Tag").toInt() : -1;
}

inline void SetTag(QObject* control, int tag)
{
    control->setProperty("Tag", tag);
}

// The caption in the colour and weight given; black and regular is the button's normal
// look, the palette and font it inherits.
void SetButtonLook(QPushButton* button, const QString& caption, const QColor& colour, bool bold);

// What a control of a table's row holds, as the row reads it.
ControlRows::ControlValue ValueOf(const QWidget* control);

// True when every number row's control holds a number in its range; otherwise the
// first that does not is refused (Gui::TakeNumberField) and false. A hidden or disabled
// control is not used by the command and is not asked about. reveal, when given, makes a
// refused control visible (opens its panel or page) before it is told.
bool TakeNumberRows(std::span<const ControlRows::ControlRow> rows, const std::vector<QWidget*>& controls,
                    const std::function<void(QWidget*)>& reveal = {});

// Numeric edits of the rows that hold no text show the set's value, so the form never
// holds an empty number that every command would refuse.
void ShowEmptyNumberRows(std::span<const ControlRows::ControlRow> rows, const std::vector<QWidget*>& controls,
                         tessor_parms_struct& parms);

// Brings the page (tab) holding the control to the front, page within page.
void ShowPageOf(QWidget* control);

// The controls of a table's rows, found once under the roots the panel built them in,
// in row order. A row without its control is a programming error: it throws.
std::vector<QWidget*> BindRows(std::initializer_list<const QWidget*> roots,
                               std::span<const ControlRows::ControlRow> rows);

}  // namespace PanelControls
