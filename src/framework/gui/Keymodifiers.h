#pragma once
// The modifiers held when a key went down, for shortcuts that act when the key goes up.
#include <QEvent>
#include <Qt>

#include <map>

namespace Gui {

// Handed every event of the widget whose keys it follows, it notes the modifiers of each
// key's press and gives them back at the key's release: Ctrl let go with or before the
// letter still makes Ctrl+letter. The window reads them in place of the release's own,
// which hold only what is still down.
class KeyPressModifiers {
public:
    // For a release, the modifiers held when its key went down (the release's own when its
    // press was not seen here); for a press, its own; NoModifier for any other event.
    Qt::KeyboardModifiers Of(const QEvent* event);

private:
    std::map<int, Qt::KeyboardModifiers> heldAtPress_;
};

}  // namespace Gui
