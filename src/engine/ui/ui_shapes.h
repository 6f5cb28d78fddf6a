#pragma once
// Plain-colour shapes a component draws on a canvas in screen pixels (origin bottom-left): lines
// and polylines of a width, filled circles, squares and polygons, and bands from a polyline down
// to a floor (a side view's ground). Whoever owns the shapes rebuilds them when the picture
// changes; the UI paints them where the object stands in its canvas's painter's order, under the
// object's children (labels are Text children placed with place()).
#include <cstddef>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/draw_list.h"

namespace sl {

struct UiPoint {
  float x = 0, y = 0;
};

class UiShapes : public Component {
 public:
  void clear() { triangles_.clear(); }
  // A straight stroke of the given width (pixels) from a to b; nothing for a zero length.
  void line(UiPoint a, UiPoint b, float width, const Color& c);
  // Strokes each segment, with a dot at every inner joint so corners do not gape (round from a
  // width of 8 pixels, square below).
  void polyline(const std::vector<UiPoint>& pts, float width, const Color& c);
  // Filled, with enough sides that the edge looks round at its size.
  void circle(UiPoint centre, float radius, const Color& c);
  void square(UiPoint centre, float half, const Color& c);
  void rect(float x, float y, float w, float h, const Color& c);
  // A convex polygon, filled as a fan from its first point.
  void convex(const std::vector<UiPoint>& pts, const Color& c);
  // The area between the polyline and the floor line y = floorY, one quad a segment: the
  // polyline's x must not go back. Points outside [clipX0, clipX1] are cut at those edges.
  void band(const std::vector<UiPoint>& pts, float floorY, const Color& c, float clipX0 = -1e30f, float clipX1 = 1e30f);

  const std::vector<UiVertex>& triangles() const { return triangles_; }
  std::size_t triangleCount() const { return triangles_.size() / 3; }

 private:
  void tri(UiPoint a, UiPoint b, UiPoint c, const Color& col);
  std::vector<UiVertex> triangles_;
};

}  // namespace sl
