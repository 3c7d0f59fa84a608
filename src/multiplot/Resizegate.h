#pragma once
// When a resize of the multiplot window must rebuild its page, on plain values.
#include <cstdint>

namespace MultiplotLayout {

// Window states as stored: 0 normal, 1 minimised, 2 maximised.
enum class ResizeAction {
    FinishBuilding,  // the first resize after showing: the page is already built
    None,            // minimised, or restored to the state it had: nothing to lay out
    Rebuild,         // lay the page out again at the new size
};

// Per window: what a resize asks for, given the window state after it.
class ResizeGate {
public:
    ResizeAction Resize(bool building, std::int32_t windowState);

private:
    std::int32_t rememberedState_ = 0;
    bool minimised_ = false;
};

}  // namespace MultiplotLayout
