#pragma once
// A widget's key presses and releases handed to callbacks, as the transponder list takes them.
#include <QObject>

#include <functional>

#include "framework/gui/Keymodifiers.h"

namespace TransponderList {

// Hands a widget's key presses and releases to callbacks; a press the callback answers
// true for is taken, everything else goes on to the widget. A release is handed the
// modifiers held when its key went down: Ctrl let go with or before the letter still
// makes Ctrl+letter.
class KeyHooks : public QObject {
    Q_OBJECT
public:
    using Call = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    KeyHooks(QObject* watched, Call pressed, Call released);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Call pressed_;
    Call released_;
    Gui::KeyPressModifiers keys_;
};

}  // namespace TransponderList
