// Layout, hit testing and pointer routing of the widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/registry.h"
#include "engine/ui/ui_fixture.h"

namespace sl {
namespace {

using test::place;

// A hundredth of a pixel of slack on each number absorbs float rounding in the layout. A failure
// is reported at the lines in here and not at the caller's, so a table of cases needs SCOPED_TRACE
// to show which one went wrong.
void expectRect(const UiRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 0.01f);
  EXPECT_NEAR(r.y, y, 0.01f);
  EXPECT_NEAR(r.w, w, 0.01f);
  EXPECT_NEAR(r.h, h, 0.01f);
}

// Match 0 takes the width ratio, match 1 the height ratio, and a value between blends them as
// powers and not as a plain average. 2560x720 has ratios 2 and 1, so 0.5 gives the square root of
// 2. 640x1440 has 0.5 and 2, which cancel to 1 where an average would give 1.25. A screen with no
// width falls back to a scale of 1.
TEST(CanvasScale, MatchesWidthHeightOrABlend) {
  struct Case {
    int sw, sh;
    float match, expect;
  };
  Canvas c;  // not attached: scaleFactor is pure
  c.referenceWidth = 1280;
  c.referenceHeight = 720;
  for (const Case& k : {Case{1280, 720, 0.5f, 1.0f}, Case{2560, 1440, 0.5f, 2.0f}, Case{2560, 720, 0.0f, 2.0f},
                        Case{2560, 720, 1.0f, 1.0f}, Case{2560, 720, 0.5f, 1.41421f}, Case{640, 1440, 0.5f, 1.0f},
                        Case{0, 720, 0.5f, 1.0f}}) {
    c.matchWidthOrHeight = k.match;
    EXPECT_NEAR(c.scaleFactor(k.sw, k.sh), k.expect, 1e-4f) << k.sw << "x" << k.sh << " match " << k.match;
  }
}

// The player's UI scale multiplies the screen's scale, except that growing stops where the
// smallest laid-out canvas (1024 x 620 units) would no longer fit, and never goes below the plain
// scale. 800x600 has a plain scale of 0.7217 and room up to 800 / 1024.
TEST(CanvasScale, PlayerScaleGrowsOnlyWhileTheLayoutFits) {
  struct Case {
    int sw, sh;
    float user, expect;
  };
  Canvas c;
  c.referenceWidth = 1280;
  c.referenceHeight = 720;
  c.matchWidthOrHeight = 0.5f;
  // At 1920x1080 the plain scale is 1.5, so a user scale of 1.5 asks for 2.25 but stops at the
  // tighter of 1920 / 1024 and 1080 / 620, the height. At 1280x400 even the plain scale of 0.7454
  // is above the room of 400 / 620, so it stays as it is. Shrinking has no such stop: 0.8 passes
  // straight through. A user scale of zero or NaN counts as 1.
  for (const Case& k :
       {Case{1280, 720, 0.8f, 0.8f}, Case{1920, 1080, 0.8f, 1.2f}, Case{1920, 1080, 1.0f, 1.5f},
        Case{1920, 1080, 1.1f, 1.65f}, Case{1920, 1080, 1.5f, 1080.0f / 620}, Case{800, 600, 1.05f, 0.7217f * 1.05f},
        Case{800, 600, 1.5f, 800.0f / 1024}, Case{640, 480, 1.5f, 640.0f / 1024}, Case{1280, 400, 1.5f, 0.7454f},
        Case{1280, 720, 0.0f, 1.0f}, Case{1280, 720, std::nanf(""), 1.0f}}) {
    EXPECT_NEAR(c.scaleFactor(k.sw, k.sh, k.user), k.expect, 1e-3f) << k.sw << "x" << k.sh << " at " << k.user;
  }
  // A tree laid out for a smaller canvas grows further; a damaged minimum counts as the default.
  struct Min {
    float w, h;
    int sw, sh;
    float expect;
  };
  // With the smaller minimum, 800x600 has room up to 800 / 730 = 1.096, so the full 0.7217 * 1.5 =
  // 1.083 is reached where the default minimum stopped it at 0.781. On 640x300 the height still
  // caps it at 300 / 472. Zero, negative and NaN sizes give the same results as the default 1024 x
  // 620.
  for (const Min& k : {Min{730, 472, 800, 600, 0.7217f * 1.5f}, Min{730, 472, 1280, 720, 1.5f},
                       Min{730, 472, 640, 300, 300.0f / 472}, Min{0, 472, 800, 600, 800.0f / 1024},
                       Min{730, -3, 1920, 1080, 1080.0f / 620}, Min{std::nanf(""), 472, 800, 600, 800.0f / 1024}}) {
    c.minLayoutWidth = k.w;
    c.minLayoutHeight = k.h;
    EXPECT_NEAR(c.scaleFactor(k.sw, k.sh, 1.5f), k.expect, 1e-3f) << k.w << "x" << k.h << " on " << k.sw << "x" << k.sh;
  }
}

// Base for tests that need a live widget tree: one canvas on a 1280x720 screen. The expected
// rectangles rely on that screen giving a scale of 1, so canvas units and pixels are the same
// number unless a test passes another screen size. The raw pointers refer to things held by the
// engine member and must not be used beyond it.
class UiTree : public ::testing::Test {
 protected:
  void SetUp() override {
    test::setScreen(engine, 1280, 720);
    canvasObj = engine.createObject("Canvas");
    canvas = canvasObj->addComponent<Canvas>();
    ui = &engine.system<UiSystem>();
  }
  Object* widget(const std::string& name, Object* parent) { return engine.createObject(name, parent); }
  Engine engine;
  Object* canvasObj = nullptr;
  Canvas* canvas = nullptr;
  UiSystem* ui = nullptr;
};

// The origin is the bottom-left corner. On each axis the size is added to the span between the two
// anchors, then the pivot is set on the anchor point plus the position. For the inset corner, x =
// 1280 - 10 - 100 = 1170 and y = 720 - 20 - 50 = 650. With stretched anchors a negative size is a
// margin: 1280 - 40 = 1240 wide, starting at 20. On the doubled screen, position and size both
// count twice: 1280 + 20 - 200 = 1100.
TEST_F(UiTree, AnchorsPivotSizeAndPositionPlaceTheRectangle) {
  struct Case {
    const char* name;
    Vec3 amin, amax, pivot, size, pos;
    int sw, sh;
    UiRect expect;
  };
  const std::vector<Case> cases = {
      {"centred",
       {0.5f, 0.5f, 0},
       {0.5f, 0.5f, 0},
       {0.5f, 0.5f, 0},
       {200, 100, 0},
       {0, 0, 0},
       1280,
       720,
       {540, 310, 200, 100}},
      {"top-right corner, pivot top-right, inset",
       {1, 1, 0},
       {1, 1, 0},
       {1, 1, 0},
       {100, 50, 0},
       {-10, -20, 0},
       1280,
       720,
       {1170, 650, 100, 50}},
      {"bottom-left, moved", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {100, 50, 0}, {30, 40, 0}, 1280, 720, {30, 40, 100, 50}},
      {"stretched with margins",
       {0, 0, 0},
       {1, 1, 0},
       {0.5f, 0.5f, 0},
       {-40, -20, 0},
       {0, 0, 0},
       1280,
       720,
       {20, 10, 1240, 700}},
      {"centred on a doubled screen",
       {0.5f, 0.5f, 0},
       {0.5f, 0.5f, 0},
       {0.5f, 0.5f, 0},
       {200, 100, 0},
       {10, 0, 0},
       2560,
       1440,
       {1100, 620, 400, 200}},
      {"horizontal band", {0, 1, 0}, {1, 1, 0}, {0.5f, 1, 0}, {0, 80, 0}, {0, 0, 0}, 1280, 720, {0, 640, 1280, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = widget(c.name, canvasObj);
    place(*o, c.amin, c.amax, c.pivot, c.size, c.pos);
    UiRect r = ui->rectOf(*o, c.sw, c.sh);
    expectRect(r, c.expect.x, c.expect.y, c.expect.w, c.expect.h);
    // The widget is removed before the next case, so the cases are laid out one at a time on the
    // same canvas.
    o->destroy();
    engine.flushDestroyed();
  }
}

TEST_F(UiTree, ChildrenLayOutInsideTheirParentAndScaleWithIt) {
  Object* panel = widget("Panel", canvasObj);
  place(*panel, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {400, 200, 0}, {100, 100, 0});
  // Anchor and pivot are both at the top right, so the child hangs from the panel's corner at 500,
  // 300 and starts 50 units back from it on both axes, at 450, 250.
  Object* child = widget("Child", panel);
  place(*child, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {50, 50, 0});
  expectRect(ui->rectOf(*child), 450, 250, 50, 50);
  panel->transform().setLocalScale({2, 2, 1});  // grows about its pivot (bottom-left)
  expectRect(ui->rectOf(*panel), 100, 100, 800, 400);
  // The panel's top-right corner has moved to 900, 500 and the child's 50 units now count double,
  // which puts it at 800, 400 with a size of 100.
  expectRect(ui->rectOf(*child), 800, 400, 100, 100);
  // A plain object without a rect spans its parent.
  Object* group = widget("Group", canvasObj);
  expectRect(ui->rectOf(*group), 0, 0, 1280, 720);
  // Not under a canvas: nothing.
  Object* loose = engine.createObject("Loose");
  expectRect(ui->rectOf(*loose), 0, 0, 0, 0);
}

// A screen with two buttons, a blocking panel over one of them, and a hidden popup.
class UiHits : public UiTree {
 protected:
  // The base set-up has to run first, since it makes the canvas these widgets hang on. Later
  // siblings lie on top, so the order of creation matters: the background must come first and the
  // blocker after B. In pixels, A covers 150..250 x 170..230, B 550..650 x 170..230, the blocker
  // 500..800 x 100..400 and the popup, once shown, 100..400 x 100..400. The points used in the
  // tests are chosen from these ranges.
  void SetUp() override {
    UiTree::SetUp();
    background = widget("Background", canvasObj);
    place(*background, {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0, 0, 0});
    background->addComponent<Panel>();
    a = makeButton("A", {200, 200, 0});
    label = widget("Label", &a->object());
    place(*label, {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {-60, -40, 0});  // 180..220 x 190..210
    label->addComponent<UiImage>();                                       // a picture on the button bubbles to it
    b = makeButton("B", {600, 200, 0});
    blocker = widget("Blocker", canvasObj);
    place(*blocker, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {300, 300, 0}, {500, 100, 0});
    blocker->addComponent<Panel>();
    popup = widget("Popup", canvasObj);
    place(*popup, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {300, 300, 0}, {100, 100, 0});
    popup->addComponent<Panel>();
    okButton = makeButton("Ok", {1000, 200, 0}, popup);
    popup->setActive(false);
  }
  // Without a parent the button is centred on pos. With one it is centred 50 units in from the
  // parent's bottom-left corner and pos is not read, so the popup's button covers 100..200 x
  // 120..180 on the screen.
  Button* makeButton(const std::string& name, Vec3 pos, Object* parent = nullptr) {
    Object* o = widget(name, parent ? parent : canvasObj);
    place(*o, {0, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0}, {100, 60, 0}, parent ? Vec3{50, 50, 0} : pos);
    o->addComponent<UiImage>();
    return o->addComponent<Button>();
  }
  Object *background, *label, *blocker, *popup;
  Button *a, *b, *okButton;
};

// A hit has two answers: the object is the topmost target under the point, and the widget is the
// button found on it or above it in the tree. The picture on A therefore reports itself as the
// object and A as the widget. A panel with no button above it still wins the hit and gives a null
// widget, which is how it blocks what lies behind.
TEST_F(UiHits, TheTopmostTargetDecidesAndHiddenPanelsAreNotHit) {
  struct Case {
    const char* name;
    float x, y;
    std::function<void()> arrange;
    Object* object;
    Component* widget;
  };
  const std::vector<Case> cases = {
      {"button A", 160, 180, [] {}, &a->object(), a},
      {"the picture on A reaches A", 200, 200, [] {}, label, a},
      {"empty screen hits the background only", 900, 600, [] {}, background, nullptr},
      {"B behind a blocking panel", 600, 200, [] {}, blocker, nullptr},
      {"a hidden popup is not hit", 160, 180, [&] { popup->setActive(false); }, &a->object(), a},
      {"a shown popup covers A", 200, 200, [&] { popup->setActive(true); }, popup, nullptr},
      {"its own button is hit", 150, 150, [&] { popup->setActive(true); }, &okButton->object(), okButton},
      {"a blocker that does not catch pointers", 600, 200,
       [&] { blocker->getComponent<Panel>()->raycastTarget = false; }, &b->object(), b},
      {"a disabled image is not a target", 600, 200, [&] { blocker->getComponent<Panel>()->setEnabled(false); },
       &b->object(), b},
      {"outside the screen", -5, 200, [] {}, nullptr, nullptr},
      {"a disabled canvas is not hit", 200, 200, [&] { canvas->setEnabled(false); }, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one tree, so whatever an earlier case switched is put back before the next
    // one arranges its own state. A case that changes something new needs its reset added here.
    popup->setActive(false);
    blocker->getComponent<Panel>()->raycastTarget = true;
    blocker->getComponent<Panel>()->setEnabled(true);
    canvas->setEnabled(true);
    c.arrange();
    UiHit h = ui->hitTest(c.x, c.y);
    EXPECT_EQ(h.object, c.object) << (h.object ? h.object->path() : "none");
    EXPECT_EQ(h.widget, c.widget);
  }
}

TEST_F(UiHits, AHigherSortOrderCanvasIsOnTop) {
  Object* overlay = engine.createObject("Overlay");
  auto* c2 = overlay->addComponent<Canvas>();
  Object* cover = widget("Cover", overlay);
  // The cover fills the screen, so at 200, 200 it competes with A and the sort order alone
  // decides: A is hit while the overlay is at -1, the cover once it is at 1.
  place(*cover, {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0, 0, 0});
  cover->addComponent<Panel>();
  c2->sortOrder = -1;
  EXPECT_EQ(ui->hitTest(200, 200).widget, a);
  c2->sortOrder = 1;
  EXPECT_EQ(ui->hitTest(200, 200).object, cover);
}

TEST_F(UiHits, ANestedCanvasIsItsOwnRootAndDrawsOnce) {
  Object* inner = widget("Inner", canvasObj);
  auto* c2 = inner->addComponent<Canvas>();
  c2->referenceWidth = 640;
  c2->referenceHeight = 360;  // twice the scale of the outer one
  Object* box = widget("Box", inner);
  place(*box, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 10, 0}, {5, 5, 0});
  box->addComponent<UiImage>();
  // The inner canvas scales by 1280 / 640 = 2, so the box at 5 units starts at pixel 10 and its 10
  // units become 20 pixels.
  UiRect r = ui->rectOf(*box);
  EXPECT_FLOAT_EQ(r.x, 10);
  EXPECT_FLOAT_EQ(r.w, 20);
  UiDrawList dl;
  ui->buildDrawList(dl, 1280, 720);
  std::size_t quads = 0;
  // A quad is two triangles, six entries in the list. The hidden popup and its button add nothing,
  // and a nested canvas drawn both as a child and as a root would bring the count to 7.
  for (auto& b : dl.batches) quads += b.triangles.size() / 6;
  // Background, A, A's picture, B, Blocker, and the box once.
  EXPECT_EQ(quads, 6u);
}

// The three counters run on through the whole test, so each check states running totals and not
// the events of its own step. A click needs press and release on the same button, while the
// release event goes to the button that was pressed, wherever the pointer ends up.
TEST_F(UiHits, PressReleaseAndClickFollowThePointer) {
  int press = 0, release = 0, click = 0;
  a->addPressListener([&] { ++press; });
  a->addReleaseListener([&] { ++release; });
  a->addClickListener([&] { ++click; });

  test::clickAt(engine, 200, 200);
  EXPECT_EQ(std::tuple(press, release, click), std::tuple(1, 1, 1));

  // Pressed on A, released elsewhere: a release, no click.
  test::pointer(engine, 200, 200, true);
  EXPECT_TRUE(a->pressed());
  test::pointer(engine, 900, 600, true);
  test::pointer(engine, 900, 600, false);
  EXPECT_EQ(std::tuple(press, release, click), std::tuple(2, 2, 1));
  EXPECT_FALSE(a->pressed());

  // Pressed elsewhere and dragged onto A: nothing.
  test::pointer(engine, 900, 600, true);
  test::pointer(engine, 200, 200, true);
  test::pointer(engine, 200, 200, false);
  EXPECT_EQ(std::tuple(press, release, click), std::tuple(2, 2, 1));

  // Not interactable: no events at all.
  a->interactable = false;
  test::clickAt(engine, 200, 200);
  EXPECT_EQ(std::tuple(press, release, click), std::tuple(2, 2, 1));
}

TEST_F(UiHits, TwoFingersHoldTwoButtonsAtOnce) {
  // It covers 950..1050 x 570..630, clear of the blocker, and has no image: the button itself is
  // enough to catch a pointer.
  Object* open = widget("Open", canvasObj);  // a second button not under the blocker
  place(*open, {0, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0}, {100, 60, 0}, {1000, 600, 0});
  auto* c = open->addComponent<Button>();
  auto& raw = engine.input().raw();
  // A touch is given as id, phase and position, and the list is replaced before each frame. The id
  // is what ties a finger to the button it holds, so ending finger 1 lets go of A while finger 2
  // keeps the other pressed.
  raw.touches = {{1, TouchPhase::Began, 200, 200}, {2, TouchPhase::Began, 1000, 600}};
  engine.runFrame(1.0 / 60);
  raw.touches = {{1, TouchPhase::Stationary, 200, 200}, {2, TouchPhase::Stationary, 1000, 600}};
  engine.runFrame(1.0 / 60);
  EXPECT_TRUE(a->pressed());
  EXPECT_TRUE(c->pressed());
  raw.touches = {{1, TouchPhase::Ended, 200, 200}, {2, TouchPhase::Stationary, 1000, 600}};
  engine.runFrame(1.0 / 60);
  EXPECT_FALSE(a->pressed());
  EXPECT_TRUE(c->pressed());
  // A finger that disappears without an end still lets go.
  raw.touches.clear();
  engine.runFrame(1.0 / 60);
  EXPECT_FALSE(c->pressed());
}

TEST_F(UiTree, DraggingASliderSetsItsValueFromThePointer) {
  Object* o = widget("Volume", canvasObj);
  // The slider spans x = 100..540 and its handle is 40 wide, so the handle's centre can travel 400
  // pixels from 120. A pointer at 320 is 200 / 400 = 0.5 of the way.
  place(*o, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {440, 40, 0}, {100, 100, 0});
  auto* s = o->addComponent<Slider>();
  std::vector<float> seen;
  s->addValueChangedListener([&](float v) { seen.push_back(v); });
  // The handle is as wide as the slider is tall: the value runs over x = 120..520.
  test::pointer(engine, 120, 120, true);
  EXPECT_FLOAT_EQ(s->value(), 0.0f);
  test::pointer(engine, 320, 125, true);
  EXPECT_FLOAT_EQ(s->value(), 0.5f);
  test::pointer(engine, 900, 400, true);  // beyond the end: clamped, still dragging
  EXPECT_FLOAT_EQ(s->value(), 1.0f);
  test::pointer(engine, 900, 400, false);
  test::pointer(engine, 220, 120, false);  // hovering does nothing
  EXPECT_FLOAT_EQ(s->value(), 1.0f);
  // The press at 120 left the value at 0, where it already was, so it raised no event. Had
  // hovering at 220 counted, a 0.25 would follow here.
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
}

// Three of the calls notify: 4.2, then -3 which clamps to 0, then 6.6 which rounds to 7. Repeating
// 4.2 changes nothing and the quiet setter skips the listeners.
TEST(SliderValue, ClampsRoundsAndNotifiesOnlyOnChange) {
  Engine e;
  auto* s = e.createObject("S")->addComponent<Slider>();
  int calls = 0;
  s->addValueChangedListener([&](float) { ++calls; });
  s->minValue = 0;
  s->maxValue = 10;
  s->setValue(4.2f);
  EXPECT_FLOAT_EQ(s->value(), 4.2f);
  s->setValue(4.2f);
  s->setValue(-3);
  EXPECT_FLOAT_EQ(s->value(), 0.0f);
  s->wholeNumbers = true;
  s->setValue(6.6f);
  EXPECT_FLOAT_EQ(s->value(), 7.0f);
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.7f);
  s->setValueWithoutNotify(2);
  EXPECT_EQ(calls, 3);
  s->current = 99;  // written directly, read clamped
  EXPECT_FLOAT_EQ(s->value(), 10.0f);
}

TEST(ImageFill, IsKeptWithinZeroAndOne) {
  Engine e;
  auto* img = e.createObject("Bar")->addComponent<UiImage>();
  for (auto [in, out] : {std::pair{0.4f, 0.4f}, {1.7f, 1.0f}, {-0.2f, 0.0f}}) {
    img->setFillAmount(in);
    EXPECT_FLOAT_EQ(img->fillAmount(), out);
  }
  // Writing the field goes past the setter, so the getter has to clamp as well.
  img->fill = 3;
  EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);
}

// The label is A's first child and so its marker. B has no children, which gives null.
TEST_F(UiHits, AButtonsMarkerIsItsFirstChild) {
  EXPECT_EQ(a->marker(), label);
  EXPECT_EQ(b->marker(), nullptr);
}

}  // namespace
}  // namespace sl
