/*
 * Hands key presses and releases on the watched object to two callbacks, with the modifiers that
 * keys_ reports for each event.
 */
#include "shell/Keyhooks.h"

#include <QEvent>
#include <QKeyEvent>

namespace TransponderList {

// Parented to the watched object, so the filter is deleted along with it.
KeyHooks::KeyHooks(QObject* watched, Call pressed, Call released)
    : QObject(watched), pressed_(std::move(pressed)), released_(std::move(released))
{
    watched->installEventFilter(this);
}

bool KeyHooks::eventFilter(QObject* watched, QEvent* event)
{
    const Qt::KeyboardModifiers modifiers = keys_.Of(event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // An auto-repeated release is skipped, so the release callback runs once per physical
        // release.
        if (key->isAutoRepeat() && event->type() == QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        const Call& call = event->type() == QEvent::KeyPress ? pressed_ : released_;
        // An empty callback, or one answering false, lets the key go on to the widget.
        if (call && call(key->key(), modifiers))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace TransponderList
