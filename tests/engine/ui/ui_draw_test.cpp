// The draw list the renderer gets, text rendering and rich-text links, and events bound
// from a scene file.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_fixture.h"
#include "engine/ui/ui_shapes.h"

namespace sl {

// Records what the widgets' events called.
class UiProbe : public Component {
 public:
  // Each event with an argument appends to a list rather than overwriting, so a test can check the
  // order and number of calls as well as the last value.
  int clicks = 0;
  std::vector<int> ints;
  std::vector<float> floats;
  void clicked() { ++clicks; }
  void got(int v) { ints.push_back(v); }
  void level(float v) { floats.push_back(v); }
};
// The strings here are the "op" names that a scene file binds to, and UiProbe is the "component"
// name. EventsBoundInTheSceneFileCallOperations uses all of them in its JSON, so a rename has to
// be made in both places.
SL_REGISTER_COMPONENT(UiProbe) {
  reg.op("clicked", &UiProbe::clicked);
  reg.op("got", &UiProbe::got);
  reg.op("level", &UiProbe::level);
}

namespace {

using test::place;

// Sums half the absolute cross product of each vertex triple, so winding does not matter.
// Overlapping triangles count twice, which means a shape that matches its expected area also does
// not paint over itself. For example (0,0), (10,0), (10,10) gives |10*10 - 10*0| / 2 = 50.
float triangleArea(const std::vector<UiVertex>& v) {
  float a = 0;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3)
    a += std::abs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) * 0.5f;
  return a;
}

// Starts inside out, so the first vertex replaces all four limits. For an empty list it stays that
// way, with x0 above x1.
struct Bounds {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds bounds(const std::vector<UiVertex>& v) {
  Bounds b;
  for (const auto& p : v)
    b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  return b;
}

// Tests place widgets under one canvas on a 1280x720 screen, where one canvas unit comes out as
// one pixel, so the expected numbers can be read straight from the positions and sizes given to
// box().
class UiDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    test::setScreen(engine, 1280, 720);
    canvasObj = engine.createObject("Canvas");
    canvasObj->addComponent<Canvas>();
  }
  // Builds the list on demand without running a frame, so a change to a widget must show up in the
  // very next call. The size is passed in and need not match the input's screen. EXPECT does not
  // stop the function, hence the second check before the pointer is used.
  UiDrawList draw(int w = 1280, int h = 720) {
    UiDrawList out;
    auto* p = engine.service<UiDrawProvider>();
    EXPECT_NE(p, nullptr);
    if (p) p->buildDrawList(out, w, h);
    return out;
  }
  // Anchors and pivot are all zero, so pos is the bottom-left corner measured from the parent's,
  // with y going up. Position {100, 100} and size {200, 100} cover x 100 to 300 and y 100 to 200.
  Object* box(const std::string& name, Vec3 pos, Vec3 size, Object* parent = nullptr) {
    Object* o = engine.createObject(name, parent ? parent : canvasObj);
    place(*o, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, size, pos);
    return o;
  }
  Engine engine;
  Object* canvasObj = nullptr;
};

