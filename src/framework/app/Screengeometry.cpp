#include "framework/app/Screengeometry.h"

#include <atomic>

namespace {

std::atomic<ScreenGeometryProvider> screenProvider{nullptr};

}  // namespace

void SetScreenGeometryProvider(ScreenGeometryProvider provider) { screenProvider = provider; }

screen_geometry_struct CurrentScreenGeometry()
{
    ScreenGeometryProvider provider = screenProvider.load();
    return provider ? provider() : screen_geometry_struct{};
}
