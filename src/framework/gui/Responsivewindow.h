#pragma once
// The window side of App::KeepResponsive: a long pass on the window thread lets the
// window repaint and answer whenever MaxEventGapMs has passed since it last did. Input
// guards belong to the pass's owner; this only runs the event loop once.
namespace Gui {

inline constexpr int MaxEventGapMs = 50;

// Installs the hook for the life of the program (main and the benchmarks call it).
void InstallResponsivenessHook();

}  // namespace Gui
