#include "framework/app/Responsiveness.h"

#include <utility>

namespace App {

namespace {
ResponsivenessHook& Hook()
{
    static ResponsivenessHook hook;
    return hook;
}
}  // namespace

void SetResponsivenessHook(ResponsivenessHook hook) { Hook() = std::move(hook); }

void KeepResponsive()
{
    if (const ResponsivenessHook& hook = Hook())
        hook();
}

}  // namespace App