// Each shape covers the area it should (a stroke its length times its width, a disc nearly
// pi r^2, a band the area under its polyline, cut at the clip edges) and nothing outside it.
TEST(UiShapesTest, ShapesCoverTheirAreaAndStayInTheirBounds) {
  struct Case {
    const char* what;
    void (*draw)(UiShapes&);
    float area;
    Bounds box;
  };
  const Color w{1, 1, 1, 1};
  // The draw functions are plain function pointers, so their lambdas cannot capture. A static can
  // be named inside them without a capture.
  static const Color white = w;
  const Case cases[] = {
      {"line",
       [](UiShapes& s) {
         s.line({10, 10}, {110, 10}, 4, white);
       },
       400,
       {10, 8, 110, 12}},
      {"diagonal",
       [](UiShapes& s) {
         // A 3-4-5 line: length 50 times width 2 gives 100. Half the width, 1, is laid off along
         // the normal (-0.8, 0.6) and its opposite, which pushes the box out by 0.8 in x and 0.6
         // in y.
         s.line({0, 0}, {30, 40}, 2, white);
       },
       100,
       {-0.8f, -0.6f, 30.8f, 40.6f}},
      {"zero length",
       [](UiShapes& s) {
         // A line without length has no direction to widen along, so no triangles may come out.
         // The empty box of this case is not compared.
         s.line({5, 5}, {5, 5}, 4, white);
       },
       0,
       {}},
      {"disc",
       [](UiShapes& s) {
         // The 1% tolerance allows about 3.14 here, which limits how coarse the disc may be: 16
         // sides would cover 306.1 and fail, 32 sides cover 312.1 and pass.
         s.circle({50, 50}, 10, white);
       },
       314.16f,
       {40, 40, 60, 60}},
      {"square",
       [](UiShapes& s) {
         // The second argument is half the side: 5 gives a 10 by 10 square around the centre.
         s.square({20, 30}, 5, white);
       },
       100,
       {15, 25, 25, 35}},
      {"band",
       [](UiShapes& s) {
         // Two trapezoids down to the base at 0, each 10 wide with a mean height of 15, so 150 +
         // 150 = 300.
         s.band({{0, 10}, {10, 20}, {20, 10}}, 0, white);
       },
       300,
       {0, 0, 20, 20}},
      {"clipped band",
       [](UiShapes& s) {
         // The last two arguments are the clip edges in x. Of the 40 units from -10 to 30 only 0
         // to 20 remain, at height 10, so 200.
         s.band({{-10, 10}, {30, 10}}, 0, white, 0, 20);
       },
       200,
       {0, 0, 20, 10}},
      {"convex",
       [](UiShapes& s) {
         s.convex({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, white);
       },
       100,
       {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    Engine engine;
    auto* s = engine.createObject("S")->addComponent<UiShapes>();
    c.draw(*s);
    const float tolerance = std::max(1.0f, c.area * 0.01f);
    EXPECT_NEAR(triangleArea(s->triangles()), c.area, tolerance) << c.what;
    // The tolerance of at least 1 would let slivers through, so a zero area also demands an empty
    // list. There are no bounds to compare after that.
    if (c.area == 0) {
      EXPECT_TRUE(s->triangles().empty()) << c.what;
      continue;
    }
    const Bounds b = bounds(s->triangles());
    EXPECT_NEAR(b.x0, c.box.x0, 0.1f) << c.what;
    EXPECT_NEAR(b.y0, c.box.y0, 0.1f) << c.what;
    EXPECT_NEAR(b.x1, c.box.x1, 0.1f) << c.what;
    EXPECT_NEAR(b.y1, c.box.y1, 0.1f) << c.what;
  }
}

// Shapes are painted where their object stands in the canvas: over the parent's image, under
// the children's, and in the colour-safe palette when the player chose it.
TEST_F(UiDraw, ShapesPaintInTheCanvasOrderAndTakeTheColourSafePalette) {
  Object* back = box("Back", {0, 0, 0}, {1280, 720, 0});
  back->addComponent<UiImage>()->color = {0, 0, 1, 1};
  Object* holder = box("Shapes", {0, 0, 0}, {0, 0, 0}, back);
  auto* shapes = holder->addComponent<UiShapes>();
  const Color red{1, 0, 0, 1};
  shapes->line({0, 100}, {200, 100}, 3, red);
  Object* label = box("Label", {0, 0, 0}, {50, 50, 0}, holder);
  label->addComponent<UiImage>()->color = {0, 1, 0, 1};
  engine.runFrame(1.0 / 60);

  UiDrawList dl = draw();
  std::vector<Color> order;
  // Each of the three items is one quad of six vertices, so every sixth vertex gives one colour
  // per item, however the quads are split into batches.
  for (const UiBatch& b : dl.batches)
    for (std::size_t i = 0; i < b.triangles.size(); i += 6) order.push_back(b.triangles[i].color);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].b, 1);  // the parent's image first
  EXPECT_EQ(order[1].r, 1);  // the shapes over it
  EXPECT_EQ(order[2].g, 1);  // the child's image on top

  // The line is not drawn again and no frame is run, so the palette has to be applied while the
  // list is built, from the red that the shapes still hold.
  engine.settings().setInt(kColourSafeKey, 1);
  dl = draw();
  const Color safe = colourSafe(red);
  bool found = false;
  for (const UiBatch& b : dl.batches)
    for (const UiVertex& v : b.triangles) found |= v.color.r == safe.r && v.color.g == safe.g && v.color.b == safe.b;
  EXPECT_TRUE(found);
  // Without this the search above would also pass if colourSafe() returned its argument unchanged.
  EXPECT_FALSE(safe.r == red.r && safe.g == red.g && safe.b == red.b) << "the palette must change red";
}

TEST_F(UiDraw, ImagesBecomeQuadsInPaintersOrderWithTheirFill) {
  struct Case {
    const char* method;
    float fill;
    float expectArea;
    float expectRight;
  };
  // The bar is 200 by 100 with its left edge at 100. "none" ignores the 0.3 and keeps all 20000.
  // Horizontal 0.25 keeps 50 units, ending at 150. Radial 0.6 is half the bar plus a triangle of
  // height 50 and base 50 * tan(36°) = 36.3, about 10908 in all.
  for (const Case& c : {Case{"none", 0.3f, 20000, 300}, Case{"horizontal", 0.25f, 5000, 150},
                        Case{"radial", 0.25f, 5000, 300}, Case{"radial", 0.5f, 10000, 300},
                        // Past half a turn the sweep crosses the bottom edge 36 degrees beyond its centre.
                        Case{"radial", 0.6f, 10000 + 0.5f * 50 * 50 * std::tan(36 * 3.14159265f / 180), 300},
                        Case{"horizontal", 0.0f, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.fill);
    Object* o = box("Bar", {100, 100, 0}, {200, 100, 0});
    auto* img = o->addComponent<UiImage>();
    img->color = {1, 0, 0, 1};
    img->fillMethod = c.method;
    img->setFillAmount(c.fill);
    UiDrawList dl = draw();
    EXPECT_EQ(dl.screenWidth, 1280);
    if (c.expectArea == 0) {
      EXPECT_TRUE(dl.batches.empty());
    } else {
      ASSERT_EQ(dl.batches.size(), 1u);
      EXPECT_NEAR(triangleArea(dl.batches[0].triangles), c.expectArea, 1.0f);
      EXPECT_NEAR(bounds(dl.batches[0].triangles).x1, c.expectRight, 0.01f);
      EXPECT_EQ(dl.batches[0].triangles[0].color, (Color{1, 0, 0, 1}));
    }
    // The bar has to be gone before the next case, which expects a single batch, or none, from its
    // own bar alone.
    o->destroy();
    engine.flushDestroyed();
  }
}

TEST_F(UiDraw, RadialFillStartsAtTheTopAndTurnsClockwise) {
  Object* o = box("Dial", {0, 0, 0}, {100, 100, 0});
  auto* img = o->addComponent<UiImage>();
  img->fillMethod = "radial";
  img->setFillAmount(0.25f);
  auto b = bounds(draw().batches.at(0).triangles);
  // The quarter from 12 to 3 o'clock: the top-right square.
  EXPECT_NEAR(b.x0, 50, 0.01f);
  // Together with x this fixes both start and direction: turning the other way would fill x 0 to
  // 50, and starting at the bottom would fill y 0 to 50.
  EXPECT_NEAR(b.y0, 50, 0.01f);
  EXPECT_NEAR(b.x1, 100, 0.01f);
  EXPECT_NEAR(b.y1, 100, 0.01f);
}

TEST_F(UiDraw, HiddenObjectsAndDisabledWidgetsDrawNothingAndChildrenDrawOverParents) {
  Object* parent = box("Parent", {0, 0, 0}, {100, 100, 0});
  parent->addComponent<Panel>()->color = {0, 0, 1, 1};
  Object* child = box("Child", {10, 10, 0}, {20, 20, 0}, parent);
  child->addComponent<UiImage>()->color = {0, 1, 0, 1};
  Object* hidden = box("Hidden", {0, 0, 0}, {50, 50, 0});
  hidden->addComponent<Panel>();
  hidden->setActive(false);
  Object* off = box("Off", {0, 0, 0}, {50, 50, 0});
  off->addComponent<Panel>()->setEnabled(false);

  UiDrawList dl = draw();
  ASSERT_EQ(dl.batches.size(), 1u) << "plain quads share one batch";
  const auto& t = dl.batches[0].triangles;
  // Two quads of six vertices, parent and child. Had the inactive object or the disabled panel
  // been drawn, each would have added six more.
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t[0].color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(t[6].color, (Color{0, 1, 0, 1}));
}

TEST_F(UiDraw, AButtonTintsItsImageWhilePressedAndWhenDisabled) {
  Object* o = box("Btn", {100, 100, 0}, {100, 100, 0});
  o->addComponent<UiImage>()->color = {1, 1, 1, 1};
  auto* b = o->addComponent<Button>();
  b->pressedColor = {0.5f, 0.5f, 0.5f, 1};
  b->disabledColor = {1, 1, 1, 0.25f};
  EXPECT_EQ(draw().batches[0].triangles[0].color, (Color{1, 1, 1, 1}));
  test::pointer(engine, 150, 150, true);
  EXPECT_EQ(draw().batches[0].triangles[0].color, (Color{0.5f, 0.5f, 0.5f, 1}));
  // Released before the button is disabled, so that the last check sees the disabled tint without
  // a press still held.
  test::pointer(engine, 150, 150, false);
  b->interactable = false;
  EXPECT_EQ(draw().batches[0].triangles[0].color, (Color{1, 1, 1, 0.25f}));
}

TEST_F(UiDraw, TheCanvasScalesWidgetsToTheScreen) {
  Object* o = box("Box", {100, 100, 0}, {200, 100, 0});
  o->addComponent<UiImage>();
  // Twice the width and height gives a scale of 2, so the left edge goes from 100 to 200 and the
  // top from 200 to 400. The input still reports 1280x720: the scale follows the size passed to
  // draw().
  auto b = bounds(draw(2560, 1440).batches.at(0).triangles);
  EXPECT_NEAR(b.x0, 200, 0.01f);
  EXPECT_NEAR(b.y1, 400, 0.01f);
}

// Alpha-weighted centre of a text run's picture, in screen pixels.
struct Ink {
  // The coverage is a sum of alphas from 0 to 1, so it counts fully inked pixels.
  float coverage = 0, cx = 0, cy = 0;
};
// Expects a batch with a picture, drawn one pixel to one pixel within its bounds. An outline would
// widen those bounds and shift the result. Image rows run down while screen y runs up, so row 0
// lies just under bb.y1.
Ink inkOf(const UiBatch& b) {
  Ink ink;
  const Image& img = *b.image;
  auto bb = bounds(b.triangles);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      float a = img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3] / 255.0f;
      ink.coverage += a;
      ink.cx += a * (bb.x0 + x + 0.5f);
      ink.cy += a * (bb.y1 - y - 0.5f);
    }
  // Turns the weighted sums into a mean. A blank picture keeps the centre at 0 instead of dividing
  // by zero.
  if (ink.coverage > 0) ink.cx /= ink.coverage, ink.cy /= ink.coverage;
  return ink;
}

