/*
 * Drives the small plot windows without a user. Key and mouse events are built and delivered
 * synchronously with QApplication::sendEvent, so a test sees their effect as soon as the call
 * returns. ScopedModalRunner installs a runner through Gui::SetModalRunner so that a modal run
 * executes a body in code instead of waiting for input, and puts the previous runner back when it
 * goes out of scope. Screenshots are written under the directory TESSOR_SCREENSHOT_DIR.
 */
#pragma once
// Driving the small plot windows headless: keys, clicks, modal runs answered in code.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "framework/gui/Modalseam.h"

namespace PlotWindowTest {

// The event lives on the stack because sendEvent delivers it before returning, unlike a posted
// event.
inline void SendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {})
{
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

// A press and its release carry the same key, modifiers and text, so widgets that act on either
// one see a complete keystroke.
inline void PressAndRelease(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                            const QString& text = {})
{
    SendKey(target, QEvent::KeyPress, key, modifiers, text);
    SendKey(target, QEvent::KeyRelease, key, modifiers, text);
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The global position is worked out from the widget so handlers that read either the local or
    // the screen position agree.
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// Answers every modal run with the given body while it lives; the dialog is shown first.
class ScopedModalRunner {
public:
    explicit ScopedModalRunner(std::function<int(QDialog&)> body)
    {
        // The previous runner is kept for the destructor. The body is captured by value so the
        // installed runner does not depend on the constructor's argument.
        previous_ = Gui::SetModalRunner([body](QDialog& dialog) {
            dialog.show();
            const int result = body(dialog);
            // Hiding after the body leaves the dialog closed even if the body never clicked a
            // button, so later visibility checks see it closed.
            dialog.hide();
            return result;
        });
    }
    // Restoring in the destructor means nested runners unwind in reverse order of creation.
    ~ScopedModalRunner() { Gui::SetModalRunner(previous_); }

private:
    Gui::ModalRunner previous_;
};

inline void SaveScreenshot(QWidget& widget, const std::string& name)
{
    // The folder is created first because QPixmap::save does not create missing directories.
    std::filesystem::create_directories(TESSOR_SCREENSHOT_DIR);
    widget.grab().save(QString::fromStdString(std::string(TESSOR_SCREENSHOT_DIR) + "/" + name));
}

}  // namespace PlotWindowTest
