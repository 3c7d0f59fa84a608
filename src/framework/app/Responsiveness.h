#pragma once
// Long passes of the core that run on the window thread (an import) call KeepResponsive
// now and then. The window layer installs a hook that lets the window repaint and answer
// when enough time has passed since it last did; without a hook the call does nothing.
// Calls from other threads are the hook's to ignore.
#include <functional>

namespace App {

using ResponsivenessHook = std::function<void()>;

// Installs a hook (an empty one removes it); answers nothing.
void SetResponsivenessHook(ResponsivenessHook hook);
void KeepResponsive();
// Runs a call that may block for long (a file sync). With a hook installed it runs on a
// helper thread while the calling thread keeps calling the hook until it is done.
void RunResponsively(const std::function<void()>& blocking);

}  // namespace App
