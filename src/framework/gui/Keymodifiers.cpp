#include "framework/gui/Keymodifiers.h"

#include <QKeyEvent>

namespace Gui {

Qt::KeyboardModifiers KeyPressModifiers::Of(const QEvent* event)
{
    // A key let go elsewhere says nothing about what a later release here was pressed with.
    if (event->type() == QEvent::FocusOut)
        heldAtPress_.clear();
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return Qt::NoModifier;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress) {
        // A key held down repeats its press with what is held by then: the first press counts.
        if (!key->isAutoRepeat() || heldAtPress_.find(key->key()) == heldAtPress_.end())
            heldAtPress_[key->key()] = key->modifiers();
        return key->modifiers();
    }
    const auto pressed = heldAtPress_.find(key->key());
    if (pressed == heldAtPress_.end())
        return key->modifiers();
    const Qt::KeyboardModifiers held = pressed->second;
    if (!key->isAutoRepeat())
        heldAtPress_.erase(pressed);
    return held;
}

}  // namespace Gui
