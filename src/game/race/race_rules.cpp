/*
 * Turns what touches what in a race into damage, progress and a result. Contacts and trigger
 * entries are sorted by the tag of the object touched, and racerRoot leads from a wheel or body to
 * the racer owning it. Bars, markers and outcome flags live on the race manager, the state these
 * components share. A wreck or finish then runs as a routine that slows the engine clock, freezes
 * the player, restores the clock and asks the manager for the ending. Those routines change the
 * time scale and physics step together and must put both back.
 */
#include "game/race/race_rules.h"

#include <random>

#include "engine/core/engine.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/device/device.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/race/race_manager.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_events.h"
#include "game/state/game_constant.h"

namespace sl::game {

using GSH = Gameplay_Script_Handler;

SL_REGISTER_COMPONENT(LevelViewModel_Handler) {
  reg.field("objectiveText", &LevelViewModel_Handler::objectiveText)
      .field("secObjective", &LevelViewModel_Handler::secObjective)
      .field("containsCutScene", &LevelViewModel_Handler::containsCutScene)
      .field("rccCam", &LevelViewModel_Handler::rccCam)
      .field("spawnPos", &LevelViewModel_Handler::spawnPos)
      .field("spawnPos_opponent", &LevelViewModel_Handler::spawnPos_opponent)
      .field("opponentPlayer", &LevelViewModel_Handler::opponentPlayer)
      .field("opponentPlayer_health", &LevelViewModel_Handler::opponentPlayer_health)
      .field("path", &LevelViewModel_Handler::path)
      .field("trees", &LevelViewModel_Handler::trees);
}

SL_REGISTER_COMPONENT(OpponentSelect) {
  reg.field("selectedOpponent", &OpponentSelect::selectedOpponent).field("lastSprite", &OpponentSelect::lastSprite);
}

SL_REGISTER_COMPONENT(PlayerHit) {
  reg.field("damageRate", &PlayerHit::damageRate).field("vehicleTemplate", &PlayerHit::vehicleTemplate);
}

SL_REGISTER_COMPONENT(PlayerHitRelay) { reg.field("hit", &PlayerHitRelay::hit); }

SL_REGISTER_COMPONENT(EnemyHit) {
  reg.field("enemy_damageRate", &EnemyHit::enemy_damageRate).field("health", &EnemyHit::health);
}

SL_REGISTER_COMPONENT(DistanceCovered) {
  reg.field("Player_distance", &DistanceCovered::Player_distance)
      .field("Enemy_distance", &DistanceCovered::Enemy_distance);
}

// The starting offsets of the markers are not registered, so they keep the values given in the
// class.
SL_REGISTER_COMPONENT(DistanceCalculate) {
  reg.field("percentage_complete", &DistanceCalculate::percentage_complete)
      .field("playericon", &DistanceCalculate::playericon)
      .field("enemyicon", &DistanceCalculate::enemyicon);
}

SL_REGISTER_COMPONENT(FinishLineScript) {}
SL_REGISTER_COMPONENT(LevelfailTriger) {}

namespace {

GSH* manager() { return GSH::gsh.get(); }

// Reads the stored mode on each call, with 0 for a missing key, so no copy here can go stale.
bool singlePlayer(Engine& e) { return !raceMultiplayer(e.settings().getInt(GameConstant::ModePref, 0)); }

// Copies world position and rotation but not scale. With either object missing, the racer stays
// where the scene put it.
void place(Object* what, Object* where) {
  if (!what || !where) return;
  what->transform().setPosition(where->transform().position());
  what->transform().setRotation(where->transform().rotation());
}

// Returns a reference, so the empty tag has to be static to outlive the call. A contact without an
// object thus matches none of the tags compared here.
const std::string& tagOf(const Contact& c) {
  static const std::string none;
  return c.otherObject ? c.otherObject->tag : none;
}

}  // namespace

// Null goes in and comes out as null, so callers can pass a contact's object unchecked.
Object* racerRoot(Object* o) {
  for (; o; o = o->transform().parent())
    if (o->getComponent<DistanceCovered>()) return o;
  return nullptr;
}

// --- level set-up ---

void LevelViewModel_Handler::onCreate() {
  if (GSH* g = manager()) selectedLevel_Prefs = g->selectedLevel_Prefs;
  const int season = engine().settings().getInt(GameConstant::Season, 0);
  // The season is an index into trees: with three entries, 2 wakes the last one and 3 wakes none.
  if (season >= 0 && season < static_cast<int>(trees.size()))
    if (Object* t = trees[static_cast<std::size_t>(season)].get()) t->setActive(true);
}

void LevelViewModel_Handler::onFirstFrame() { BusActive(); }

void LevelViewModel_Handler::BusActive() {
  GSH* g = manager();
  if (Object* player = g ? g->Player.get() : nullptr) {
    // Placed before it wakes, so its bodies are built at the start.
    place(player, spawnPos.get());
    player->setActive(true);
    // Held at the start line until the controls come up.
    g->freezePlayer(!g->raceStarted());
  }
  if (Object* o = opponentPlayer.get()) {
    place(o, spawnPos_opponent.get());
    o->setActive(true);
  }
  if (Object* p = path.get()) p->setActive(true);
  // Rams count only in the single-player race, so the opponent's health bar is hidden in the other
  // one.
  if (Object* h = opponentPlayer_health.get()) h->setActive(singlePlayer(engine()));
  if (Object* cam = rccCam.get()) {
    cam->setActive(true);
    // The camera sits two levels below rccCam, first child of first child. Devices reporting 3100
    // MB or less keep the clip distance the camera already has.
    if (engine().system<DeviceServices>().systemMemoryMB() > 3100)
      if (Object* a = cam->transform().child(0))
        if (Object* b = a->transform().child(0))
          if (auto* camera = b->getComponent<Camera>()) camera->farClip = 500;
  }
}

Routine LevelViewModel_Handler::cutSceneInitilized() {
  co_await waitSeconds(4);
  // The manager is looked up after the wait, as a pointer taken before it could be stale by now.
  if (GSH* g = manager()) g->showPrimaryObjectives();
}

// --- portrait ---

void OpponentSelect::onFirstFrame() {
  const int n = static_cast<int>(selectedOpponent.size());
  UiImage* img = lastSprite.get();
  // Without pictures the range below would be 0 to -1, which the distribution does not allow;
  // chosen then stays -1.
  if (n == 0 || !img) return;
  // Every picture can be drawn, the last one included.
  static std::random_device seed;
  std::mt19937 rng(seed());
  chosen = std::uniform_int_distribution<int>(0, n - 1)(rng);
  img->picture = selectedOpponent[static_cast<std::size_t>(chosen)];
  // The rectangle takes the picture's own pixel size, so portraits of different shapes are not
  // stretched into one frame.
  if (auto picture = img->pictureImage())
    if (auto* rect = img->object().getComponent<RectTransform>())
      rect->size = {static_cast<float>(picture->width), static_cast<float>(picture->height), 0};
}

// --- player damage ---

void PlayerHit::onFirstFrame() {
  // The wheels meet traffic first; their contacts count as the bike's.
  Object* root = object().transform().parent();
  // The wheels are searched by name under the parent, beside this object. A wheel that already has
  // a relay is skipped, since a second one would report each contact twice.
  for (const char* part : {"FrontWheel", "RearWheel"})
    if (Object* w = root ? root->transform().find(part) : nullptr)
      if (!w->getComponent<PlayerHitRelay>()) w->addComponent<PlayerHitRelay>()->hit = refAs<PlayerHit>();
}

void PlayerHitRelay::onCollisionEnter(const Contact& c) {
  if (PlayerHit* h = hit.get()) h->vehicleContact(c.otherObject);
}

void PlayerHit::onCollisionEnter(const Contact& c) { vehicleContact(c.otherObject); }

// The effect is found by position, as the player's fifth child: reordering the bike's children
// would switch something else on. It is looked up on each call because recoverRider can replace
// the player.
Object* PlayerHit::destroyedEffect() const {
  GSH* g = manager();
  Object* p = g ? g->Player.get() : nullptr;
  return p ? p->transform().child(4) : nullptr;
}

// Common entry for contacts of the body and the wheels. With the default damageRate of 0.25 a full
// bar goes 0.75, 0.5, 0.25, 0, so the fourth counted hit starts the wreck.
void PlayerHit::vehicleContact(Object* other) {
  if (!other || (other->tag != "TrafficCar" && other->tag != "hurdle")) return;
  GSH* g = manager();
  UiImage* bar = g ? g->healthFiller.get() : nullptr;
  if (!bar) return;
  // Body and wheels touching the same car together are one hit. Contacts arrive inside the
  // physics steps: the spacing is measured on the steps' clock.
  const double now = engine().time().fixedTime;
  // Only a repeat by the same object is dropped: one car touched at 10.0 s and 10.2 s is one hit,
  // two cars in one step are two. A dropped contact does not move lastHitAt_, so the spacing runs
  // from the last counted hit. A negative time means no hit yet.
  if (lastOther_.get() == other && lastHitAt_ >= 0 && !GSH::apart(lastHitAt_, now, kHitSpacing)) return;
  lastOther_ = other->ref();
  lastHitAt_ = now;
  ++hits_;
  if (static_cast<double>(bar->fillAmount()) <= 0.3) bar->setColor({1, 0, 0, 1});
  bar->setFillAmount(bar->fillAmount() - damageRate);
  if (bar->fillAmount() <= 0) startWreck();
}

void PlayerHit::startWreck() {
  // Counted at once, not after the slow motion: the ride recorder reads wrecks() in its physics
  // step to end the run there.
  ++wrecks_;
  if (singlePlayer(engine()))
    startRoutine(WatchVideoActive());
  else
    startRoutine(VehicleDestroyedEffect());
}

void PlayerHit::riderThrown() {
  // The bike cannot be ridden on without its rider, so it is a wreck like an empty health bar,
  // not a ride left lying on the track.
  if (riderDown_) return;
  GSH* g = manager();
  // Past the line or with a result up, a fall must not turn the outcome into a wreck.
  if (!g || g->resultDecided() || g->playerCrossedLine) return;
  // Makes the throw count once per bike and later lets recoverRider act. The fresh bike starts
  // with the flag clear, so its rider can be thrown again.
  riderDown_ = true;
  if (UiImage* bar = g->healthFiller.get()) bar->setFillAmount(0);
  startWreck();
}

// Wreck of the two-racer race, ending in the fail dialog.
Routine PlayerHit::VehicleDestroyedEffect() {
  Engine& e = engine();
  if (GSH* g = manager()) g->timeoverToFail = false;
  if (Object* fx = destroyedEffect()) fx->setActive(true);
  e.setTimeScale(0.8f);
  // The step shrinks with the time scale, which keeps the number of steps per real second: a step
  // of 0.02 becomes 0.016, and 0.8 / 0.016 is still 50.
  e.setFixedDeltaTime(e.time().fixedDeltaTime * 0.8f);
  co_await waitSeconds(0.3f);
  if (GSH* g = manager()) g->freezePlayer(true);
  co_await waitSeconds(0.6f);
  e.setTimeScale(1);
  // Set from the constant rather than divided back, so the step returns to the same value however
  // often it was scaled.
  e.setFixedDeltaTime(GSH::kPhysicsStep);
  co_await waitSeconds(1);
  if (Object* fx = destroyedEffect()) fx->setActive(false);
  if (GSH* g = manager()) g->level_fail_dailoug();
}

// Wreck of the single-player race. It shows no video itself: after the slow motion it hands over
// to the manager's wrecked() instead of opening the fail dialog.
Routine PlayerHit::WatchVideoActive() {
  Engine& e = engine();
  e.setTimeScale(0.8f);
  e.setFixedDeltaTime(e.time().fixedDeltaTime * 0.8f);
  if (Object* fx = destroyedEffect()) fx->setActive(true);
  co_await waitSeconds(0.6f);
  if (GSH* g = manager()) g->freezePlayer(true);
  co_await waitSeconds(1);
  e.setTimeScale(1);
  e.setFixedDeltaTime(GSH::kPhysicsStep);
  if (GSH* g = manager()) {
    g->wrecked();
  }
  if (Object* fx = destroyedEffect()) fx->setActive(false);
}

// Acts only after a throw; a bike wrecked by an empty health bar alone is left as it is.
void PlayerHit::recoverRider() {
  if (!riderDown_) return;
  GSH* g = manager();
  Object* old = racerRoot(&object());
  if (!g || !old || vehicleTemplate.empty()) return;
  // Back on a fresh bike at the last progress volume the race saw the player pass.
  Vec3 at = old->transform().position();
  if (auto* d = old->getComponent<DistanceCovered>()) at = d->restart;
  // Placed slightly above the saved point with no rotation, so the lean or tumble of the wreck is
  // not carried over.
  Object* fresh = engine().instantiate(vehicleTemplate.path, at + Vec3{0, 0.3f, 0}, Quat{});
  if (!fresh) return;
  PlayerHit* h = g->fitForRace(fresh, vehicleTemplate);
  if (auto* d = fresh->getComponent<DistanceCovered>())
    if (auto* od = old->getComponent<DistanceCovered>()) {
      // Progress and restart point move to the new root, or the race would forget how far the
      // player had come.
      d->Player_distance = od->Player_distance;
      d->Enemy_distance = od->Enemy_distance;
      d->restart = od->restart;
    }
  if (h) {
    h->damageRate = damageRate;
    h->wrecks_ = wrecks_;
    h->hits_ = hits_;
  }
  // The manager is pointed at the new bike before the old one goes. Destroying comes last because
  // this component belongs to the old bike and its counts are read above.
  g->Player = fresh->ref();
  old->destroy();
}

// --- ramming the opponent ---

void EnemyHit::onCollisionEnter(const Contact& c) {
  GSH* g = manager();
  Object* player = g ? g->Player.get() : nullptr;
  // The body carries the tag; a ram with the player's wheel is the player's bike all the same.
  const bool byPlayer = tagOf(c) == "Player" || (player && c.otherObject && racerRoot(c.otherObject) == player);
  if (!g || !byPlayer || !singlePlayer(engine())) return;
  Object* bar = health.get();
  if (!bar) return;
  // A ram is the player running into the opponent from behind: an overtake at speed is one
  // ram, a bike rolling alongside is none.
  auto* mine = object().getComponent<RigidBody>();
  Object* pb = player ? player->transform().find("Body") : nullptr;
  auto* theirs = pb ? pb->getComponent<RigidBody>() : nullptr;
  // The track runs towards positive x. A player at 12 m/s behind an opponent at 10 closes at 2 and
  // rams; at 10.5 he does not. If either body is missing, the contact counts without this test.
  if (mine && theirs) {
    const bool behind = theirs->position().x < mine->position().x;
    const bool closing = theirs->velocity().x - mine->velocity().x > kRamClosingSpeed;
    if (!behind || !closing) return;
  }
  // Body and wheels arrive together: one ram, and the next one only after they parted a while
  // (on the physics steps' clock, as the contacts come from the steps).
  const double now = engine().time().fixedTime;
  if (lastRam_ >= 0 && !GSH::apart(lastRam_, now, kRamSpacing)) return;
  lastRam_ = now;
  ++rams;
  // Health is the bar's z scale. From 1, the default rate of 0.34 gives 0.66, 0.32 and then -0.02,
  // so the third ram wins; the test is for zero or less because the steps need not land on zero.
  const Vec3 s = bar->transform().localScale();
  zScele = s.z - enemy_damageRate;
  bar->transform().setLocalScale({s.x, s.y, zScele});
  if (zScele <= 0) startRoutine(DelayLevelComplete());
}

Routine EnemyHit::DelayLevelComplete() {
  co_await waitSeconds(2);
  if (GSH* g = manager()) g->level_complete_dailoug();
}

// --- progress ---

void DistanceCalculate::onTriggerEnter(const Contact& c) {
  GSH* g = manager();
  const std::string& tag = tagOf(c);
  Object* root = racerRoot(c.otherObject);
  DistanceCovered* d = root ? root->getComponent<DistanceCovered>() : nullptr;
  // Whatever belongs to no racer passes through without effect.
  if (!d) return;
  if (tag == "Player") {
    // Overwritten, not kept as a maximum: riding back through an earlier volume lowers the
    // progress and moves the restart point back too.
    d->Player_distance = percentage_complete;
    d->restart = object().transform().position();
    if (g && g->player_DistanceFiller) g->player_DistanceFiller->setFillAmount(percentage_complete);
    // The volume's own icon goes before the manager's marker. Halfway, 0.5, gives x = -138 + 0.5 *
    // 290 = 7; the full track ends at 152.
    if (Object* icon = playericon ? playericon.get() : (g ? g->playerMarker.get() : nullptr))
      icon->transform().setLocalPosition({Player_startingX + percentage_complete * kBarLength, Player_startingY, 0});
  }
  if (tag == "Enemy") {
    d->Enemy_distance = percentage_complete;
    d->restart = object().transform().position();
    if (g && g->enemy_DistanceFiller) g->enemy_DistanceFiller->setFillAmount(percentage_complete);
    if (Object* icon = enemyicon ? enemyicon.get() : (g ? g->enemyMarker.get() : nullptr))
      icon->transform().setLocalPosition({Enemy_startingX + percentage_complete * kBarLength, Enemy_startingY, 0});
  }
}

// --- finish ---

void FinishLineScript::onTriggerEnter(const Contact& c) {
  GSH* g = manager();
  if (!g) return;
  const std::string& tag = tagOf(c);
  if (tag == "Player") {
    Object* racer = racerRoot(c.otherObject);
    // Raised before the outcome is worked out and in both kinds of race; the controller is null if
    // the racer's root has none.
    RideEvents::Finishes::raise({racer ? racer->getComponent<Motorcycle_Controller>() : nullptr});
  }
  if (!singlePlayer(engine())) {
    if (tag == "Player") {
      // The first racer over the line fixes the rank, and once keeps the later one from changing
      // it. The player gets the completion sequence in either place.
      if (!once) {
        g->rank_first = true;
        once = true;
      }
      startRoutine(LevelCompleteDelay());
    } else if (tag == "Enemy" && !once) {
      g->rank_first = false;
      once = true;
    }
    return;
  }
  if (tag == "Player") {
    // Here beat_player means that the opponent crossed first.
    if (g->beat_player) {
      // Set now although the dialog waits a second, so the ride recorder can end the run as lost
      // without waiting for it.
      g->secondposToFail = true;
      startRoutine(LevelFailDelay());
    } else {
      startRoutine(LevelCompleteDelay());
    }
  } else if (tag == "Enemy" && !once) {
    g->beat_player = true;
    once = true;
  }
}

// Controls go first, so the player cannot steer through the slow motion; the freeze follows while
// time is still slowed.
Routine FinishLineScript::LevelCompleteDelay() {
  Engine& e = engine();
  if (GSH* g = manager()) g->RccControlsDeActive();
  co_await waitSeconds(0.1f);
  e.setTimeScale(0.5f);
  e.setFixedDeltaTime(e.time().fixedDeltaTime * 0.5f);
  co_await waitSeconds(0.7f);
  if (GSH* g = manager()) g->freezePlayer(true);
  co_await waitSeconds(0.5f);
  // Normal speed returns before the long wait, so the dialog opens with the clock already
  // restored.
  e.setTimeScale(1);
  e.setFixedDeltaTime(GSH::kPhysicsStep);
  co_await waitSeconds(6);
  if (GSH* g = manager()) {
    if (singlePlayer(e))
      g->level_complete_dailoug();
    else
      g->level_complete_dailoug_Multiple();
  }
}

Routine FinishLineScript::LevelFailDelay() {
  co_await waitSeconds(1);
  if (GSH* g = manager()) g->level_fail_dailoug();
}

void LevelfailTriger::onTriggerEnter(const Contact& c) {
  // The opponent falling here changes nothing. The player fails at once, with no slow motion.
  if (tagOf(c) != "Player") return;
  if (GSH* g = manager()) g->level_fail_dailoug();
}

}  // namespace sl::game
