#pragma once
// Long passes of the core that run on the window thread (an import) call KeepResponsive
// now and then. The window layer installs a hook that lets the window repaint and answer
// when enough time has passed since it last did; without a hook the call does nothing.
// Only the thread that installed the hook (the window thread) is kept answering: other
// threads' calls do their work where they are.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace App {

using ResponsivenessHook = std::function<void()>;

// Installs a hook (an empty one removes it); answers nothing.
void SetResponsivenessHook(ResponsivenessHook hook);
void KeepResponsive();
// Runs a call that may block for long (a file sync). With a hook installed it runs on a
// helper thread while the calling thread keeps calling the hook until it is done.
void RunResponsively(const std::function<void()>& blocking);
// pread with the window kept answering while the system fetches from the disk: what the
// system holds in memory is read at once, a read that must wait for the disk runs as
// RunResponsively does. Answers and sets errno as pread does (a short read included).
std::int64_t ReadAtResponsively(int fd, void* data, std::size_t bytes, std::int64_t offset);

}  // namespace App
