// Accessibility on the real menu scenes: the player's UI scale keeps every control of every
// screen on the screen at the smallest and largest window and scale, and really changes sizes;
// the colour-safe switch redraws the colours that carry meaning, and says its state in words.
#include <algorithm>
#include <string>
#include <vector>

#include "../stunt/stunt_fixture.h"
#include "engine/ui/ui_system.h"
#include "frontend_fixture.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using UiScale = FrontEnd;
using ColourSafe = FrontEnd;

struct Screen {
  int w, h, pct;
};
constexpr Screen kScreens[] = {{800, 600, 150},   {800, 600, 80},   {1920, 1080, 80},
                               {1920, 1080, 150}, {1280, 720, 150}, {1024, 768, 150}};

// Full screens still laid out for the roomier canvas (1024 x 620 units): on a small window they
// stop growing where that canvas would no longer fit. Every other screen reaches the chosen scale.
const char* const kHeldScreens[] = {"Canvas/Home/", "Canvas/Levels/", "Garage/Showcase/Hud/", "Canvas/Browser/"};

bool held(const std::string& path) {
  for (const char* h : kHeldScreens)
    if (path.rfind(h, 0) == 0) return true;
  return false;
}

bool under(const Object* o, const Object* root) {
  for (; o; o = o->transform().parent())
    if (o == root) return true;
  return false;
}

// A dark plate that words stand on (the run clock's, the count-in's): it is drawn, so its whole
// rectangle counts, not only the ink of its words.
bool isPlate(Object& o) {
  const UiImage* img = o.getComponent<UiImage>();
  if (!img || !img->enabled() || img->raycastTarget) return false;
  if (o.getComponent<Text>()) return true;
  for (Object* k : o.transform().children())
    if (k->getComponent<Text>()) return true;
  return false;
}

// What a player sees of a screen: its buttons and sliders, the plates words stand on, and the
// words of its texts that are not a control's own label. (Panels behind them are backgrounds,
// which widgets sit on.)
std::vector<Object*> widgetsOf(Object& screen) {
  std::vector<Object*> out;
  std::vector<Object*> controls;
  for (Button* b : screen.getComponentsInChildren<Button>()) controls.push_back(&b->object());
  for (Slider* b : screen.getComponentsInChildren<Slider>()) controls.push_back(&b->object());
  out = controls;
  auto own = [&](Object* o) {
    return std::any_of(controls.begin(), controls.end(), [&](Object* c) { return under(o, c); });
  };
  for (UiImage* i : screen.getComponentsInChildren<UiImage>())
    if (isPlate(i->object()) && !own(&i->object()) && !i->object().getComponent<Text>()) out.push_back(&i->object());
  for (Text* t : screen.getComponentsInChildren<Text>()) {
    if (t->text.empty() || !t->enabled()) continue;
    if (!own(&t->object())) out.push_back(&t->object());
  }
  return out;
}