TEST_F(UiDraw, TextIsRenderedWithTheUiFontAlignedInItsRectangle) {
  ASSERT_FALSE(defaultFontPath(engine.assetsDir(), false).empty()) << "install fonts-dejavu-core (scripts/setup.sh)";
  struct Case {
    const char* align;
    float expectCx, expectCy;  // rough, the ink centre
    float tolerance;
  };
  // The box centre is 200 + 400 / 2 = 400 by 200 + 200 / 2 = 300. The corner cases leave their
  // numbers at 0 because they are checked by the edges of the picture, not by its ink.
  for (const Case& c : {Case{"MiddleCenter", 400, 300, 6}, Case{"UpperLeft", 0, 0, 0}, Case{"LowerRight", 0, 0, 0}}) {
    SCOPED_TRACE(c.align);
    Object* o = box("Label", {200, 200, 0}, {400, 200, 0});  // 200..600 x 200..400
    auto* t = o->addComponent<Text>();
    t->text = "Stunt";
    t->fontSize = 40;
    t->color = {1, 1, 0, 1};
    t->alignment = c.align;
    UiDrawList dl = draw();
    ASSERT_EQ(dl.batches.size(), 1u);
    const UiBatch& b = dl.batches[0];
    ASSERT_TRUE(b.image);
    EXPECT_EQ(b.triangles[0].color, (Color{1, 1, 0, 1}));
    Ink ink = inkOf(b);
    EXPECT_GT(ink.coverage, 200.0f) << "glyphs were drawn";
    auto bb = bounds(b.triangles);
    EXPECT_GE(bb.x0, 200);
    EXPECT_LE(bb.x1, 600);
    EXPECT_GE(bb.y0, 200);
    EXPECT_LE(bb.y1, 400);
    EXPECT_NEAR(bb.y1 - bb.y0, 47, 6) << "one line of 40 px type";
    if (std::string(c.align) == "MiddleCenter") {
      EXPECT_NEAR(ink.cx, c.expectCx, c.tolerance);
      EXPECT_NEAR(ink.cy, c.expectCy, c.tolerance);
    } else if (std::string(c.align) == "UpperLeft") {
      EXPECT_NEAR(bb.x0, 200, 1);
      EXPECT_NEAR(bb.y1, 400, 1);
    } else {
      EXPECT_NEAR(bb.x1, 600, 1);
      EXPECT_NEAR(bb.y0, 200, 1);
    }
    o->destroy();
    engine.flushDestroyed();
  }
}

