/*
 * Turns a bike's tuning numbers into bar fills by scaling each measure within its range through
 * band().
 */
#include "game/garage/bike_stats.h"

#include <algorithm>

namespace sl::game {

namespace {
// hi must exceed lo. Example: 27 in 22..32 gives f = 0.5 and a fill of 0.55.
float band(float v, float lo, float hi) {
  const float f = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
  return 0.1f + 0.9f * f;
}
}  // namespace

BikeStats statsFromTuning(const BikeTuning& t) {
  const float mass = t.frameMass + 2 * t.wheelMass + 2 * t.forkMass + t.riderMass;
  BikeStats s;
  const float spin = t.wheelSpinLimit > 0 ? t.wheelSpinLimit : t.speed;
  s.speed = band(spin * kShowcaseWheelRadius, 22, 32);
  s.accelaration = mass > 0 ? band(t.speed / (kShowcaseWheelRadius * mass), 3, 6) : 0.1f;
  s.handling = (band(t.inAirRotationSpeed, 180, 260) + band(t.leanSpeed, 2, 4)) / 2;
  s.sterngth = band(t.frameMass, 50, 70);
  return s;
}

}  // namespace sl::game
