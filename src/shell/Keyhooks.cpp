#include "shell/Keyhooks.h"

#include <QEvent>
#include <QKeyEvent>

namespace TransponderList {

KeyHooks::KeyHooks(QObject* watched, Call pressed, Call released)
    : QObject(watched), pressed_(std::move(pressed)), released_(std::move(released))
{
    watched->installEventFilter(this);
}

bool KeyHooks::eventFilter(QObject* watched, QEvent* event)
{
    // A key let go elsewhere says nothing about what a later release here was pressed with.
    if (event->type() == QEvent::FocusOut)
        heldAtPress_.clear();
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() && event->type() == QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        Qt::KeyboardModifiers modifiers = key->modifiers();
        if (event->type() == QEvent::KeyPress) {
            heldAtPress_[key->key()] = modifiers;
        } else if (const auto pressed = heldAtPress_.find(key->key()); pressed != heldAtPress_.end()) {
            modifiers = pressed->second;
            heldAtPress_.erase(pressed);
        }
        const Call& call = event->type() == QEvent::KeyPress ? pressed_ : released_;
        if (call && call(key->key(), modifiers))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace TransponderList