TEST_F(UiDraw, AnOutlinedTextDrawsARingUnderItsWordsThatFadesWithThem) {
  Object* o = box("Score", {200, 200, 0}, {400, 100, 0});
  auto* t = o->addComponent<Text>();
  t->text = "SCORE : 0";
  t->fontSize = 36;
  // Measured before the outline is set, as the reference for the vertex count and bounds below.
  const std::size_t plain = draw().batches.at(0).triangles.size();
  const Bounds plainBounds = bounds(draw().batches.at(0).triangles);
  t->outlineColor = {0, 0, 0, 0.8f};
  t->outlineWidth = 3;
  t->color = {1, 1, 1, 0.5f};  // half faded, as a callout on its way out
  UiDrawList dl = draw();
  ASSERT_EQ(dl.batches.size(), 1u) << "the ring shares the words' picture";
  const auto& tri = dl.batches[0].triangles;
  ASSERT_EQ(tri.size(), plain * 5) << "four offset copies and the words";
  // The ring's alpha is multiplied by the text's: 0.8 * 0.5 = 0.4. The copies come first in the
  // list so that the words are painted over them.
  for (std::size_t i = 0; i < plain * 4; ++i) ASSERT_EQ(tri[i].color, (Color{0, 0, 0, 0.4f})) << i;
  for (std::size_t i = plain * 4; i < tri.size(); ++i) ASSERT_EQ(tri[i].color, t->color) << "the words on top";
  const Bounds ringed = bounds(tri);
  EXPECT_NEAR(ringed.x0, plainBounds.x0 - 3, 0.01f);
  EXPECT_NEAR(ringed.x1, plainBounds.x1 + 3, 0.01f);
  EXPECT_NEAR(ringed.y1 - ringed.y0, plainBounds.y1 - plainBounds.y0 + 6, 0.01f);
  t->outlineWidth = 0;
  EXPECT_EQ(draw().batches.at(0).triangles.size(), plain) << "no width, no ring";
}