// The screens of a canvas, shown one at a time, then each set of pieces that shows together
// (named by child): at every window size and UI scale each widget draws at the chosen scale, stays
// in the window and clear of every other (a widget and what it holds excepted). The level strip
// scrolls (its far buttons are off the frame by design), so under it only overlaps count.
void expectScreensFit(Engine& e, Object& canvas, const std::vector<std::string>& scrolled,
                      const std::vector<std::vector<std::string>>& together = {}) {
  UiSystem& ui = e.system<UiSystem>();
  std::vector<Object*> screens = canvas.transform().children();
  std::vector<bool> was;
  for (Object* s : screens) was.push_back(s->activeSelf());
  std::vector<std::vector<Object*>> groups;
  for (Object* s : screens) groups.push_back({s});
  for (const auto& names : together) {
    std::vector<Object*> g;
    for (const std::string& n : names) {
      Object* o = canvas.transform().find(n);
      EXPECT_NE(o, nullptr) << canvas.path() << "/" << n;
      if (o) g.push_back(o);
    }
    groups.push_back(g);
  }
  int checked = 0;
  for (const std::vector<Object*>& group : groups) {
    for (Object* o : screens) o->setActive(std::find(group.begin(), group.end(), o) != group.end());
    std::vector<Object*> widgets;
    for (Object* s : group)
      for (Object* w : widgetsOf(*s)) widgets.push_back(w);
    for (const Screen& k : kScreens) {
      e.settings().setInt(kUiScaleKey, k.pct);
      const std::string at =
          " at " + std::to_string(k.w) + "x" + std::to_string(k.h) + " " + std::to_string(k.pct) + "%";
      std::vector<UiRect> rects;
      for (Object* o : widgets) rects.push_back(isPlate(*o) ? ui.rectOf(*o, k.w, k.h) : ui.drawnRectOf(*o, k.w, k.h));
      for (std::size_t i = 0; i < widgets.size(); ++i) {
        const std::string path = widgets[i]->path();
        const UiRect& r = rects[i];
        // Held back below the chosen size is a fault too: the layout must make room instead.
        if (const Canvas* cv = widgets[i]->getComponentInParent<Canvas>(); cv && !held(path)) {
          EXPECT_NEAR(ui.canvasScale(*cv, k.w, k.h), cv->scaleFactor(k.w, k.h) * k.pct / 100.0f, 1e-3f)
              << path << " draws below the chosen scale" << at;
        }
        bool inScroll = false;
        for (const std::string& u : scrolled) inScroll = inScroll || path.find(u) != std::string::npos;
        if (!inScroll) {
          EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= k.w + 0.5f && r.y + r.h <= k.h + 0.5f)
              << path << " leaves the window" << at << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        }
        for (std::size_t j = i + 1; j < widgets.size(); ++j) {
          if (under(widgets[i], widgets[j]) || under(widgets[j], widgets[i])) continue;
          const UiRect& q = rects[j];
          const float ox = std::min(r.x + r.w, q.x + q.w) - std::max(r.x, q.x);
          const float oy = std::min(r.y + r.h, q.y + q.h) - std::max(r.y, q.y);
          EXPECT_FALSE(ox > 0.5f && oy > 0.5f)
              << path << " overlaps " << widgets[j]->path() << at << " by " << ox << "x" << oy;
        }
        ++checked;
      }
    }
  }
  for (std::size_t i = 0; i < screens.size(); ++i) screens[i]->setActive(was[i]);
  e.settings().setInt(kUiScaleKey, kUiScaleDefault);
  EXPECT_GT(checked, 0) << canvas.path();
}

TEST_F(UiScale, EveryMenuScreenFitsTheWindowWithoutOverlapsAtEveryScale) {
  menu();
  // The controls screen's longest line: a pad button bound to the two longest actions.
  find("Canvas/ControlsDialog/Card/Warning")
      ->getComponent<Text>()
      ->setText("Pad D-PAD RIGHT is bound twice: LEAN FORWARD and LEAN BACK");
  expectScreensFit(game(), *find("Canvas"), {"/Strip/"});
  // The garage's own panel, opened over the turntable.
  Object* hud = find("Garage/Showcase/Hud");
  ASSERT_NE(hud, nullptr);
  hud->transform().parent()->setActive(true);
  hud->setActive(true);
  expectScreensFit(game(), *hud, {});

  next();
  game().loadSceneNow("Consent");
  frames(2);
  expectScreensFit(game(), *find("Canvas"), {});

  // The replay theatre's list with every row shown (a fresh store has no runs to list).
  next();
  game().loadSceneNow("Theatre");
  frames(2);
  for (Object* row : find("Canvas/Browser/Rows")->transform().children()) row->setActive(true);
  expectScreensFit(game(), *find("Canvas"), {});
}

// The riding scenes' HUDs (stunt and race): their pause, result and touch controls, each shown
// alone, and the pieces that show together while riding (the count-in with the run clock, the
// touch pads and the top row; the checkpoint split in its place later).
TEST(UiScaleInPlay, EveryHudPieceFitsTheWindowWithoutOverlapsAtEveryScale) {
  StuntRun run({12});
  Object* hud = run.find("Hud");
  ASSERT_NE(hud, nullptr);
  const std::vector<std::string> top = {"LevelLabel", "PauseButton", "RideClock", "GhostGap", "Controls"};
  // The ghost's split and running gap at their longest.
  run.find("Hud/Split")->getComponent<Text>()->setText("-999.99");
  run.find("Hud/GhostGap")->getComponent<Text>()->setText("GHOST +999.99");
  auto with = [](std::vector<std::string> v, const char* n) {
    v.push_back(n);
    return v;
  };
  expectScreensFit(*run.engine, *hud, {}, {with(top, "CountDown"), with(top, "Split")});

  Object* race = run.find("Race");
  Object* raceHud = run.find("Race/Hud");
  ASSERT_NE(raceHud, nullptr);
  race->setActive(true);
  // The race screen's pieces that show while riding, with the count-in on its first figure.
  for (const char* piece : {"Primary/TimeBar", "Primary/CountDown", "Primary/CountDown/Step0", "Primary/Controls"}) {
    Object* o = raceHud->transform().find(piece);
    ASSERT_NE(o, nullptr) << piece;
    o->setActive(true);
  }
  expectScreensFit(*run.engine, *raceHud, {});
}

