#include "multiplot/Resizegate.h"

namespace MultiplotLayout {

ResizeAction ResizeGate::Resize(bool building, std::int32_t windowState)
{
    if (building) {
        rememberedState_ = windowState;
        return ResizeAction::FinishBuilding;
    }
    if (windowState == 1) {
        minimised_ = true;
        return ResizeAction::None;
    }
    if (minimised_ && windowState == rememberedState_) {
        // Restored as it was: nothing to lay out, and later resizes count again.
        minimised_ = false;
        return ResizeAction::None;
    }
    rememberedState_ = windowState;
    minimised_ = false;
    return ResizeAction::Rebuild;
}

}  // namespace MultiplotLayout