TEST_F(UiDraw, TextIsRenderedOnceUntilItChangesAndWrapsAtItsWidth) {
  Object* o = box("Label", {0, 0, 0}, {300, 300, 0});
  auto* t = o->addComponent<Text>();
  t->text = "Score 100";
  // Compares which picture is used, not its pixels. The colour travels in the vertices, so only a
  // change of the words needs a new one.
  auto first = draw().batches.at(0).image;
  t->color = {1, 0, 0, 1};
  EXPECT_EQ(draw().batches.at(0).image, first) << "a colour change keeps the rendering";
  t->text = "Score 200";
  EXPECT_NE(draw().batches.at(0).image, first);
  t->text = "one two three four five six seven eight nine ten";
  UiDrawList dl = draw();
  ASSERT_GT(dl.batches.size(), 1u) << "wrapped onto several lines";
  // Half a pixel of slack over the box width of 300.
  for (const auto& b : dl.batches) EXPECT_LE(bounds(b.triangles).x1, 300.5f);
  t->text = "line one\nline two";
  EXPECT_EQ(draw().batches.size(), 2u);
}

TEST(RichTextMarkup, SplitsLinksAndDropsStyleTags) {
  std::vector<std::string> names;
  // The style tags vanish without splitting the text, so " and the " stays one segment and the
  // total is five. A segment's link is an index into names, or -1 for plain text, and the link
  // name may be quoted or bare.
  auto segs =
      parseRichText("Read our <link=\"privacy\">Privacy Policy</link> and <b>the</b> <link=terms>Terms</link>.", names);
  EXPECT_EQ(names, (std::vector<std::string>{"privacy", "terms"}));
  std::string plain;
  for (auto& s : segs) plain += s.text;
  EXPECT_EQ(plain, "Read our Privacy Policy and the Terms.");
  ASSERT_EQ(segs.size(), 5u);
  EXPECT_EQ(segs[1].text, "Privacy Policy");
  EXPECT_EQ(segs[1].link, 0);
  EXPECT_EQ(segs[3].link, 1);
  EXPECT_EQ(segs[4].link, -1);
  // A stray bracket is text.
  segs = parseRichText("a < b", names);
  EXPECT_EQ(segs.at(0).text, "a < b");
}

