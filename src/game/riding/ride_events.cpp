/*
 * Moves and ends subscriptions by handing over or clearing the values that tie one to its channel.
 */
#include "game/riding/ride_events.h"

#include <utility>

namespace sl::game {

RideSubscription::RideSubscription(RideSubscription&& o) noexcept
    : drop_(std::exchange(o.drop_, nullptr)), holds_(std::exchange(o.holds_, nullptr)), id_(std::exchange(o.id_, 0)) {}

RideSubscription& RideSubscription::operator=(RideSubscription&& o) noexcept {
  if (this != &o) {
    // Ends the subscription held so far, which would otherwise stay listed.
    reset();
    drop_ = std::exchange(o.drop_, nullptr);
    holds_ = std::exchange(o.holds_, nullptr);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

void RideSubscription::reset() {
  // Null after a move or an earlier reset.
  if (drop_) drop_(id_);
  drop_ = nullptr;
  holds_ = nullptr;
  id_ = 0;
}

void RideEvents::reset() {
  Crashes::reset();
  Finishes::reset();
}

}  // namespace sl::game
