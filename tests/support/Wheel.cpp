/*
 * Tours a window's combo and spin boxes: brings each control's tab or stack page forward and
 * clears any focus it holds. It then turns the wheel over the control through Qt's notify as a
 * spontaneous event. Each control whose value changed, or that took the focus, is reported under a
 * readable name.
 */
#include "support/Wheel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace TestSupport {
namespace {

QString ValueOf(const QWidget& control)
{
    if (auto* combo = qobject_cast<const QComboBox*>(&control))
        return QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(&control))
        return spin->text();
    return {};
}

bool HoldsFocus(const QWidget& control)
{
    const QWidget* focus = QApplication::focusWidget();
    // The focus counts as held on the control itself or on any child of it, such as an editable
    // combo box's line edit.
    return control.hasFocus() || (focus != nullptr && control.isAncestorOf(focus));
}

// The pages that hold the control brought to the front, as a person opens them.
void BringToFront(QWidget& control)
{
    for (QWidget* w = &control; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (stack == nullptr)
            continue;
        // A tab widget's pages sit in an inner stacked widget, so the tab widget is switched
        // instead, keeping its tab bar in step.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
}

std::string NameOf(const QWidget& control)
{
    QString name = control.objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(control.metaObject()->className());
    // Only the direct parent's name is prefixed, e.g. spinBox under page becomes page/spinBox; an
    // unnamed control uses its class name.
    if (const QWidget* parent = control.parentWidget(); parent != nullptr && !parent->objectName().isEmpty())
        name = parent->objectName() + QLatin1Char('/') + name;
    return name.toStdString();
}

}  // namespace

void TurnWheel(QWidget& over, int notches)
{
    const QPoint middle(over.width() / 2, over.height() / 2);
    QWidget* target = over.childAt(middle);
    if (target == nullptr)
        target = &over;
    const QPointF at = target->mapFrom(&over, middle);
    // Each notch is 120 units of vertical angle delta, Qt's standard step; negative notches give a
    // negative delta.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Straight to the application: sending would mark the event as the program's own.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(target, &event);
}

std::vector<std::string> UnfocusedWheelChanges(QWidget& window)
{
    QList<QWidget*> controls;
    for (QComboBox* box : window.findChildren<QComboBox*>())
        controls.append(box);
    for (QAbstractSpinBox* box : window.findChildren<QAbstractSpinBox*>())
        controls.append(box);
    std::vector<std::string> changes;
    for (QWidget* control : controls) {
        // A dialog the window owns is toured as a window of its own.
        if (control->window() != &window)
            continue;
        BringToFront(*control);
        QApplication::processEvents();
        if (HoldsFocus(*control))
            QApplication::focusWidget()->clearFocus();
        const QString before = ValueOf(*control);
        // Down and back up, then up and back down, so a control at either end of its range still
        // moves at least once; the tour of a control stops at its first change.
        for (const int notches : {-1, 1, 1, -1}) {
            TurnWheel(*control, notches);
            if (HoldsFocus(*control)) {
                changes.push_back(NameOf(*control) + " took the focus from the wheel");
                break;
            }
            const QString after = ValueOf(*control);
            if (after != before) {
                changes.push_back(NameOf(*control) + ": " + before.toStdString() + " became " + after.toStdString());
                break;
            }
        }
    }
    return changes;
}

}  // namespace TestSupport