TEST_F(UiDraw, ClickingALinkRaisesItsName) {
  Object* o = box("Consent", {100, 100, 0}, {800, 60, 0});
  auto* rt = o->addComponent<RichText>();
  // Short enough to stay on one line in the 800 wide box. A wrap would add runs and shift the
  // batch indexes used below.
  rt->text = "Read the <link=\"privacy\">Privacy Policy</link> or <link=\"terms\">Terms</link> now";
  rt->alignment = "MiddleLeft";
  rt->fontSize = 30;
  std::vector<std::string> clicked;
  rt->addLinkListener([&](const std::string& n) { clicked.push_back(n); });
  UiDrawList dl = draw();
  // Runs: plain, link, plain, link, plain; the links in the link colour.
  ASSERT_EQ(dl.batches.size(), 5u);
  EXPECT_EQ(dl.batches[1].triangles[0].color, rt->linkColor);
  auto privacy = bounds(dl.batches[1].triangles);
  auto terms = bounds(dl.batches[3].triangles);
  auto plain = bounds(dl.batches[0].triangles);

  test::clickAt(engine, (privacy.x0 + privacy.x1) / 2, (privacy.y0 + privacy.y1) / 2);
  // A click on plain text must add nothing to the list.
  test::clickAt(engine, (plain.x0 + plain.x1) / 2, (plain.y0 + plain.y1) / 2);
  test::clickAt(engine, (terms.x0 + terms.x1) / 2, (terms.y0 + terms.y1) / 2);
  // Pressed on one link, released on the other: no click.
  test::pointer(engine, (privacy.x0 + privacy.x1) / 2, (privacy.y0 + privacy.y1) / 2, true);
  test::pointer(engine, (terms.x0 + terms.x1) / 2, (terms.y0 + terms.y1) / 2, false);
  // Two entries for four gestures: neither the click on plain text nor the press dragged from one
  // link to the other counted.
  EXPECT_EQ(clicked, (std::vector<std::string>{"privacy", "terms"}));
  EXPECT_EQ(rt->lastLinkClicked(), "terms");
  EXPECT_EQ(rt->linkNames(), (std::vector<std::string>{"privacy", "terms"}));
}