TEST_F(UiScale, TheStoredScaleSizesTheWidgets) {
  menu();
  UiSystem& ui = game().system<UiSystem>();
  Object* play = find("Canvas/Home/Play");
  ASSERT_NE(play, nullptr);
  auto width = [&](int pct, int w, int h) {
    store().setInt(kUiScaleKey, pct);
    return ui.rectOf(*play, w, h).w;
  };
  const float plain = width(100, 1920, 1080);
  EXPECT_NEAR(width(80, 1920, 1080), plain * 0.8f, 0.5f);
  EXPECT_GT(width(150, 1920, 1080), plain * 1.05f) << "a larger scale grows the widgets where there is room";
  EXPECT_GT(width(150, 800, 600), width(100, 800, 600) * 1.05f) << "even on the smallest window";
  // A damaged value (out of range) is held to the range.
  EXPECT_NEAR(width(5, 1920, 1080), width(80, 1920, 1080), 0.01f);
  EXPECT_NEAR(width(100000, 1920, 1080), width(150, 1920, 1080), 0.01f);
  // The cards drawn for the compact canvas grow fully, on the smallest window too.
  for (const char* card : {"Canvas/SettingsDialog/Card", "Canvas/ControlsDialog/Card", "Canvas/ExitDialog/Card",
                           "Canvas/RateDialog/Card", "Canvas/RecordsDialog/Card"}) {
    SCOPED_TRACE(card);
    Object* o = find(card);
    ASSERT_NE(o, nullptr);
    for (const Screen& k : {Screen{800, 600, 150}, Screen{1280, 720, 150}, Screen{1920, 1080, 80}}) {
      store().setInt(kUiScaleKey, 100);
      const float plain = ui.rectOf(*o, k.w, k.h).h;
      store().setInt(kUiScaleKey, k.pct);
      EXPECT_NEAR(ui.rectOf(*o, k.w, k.h).h, plain * k.pct / 100.0f, 0.5f) << k.w << "x" << k.h;
    }
  }
}

TEST(ColourSafePalette, GreensTurnBlueRedsTurnAmberTheRestIsKept) {
  struct Case {
    Color in, out;
  };
  const Color ok{0.25f, 0.75f, 0.45f, 1}, danger{0.86f, 0.26f, 0.22f, 0.5f};
  for (const Case& k :
       {Case{ok, {0.25f, 0.45f, 0.75f, 1}}, Case{danger, {0.86f, 0.86f * 0.66f, 0.11f, 0.5f}},
        Case{{1, 0, 0, 1}, {1, 0.66f, 0, 1}}, Case{{0, 1, 0, 0.3f}, {0, 0, 1, 0.3f}},
        // the accent orange, gold, steel blue, text white and near-black stay
        Case{{1, 0.55f, 0.12f, 1}, {1, 0.55f, 0.12f, 1}}, Case{{1, 0.8f, 0.25f, 1}, {1, 0.8f, 0.25f, 1}},
        Case{{0.2f, 0.45f, 0.85f, 1}, {0.2f, 0.45f, 0.85f, 1}},
        Case{{0.95f, 0.96f, 0.98f, 1}, {0.95f, 0.96f, 0.98f, 1}},
        Case{{0.1f, 0.18f, 0.1f, 1}, {0.1f, 0.18f, 0.1f, 1}}}) {
    const Color c = colourSafe(k.in);
    EXPECT_NEAR(c.r, k.out.r, 1e-5f);
    EXPECT_NEAR(c.g, k.out.g, 1e-5f);
    EXPECT_NEAR(c.b, k.out.b, 1e-5f);
    EXPECT_EQ(c.a, k.out.a);
  }
}

bool greenLed(const Color& c) { return c.g > c.r + 0.15f && c.g > c.b + 0.1f; }
bool redLed(const Color& c) { return c.r > 0.45f && c.g < 0.45f * c.r && c.b < 0.45f * c.r; }

// Every vertex colour the UI draws on a 1280x720 screen.
std::vector<Color> drawnColours(Engine& e) {
  UiDrawList dl;
  e.system<UiSystem>().buildDrawList(dl, 1280, 720);
  std::vector<Color> out;
  for (const UiBatch& b : dl.batches)
    for (const UiVertex& v : b.triangles) out.push_back(v.color);
  return out;
}

