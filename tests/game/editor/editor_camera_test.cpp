// The editor's view: zooming about the pointer, panning at one screen pace at any zoom, drags
// that carry the ground with the pointer, the zoom limits, framing a level and picking.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/editor/editor_camera.h"
#include "game/levels/level_profile.h"

namespace sl::game::editor {
namespace {

constexpr int kW = 1280, kH = 720;

void expectNear(const levels::Point2& a, const levels::Point2& b, double tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
}

// The pointer is well off the centre at 640, 360, so a zoom about the centre would shift the
// ground under it. A positive wheel zooms in: the metres per pixel are multiplied by the step to
// the power of minus the wheel. The camera carries over, so the turns add up.
TEST(EditorCamera, WheelZoomKeepsTheGroundUnderThePointer) {
  EditorCamera c(kW, kH);
  c.lookAt(100, 3);
  for (const double wheel : {3.0, -2.0, 0.5}) {
    const double px = 1000, py = 200;
    const levels::Point2 under = c.toWorld(px, py);
    const double before = c.metresPerPixel();
    c.update({.wheel = wheel, .pointerX = px, .pointerY = py});
    EXPECT_NEAR(c.metresPerPixel(), before * std::pow(EditorCamera::kWheelStep, -wheel), 1e-12);
    expectNear(c.toWorld(px, py), under, 1e-9, "the same ground under the pointer");
  }
}

// The limits are hit exactly, hence the plain equality. A NaN wheel leaves the zoom unchanged, and
// an enormous pan ends finite and within the track.
TEST(EditorCamera, ZoomStopsAtItsLimitsAndIgnoresNonsense) {
  EditorCamera c(kW, kH);
  c.update({.wheel = 100});
  EXPECT_EQ(c.metresPerPixel(), EditorCamera::kNearest);
  c.update({.wheel = -100});
  EXPECT_EQ(c.metresPerPixel(), EditorCamera::kFarthest);
  c.update({.wheel = std::numeric_limits<double>::quiet_NaN()});
  EXPECT_EQ(c.metresPerPixel(), EditorCamera::kFarthest);
  c.update({.seconds = 1, .panX = 1e300});
  EXPECT_TRUE(std::isfinite(c.centerX()));
  EXPECT_LE(c.centerX(), levels::kMaxTrackX);
}

TEST(EditorCamera, KeysAndStickPanOneScreenPaceAtAnyZoomAndZoomSmoothly) {
  // Sixty frames make one second. Both axes are measured in screen widths, kW * mpp metres, so
  // half the push on y covers half the distance of x at each zoom.
  for (const double mpp : {0.02, 0.1, 1.0}) {
    EditorCamera c(kW, kH);
    c.setMetresPerPixel(mpp);
    c.lookAt(0, 0);
    for (int f = 0; f < 60; ++f) c.update({.seconds = 1.0 / 60, .panX = 1, .panY = -0.5});
    EXPECT_NEAR(c.centerX() / (kW * mpp), EditorCamera::kPanScreensPerSecond, 1e-9) << mpp;
    EXPECT_NEAR(c.centerY() / (kW * mpp), -EditorCamera::kPanScreensPerSecond / 2, 1e-9) << mpp;
  }
  EditorCamera c(kW, kH);
  c.setMetresPerPixel(0.4);
  c.update({.seconds = 0.5, .zoom = 1});
  EXPECT_NEAR(c.metresPerPixel(), 0.2, 1e-12) << "held zoom halves the view each half second";
}

TEST(EditorCamera, ADragCarriesTheGroundWithThePointer) {
  EditorCamera c(kW, kH);
  c.lookAt(250, 1);
  const levels::Point2 grabbed = c.toWorld(300, 400);
  c.update({.dragX = 120, .dragY = -35});
  // The grabbed spot has moved with the pointer: 300 + 120 = 420 and 400 - 35 = 365.
  expectNear(c.toWorld(420, 365), grabbed, 1e-9, "under the pointer after the drag");
  expectNear(c.toScreen(grabbed.x, grabbed.y), {420, 365}, 1e-9, "and back");
}

TEST(EditorCamera, FramingShowsTheWholeLevel) {
  Draft d = emptyDraft(0);
  d.profile = {{-40, 0, false}, {0, 0, false}, {900, 30, false}, {2000, -20, false}};
  EditorCamera c(kW, kH);
  c.frame(d);
  // The segments are straight, so if their ends are on the screen the ground between them is too.
  // Here the width decides: 2040 m over 1280 pixels needs about 1.6 m per pixel.
  for (const ProfilePoint& p : d.profile) {
    const levels::Point2 s = c.toScreen(p.x, p.y);
    EXPECT_GE(s.x, 0);
    EXPECT_LE(s.x, kW);
    EXPECT_GE(s.y, 0);
    EXPECT_LE(s.y, kH);
  }
}

TEST(EditorCamera, PicksTheNearestPointOrObjectUnderThePointer) {
  Draft d = emptyDraft(0);
  d.profile = {{-40, 0, false}, {0, 0, false}, {1, 0, false}, {50, 2, false}};
  d.objects = {{"gate1", "templates/obstacles/gate_swing.json", 20, 0.8, 0, 0}};
  EditorCamera c(kW, kH);
  // At this zoom the points at x = 0 and x = 1 are 10 pixels apart. The result is an index into
  // the profile, so they are 1 and 2.
  c.setMetresPerPixel(0.1);
  c.lookAt(10, 0);
  auto at = [&](double x, double y) { return c.toScreen(x, y); };
  const levels::Point2 p1 = at(1, 0);
  EXPECT_EQ(c.pickPoint(d, p1.x + 3, p1.y + 2), 2u);
  EXPECT_EQ(c.pickPoint(d, p1.x - 6, p1.y), 1u) << "nearer to the point at x=0 (10 px away) than x=1";
  EXPECT_EQ(c.pickPoint(d, p1.x + 13, p1.y), std::nullopt);
  const levels::Point2 g = at(20, 0.8);
  // An object is picked over its body, which stands up from its position: 30 pixels above hits, 30
  // below or 20 to the side misses.
  EXPECT_EQ(c.pickObject(d, g.x + 5, g.y + 30), 0u);
  EXPECT_EQ(c.pickObject(d, g.x + 5, g.y - 30), std::nullopt) << "under the ground";
  EXPECT_EQ(c.pickObject(d, g.x + 20, g.y), std::nullopt);
  c.setMetresPerPixel(1.0);  // zoomed out, both points within reach: the nearest wins
  const levels::Point2 q = at(0.9, 0);
  EXPECT_EQ(c.pickPoint(d, q.x, q.y), 2u);
}

}  // namespace
}  // namespace sl::game::editor
