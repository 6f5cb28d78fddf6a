/*
 * Turns strokes, discs, rectangles, polygons and ground bands into one flat list of coloured
 * triangles, three vertices each with zero texture coordinates. The public drawing calls end in
 * tri(), some by way of line() or rect(), and the list grows in call order until clear(), so later
 * shapes lie over earlier ones. Calls with nothing to show, such as a zero size or no alpha,
 * append nothing.
 */
#include "engine/ui/ui_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/registry.h"

namespace sl {

SL_REGISTER_COMPONENT(UiShapes) { (void)reg; }

void UiShapes::tri(UiPoint a, UiPoint b, UiPoint c, const Color& col) {
  triangles_.push_back({a.x, a.y, 0, 0, col});
  triangles_.push_back({b.x, b.y, 0, 0, col});
  triangles_.push_back({c.x, c.y, 0, 0, col});
}

void UiShapes::line(UiPoint a, UiPoint b, float width, const Color& c) {
  const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (!(len > 0) || !(width > 0) || c.a <= 0) return;
  // Half the width along the stroke's normal. From (0,0) to (10,0) at width 4 this is (0,2), so
  // the corners are (0,2), (0,-2), (10,-2) and (10,2).
  const float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
  const UiPoint p0{a.x + nx, a.y + ny}, p1{a.x - nx, a.y - ny}, p2{b.x - nx, b.y - ny}, p3{b.x + nx, b.y + ny};
  tri(p0, p1, p2, c);
  tri(p0, p2, p3, c);
}

void UiShapes::polyline(const std::vector<UiPoint>& pts, float width, const Color& c) {
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    line(pts[i], pts[i + 1], width, c);
    // Thin strokes close their corners with a square: a disc's many slivers cost more to fill.
    if (i > 0) width >= 8 ? circle(pts[i], width * 0.5f, c) : square(pts[i], width * 0.5f, c);
  }
}

void UiShapes::circle(UiPoint o, float r, const Color& c) {
  if (!(r > 0) || c.a <= 0) return;
  // About one side per 2 pixels of rim, never fewer than 8 nor more than 48.
  const int sides = std::clamp(static_cast<int>(2 * kPi * r / 2), 8, 48);
  UiPoint prev{o.x + r, o.y};
  for (int i = 1; i <= sides; ++i) {
    // The angle comes from the index, not a running sum, so rounding does not build up and the
    // last point meets the first. Radius 10 gives 31 sides, radius 2 is raised to 8.
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    const UiPoint p{o.x + r * std::cos(a), o.y + r * std::sin(a)};
    tri(o, prev, p, c);
    prev = p;
  }
}

void UiShapes::square(UiPoint o, float h, const Color& c) { rect(o.x - h, o.y - h, 2 * h, 2 * h, c); }

void UiShapes::rect(float x, float y, float w, float h, const Color& c) {
  if (!(w > 0) || !(h > 0) || c.a <= 0) return;
  tri({x, y}, {x + w, y}, {x + w, y + h}, c);
  tri({x, y}, {x + w, y + h}, {x, y + h}, c);
}

void UiShapes::convex(const std::vector<UiPoint>& pts, const Color& c) {
  if (pts.size() < 3 || c.a <= 0) return;
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) tri(pts[0], pts[i], pts[i + 1], c);
}

void UiShapes::band(const std::vector<UiPoint>& pts, float floorY, const Color& c, float clipX0, float clipX1) {
  if (c.a <= 0) return;
  auto at = [](UiPoint a, UiPoint b, float x) {
    const float t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0;
    return UiPoint{x, a.y + (b.y - a.y) * t};
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    UiPoint a = pts[i], b = pts[i + 1];
    if (b.x < clipX0 || a.x > clipX1 || !(b.x > a.x)) continue;
    // Both cuts interpolate on the original segment. From (0,10) to (10,20) with clipX0 at 5, the
    // left end becomes (5,15) and the slope is kept.
    if (a.x < clipX0) a = at(pts[i], pts[i + 1], clipX0);
    if (b.x > clipX1) b = at(pts[i], pts[i + 1], clipX1);
    tri({a.x, floorY}, {b.x, floorY}, b, c);
    tri({a.x, floorY}, b, a, c);
  }
}

}  // namespace sl