TEST_F(ColourSafe, TheSwitchRedrawsLocksAndMarkersAndSaysItsState) {
  Menus_Script_Handler& m = menu();
  // The level strip (locked levels carry the red bar) under the open settings (the switches'
  // "on" markers are green).
  find("Canvas/Levels")->setActive(true);
  m.settingsDialoug(true);
  frames(1);
  Object* sw = find("Canvas/SettingsDialog/Card/Switches/ColourSafe");
  ASSERT_NE(sw, nullptr);
  auto label = [&] { return sw->transform().find("Label")->getComponent<Text>()->text; };
  EXPECT_EQ(label(), "COLOUR-SAFE\nOFF");
  auto count = [](const std::vector<Color>& cs, bool (*pred)(const Color&)) {
    return std::count_if(cs.begin(), cs.end(), pred);
  };
  std::vector<Color> plain = drawnColours(game());
  EXPECT_GT(count(plain, greenLed), 0) << "the ghost switch's marker is on, in green";
  EXPECT_GT(count(plain, redLed), 0) << "locked levels carry a red bar";

  sw->getComponent<Button>()->click();
  frames(1);
  EXPECT_EQ(label(), "COLOUR-SAFE\nON");
  EXPECT_EQ(store().getInt(kColourSafeKey, 0), 1);
  EXPECT_TRUE(sw->getComponent<Button>()->marker()->activeSelf()) << "the on state also shows as a shape";
  std::vector<Color> safe = drawnColours(game());
  EXPECT_EQ(count(safe, greenLed), 0);
  EXPECT_EQ(count(safe, redLed), 0);
  EXPECT_GE(std::count(safe.begin(), safe.end(), Color{0.25f, 0.45f, 0.75f, 1}), count(plain, greenLed))
      << "every green marker is drawn, in blue";
  // The locks still say so in words.
  EXPECT_EQ(find("Canvas/Levels/StripFrame/Strip/Level12/Lock/Bar/Text")->getComponent<Text>()->text, "LOCKED");

  sw->getComponent<Button>()->click();
  frames(1);
  EXPECT_EQ(label(), "COLOUR-SAFE\nOFF");
  EXPECT_EQ(count(drawnColours(game()), greenLed), count(plain, greenLed));
}

// The card's steps save the scale and apply it at once, to its true size even on the smallest
// window; where the full screens behind cannot grow as far, the card says how large they draw.
TEST_F(UiScale, TheSettingsStepsSaveAndShowTheScale) {
  Menus_Script_Handler& m = menu();
  m.settingsDialoug(true);
  frames(1);
  const std::string card = "Canvas/SettingsDialog/Card/";
  Text* value = find(card + "Steps/UiScale/Value")->getComponent<Text>();
  Text* note = find(card + "ScaleNote")->getComponent<Text>();
  Button* larger = find(card + "Steps/UiScale/Larger")->getComponent<Button>();
  Button* smaller = find(card + "Steps/UiScale/Smaller")->getComponent<Button>();
  EXPECT_EQ(value->text, "100 %");
  EXPECT_EQ(note->text, "");
  UiSystem& ui = game().system<UiSystem>();
  Object* close = find(card + "Switches/Close");
  const float before = ui.rectOf(*close, 1920, 1080).w, smallest = ui.rectOf(*close, 800, 600).w;
  larger->click();
  EXPECT_EQ(value->text, "110 %");
  EXPECT_EQ(store().getInt(kUiScaleKey, 0), 110);
  EXPECT_NEAR(ui.rectOf(*close, 1920, 1080).w, before * 1.1f, 0.5f) << "applied at once";
  // The 1280x720 window holds the full screens at 720 / 620 of their plain size: said in words.
  larger->click();
  EXPECT_EQ(value->text, "120 %");
  EXPECT_EQ(note->text, "Home, level strip, garage and replays draw at 116 %");
  for (int i = 0; i < 5; ++i) larger->click();
  EXPECT_EQ(value->text, "150 %") << "held at the top of the range";
  EXPECT_EQ(store().getInt(kUiScaleKey, 0), 150);
  EXPECT_NEAR(ui.rectOf(*close, 800, 600).w, smallest * 1.5f, 0.5f) << "the card's true 150 % at 800x600";
  for (int i = 0; i < 20; ++i) smaller->click();
  EXPECT_EQ(value->text, "80 %") << "held at the bottom of the range";
  EXPECT_EQ(note->text, "");
  EXPECT_EQ(store().getInt(kUiScaleKey, 0), 80);
  // A damaged stored value reads as the nearest end of the range.
  store().setInt(kUiScaleKey, 9000);
  m.settingsDialoug(false);
  m.settingsDialoug(true);
  EXPECT_EQ(value->text, "150 %");
}

}  // namespace
}  // namespace sl::game
