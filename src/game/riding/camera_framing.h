#pragma once
// What the side-view camera shows of the ride, in screen pixels and metres of track: used to
// check the framing (the bike big enough to read, enough track ahead at speed) on real scenes.
#include "engine/core/math.h"

namespace sl {
class Object;
class Camera;
}  // namespace sl

namespace sl::game {

struct ScreenBox {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;  // pixels, origin top-left
  bool valid = false;                            // something of the object is in front of the camera
  float width() const { return valid ? maxX - minX : 0.0f; }
  float height() const { return valid ? maxY - minY : 0.0f; }
};

// The pixel box of every active mesh under `root` (its vertices, projected) as `camera` draws
// it into a picture of w x h pixels.
ScreenBox screenBoxOf(Object& root, const Camera& camera, int w, int h);

// How far (m, along x) the picture reaches past world x `fromX` at the depth of world z
// `planeZ`, for a picture of the given aspect (width / height). Negative: fromX is off the right edge.
float visibleAheadOf(const Camera& camera, float aspect, float fromX, float planeZ);

}  // namespace sl::game