TEST(UiScene, EventsBoundInTheSceneFileCallOperations) {
  test::TempAssets assets("ui_scene");
  assets.write("scenes/Widgets.json", R"({"objects": [
    {"name": "Probe", "components": [{"type": "UiProbe"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceWidth": 640, "referenceHeight": 360}],
     "children": [
       {"name": "Play", "position": [-100, 0, 0],
        "components": [{"type": "RectTransform", "size": [120, 40, 0]}, {"type": "Image", "color": [0.2, 0.6, 0.2, 1]},
                       {"type": "Button",
                        "onClick": [{"target": "Probe", "component": "UiProbe", "op": "clicked"}],
                        "onPress": [{"target": "Probe", "component": "UiProbe", "op": "got", "arg": 1}],
                        "onRelease": [{"target": "Probe", "component": "UiProbe", "op": "got", "arg": 2}]}]},
       {"name": "Volume", "position": [100, 0, 0],
        "components": [{"type": "RectTransform", "size": [220, 20, 0]},
                       {"type": "Slider", "value": 0.25,
                        "onValueChanged": [{"target": "Probe", "component": "UiProbe", "op": "level"}]}]},
       {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 1, 0], "anchorMax": [1, 1, 0],
                                       "pivot": [0.5, 1, 0], "size": [0, 20, 0]},
                                      {"type": "Panel", "fillMethod": "horizontal", "fillAmount": 0.5}]},
       {"name": "Title", "components": [{"type": "Text", "text": "Stuntline", "fontSize": 20, "alignment": "UpperCenter"}]}
     ]}
  ]})");
  EngineOptions opt;
  // The folder has to be set before the engine is built from these options.
  opt.assetsDir = assets.path();
  Engine e(opt);
  test::setScreen(e, 1280, 720);  // twice the reference size
  e.loadSceneNow("Widgets");
  auto* probe = e.find("Probe")->getComponent<UiProbe>();
  auto& ui = e.system<UiSystem>();
  UiRect play = ui.rectOf(*e.find("Canvas/Play"));
  // Scale 2 puts the centre at 640. The position of -100 moves it left by 200 and half of the 240
  // wide button takes another 120, so the left edge is at 320.
  EXPECT_NEAR(play.x, 640 - 100 * 2 - 120, 0.01f);  // centre, moved left, half its width
  EXPECT_NEAR(play.w, 240, 0.01f);
  test::clickAt(e, play.centerX(), play.centerY());
  EXPECT_EQ(probe->clicks, 1);
  // The press handler passes 1 and the release handler 2, so the list also proves their order.
  EXPECT_EQ(probe->ints, (std::vector<int>{1, 2}));

  auto* slider = e.find("Canvas/Volume")->getComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  UiRect vol = ui.rectOf(slider->object());
  // The ends of the slider's travel lie half its height inside the rectangle: with a width of 440
  // and a height of 40, it is pressed 20 in from the left for 0 and released 20 in from the right
  // for 1.
  test::pointer(e, vol.x + vol.h / 2, vol.centerY(), true);
  test::pointer(e, vol.x + vol.w - vol.h / 2, vol.centerY(), false);
  // Exactly two calls: loading the value 0.25 raised no event, and the frame that lets go still
  // took the new pointer position.
  EXPECT_EQ(probe->floats, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(e.find("Canvas/Bar")->getComponent<Panel>()->fillAmount(), 0.5f);
  EXPECT_NE(e.find("Canvas/Title")->getComponent<Text>(), nullptr);
}

}  // namespace
}  // namespace sl
