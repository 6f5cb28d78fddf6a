#include "engine/app/app.h"

namespace sl {

// Replaced by the window layer.
std::unique_ptr<FrameDriver> makeWindowDriver(Engine&, const AppOptions&) { return nullptr; }

}  // namespace sl
