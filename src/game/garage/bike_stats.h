#pragma once
// The garage's four stat bars, worked out from a bike's riding tuning so the bars tell the
// truth about how the bike rides. tools/garage/make_garage.py applies the same rule when it
// writes the showcase; the garage tests hold the two to each other and to the templates.
#include <string>

namespace sl::game {

// The numbers of a riding template that decide how it rides (assets/templates/bike_N.json).
struct BikeTuning {
  float speed = 0;                                   // drive torque (N·m)
  float wheelSpinLimit = 0;                          // top wheel spin (rad/s); 0: the drive torque's number
  float inAirRotationSpeed = 0;                      // how fast it turns in the air
  float leanSpeed = 0;                               // how fast the rider shifts
  float frameMass = 0, wheelMass = 0, forkMass = 0;  // kg, per part (two wheels, two forks)
  float riderMass = 0;                               // kg, the whole rider
};

struct BikeStats {
  float sterngth = 0, speed = 0, handling = 0, accelaration = 0;  // fill amounts, 0.1 to 1
};

// Each stat maps a fixed range of its measure onto 0.1..1 (clamped), so retuning one bike
// moves its bars and leaves the others alone:
//   speed        top speed on the flat, top wheel spin x wheel radius (m/s), 22..32
//   accelaration drive torque / (wheel radius x whole mass) (m/s^2), 3..6
//   handling     mean of air turn rate (180..260) and lean speed (2..4)
//   sterngth     frame mass (50..70 kg): a heavier frame is knocked about less on landings
BikeStats statsFromTuning(const BikeTuning& t);

constexpr float kShowcaseWheelRadius = 0.35f;

}  // namespace sl::game
