#pragma once
// Lets the side-view camera see where the bike is going. It moves a child-free point ahead of
// the bike (along its velocity, smoothed by a critically damped spring) for `CameraFollow2D`
// to follow, pulls the camera back as the bike speeds up, and shakes it briefly on a crash.
// Sits on the main camera beside `CameraFollow2D`.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl::game {

class CameraLookAhead : public Component {
 public:
  // Settings keys a settings dialog can write; when present they override the fields.
  static constexpr const char* kLookAheadKey = "lookAhead";  // int: 1 on, 0 off
  static constexpr const char* kShakeKey = "cameraShake";    // float: 0 (off) .. 1
  // int: 1 for reduced motion, one switch for players who feel sick or distracted by motion:
  // no shake, and the camera eases at half its rates (the dust stays, the flashes go).
  static constexpr const char* kReducedMotionKey = "reducedMotion";

  bool lookAhead = true;           // off: the camera follows the bike itself
  float shake = 0.5f;              // 0..1, scales the crash shake
  float aheadTime = 0.5f;          // s of the bike's velocity to look ahead
  float maxAhead = 14.0f;          // m, along x either way
  float maxRise = 3.0f;            // m, up or down
  float height = 1.5f;             // m above the bike
  float stiffness = 4.0f;          // 1/s, horizontal spring
  float verticalStiffness = 2.0f;  // 1/s, softer so landings do not bounce the picture
  float maxVerticalLag = 4.0f;     // m, the bike stays in the picture on long climbs and drops
  // Distance from the bike's plane: close at rest and cruising, so the bike reads at a glance,
  // and further back only near top speed, where a second of track ahead needs a wide picture.
  // Between the two it grows as speed^1.5: slowly while cruising, quickly toward the top.
  float restDistance = 11.0f;  // m at rest
  float fastDistance = 24.0f;  // m at fastSpeed and above
  float fastSpeed = 30.0f;     // m/s
  float distanceRate = 2.0f;   // 1/s, how fast the distance eases

  // Starts leading `bike`; returns what `CameraFollow2D` should follow: the look-ahead point,
  // or the bike itself with look-ahead switched off.
  Object* lead(Object* bike);
  // Stops leading (the bike crashed); the camera follows whatever it is given next.
  void release();
  // Adds to the shake (1 is a crash); it dies away within half a second.
  void addShake(float amount);

  Object* point() const { return point_.get(); }
  Object* subject() const { return subject_.get(); }
  float distance() const { return distance_; }
  // The distance the camera eases toward at a speed (m/s).
  float distanceFor(float speed) const;

  void onFirstFrame() override;
  void onLateFrame() override;

 private:
  void readSettings();
  Vec3 aim(const Vec3& pos, const Vec3& vel) const;
  Object* ensurePoint();

  Ref<Object> point_, subject_;
  bool reduced_ = false;
  Vec3 pointVel_{0, 0, 0};
  Vec3 lastSubjectPos_{0, 0, 0};
  bool snapped_ = false;
  float distance_ = 11.0f;
  float trauma_ = 0;
  float shakeClock_ = 0;
};

// One frame of a critically damped spring of rate w (1/s) from x (moving at v) toward a goal
// that is at `target` at the end of the frame and moves at `targetVel`; exact for any frame time, so the camera moves
// the same way at every frame rate. Returns the new position and writes the new velocity.
float springStep(float x, float& v, float target, float targetVel, float w, float dt);

}  // namespace sl::game
