// Static batching: still scenery merges into one mesh per material look and stretch of x,
// drawn exactly where the parts were; anything that may move or change is left alone.
#include "engine/render/static_batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

using namespace sl;

namespace {

// It has no behaviour at all: its mere presence on a holder must be enough to keep the parts below
// it out of a batch.
struct Spinner : Component {};  // stands for any gameplay script

// The members initialise in declaration order and depend on it: root needs engine, mats needs
// root, and material() needs both engine and mats. Moving a material above mats would read an
// unset pointer.
struct BatchScene {
  Engine engine;
  Object* root = engine.createObject("Level");
  Object* mats = engine.createObject("Materials", root);
  Material* stone = material("Stone", {0.5f, 0.5f, 0.5f, 1});
  // A separate pointer with equal values, so parts merge only if looks are compared by content
  // rather than by address.
  Material* stoneAgain = material("StoneAgain", {0.5f, 0.5f, 0.5f, 1});  // another component, same look
  Material* leaf = material("Leaf", {0.2f, 0.6f, 0.2f, 1});
  Material* glass = material("Glass", {0.8f, 0.9f, 1, 0.4f}, true);

  Material* material(const char* name, Color c, bool transparent = false) {
    Object* o = engine.createObject(name, mats);
    auto* m = o->addComponent<Material>();
    m->color = c;
    m->transparent = transparent;
    return m;
  }
  // A null parent means root, and a null material is passed on as it is for the case that tests a
  // part without one. The position is local to the parent.
  MeshRenderer* part(const std::string& name, Object* parent, Vec3 pos, Material* m, const char* mesh = "box") {
    Object* o = engine.createObject(name, parent ? parent : root);
    o->transform().setLocalPosition(pos);
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->setMaterial(m);
    return r;
  }
};

// Merged vertices are stored relative to the batch renderer's own object, so they are compared
// with the parts only after this transform.
Vec3 worldOf(const MeshRenderer& r, const MeshVertex& v) {
  return r.object().transform().transformPoint({v.px, v.py, v.pz});
}

// Five parts cover the ways a merge can go wrong: equal looks in two materials (A, B), a stretched
// part (B), a second look (C), a distant part (Far) and a mirrored one (Mirrored).
TEST(StaticBatch, StillPartsMergeByLookAndStretchAndDrawWhereTheyWere) {
  BatchScene s;
  MeshRenderer* a = s.part("A", nullptr, {0, 0.5f, 0}, s.stone);
  MeshRenderer* b = s.part("B", nullptr, {3, 0.5f, 2}, s.stoneAgain);
  b->object().transform().setLocalScale({2, 1, 1});
  MeshRenderer* c = s.part("C", nullptr, {5, 1, 0}, s.leaf, "sphere");
  MeshRenderer* far = s.part("Far", nullptr, {400, 0.5f, 0}, s.stone);
  MeshRenderer* mirrored = s.part("Mirrored", nullptr, {7, 0.5f, 0}, s.leaf);
  mirrored->object().transform().setLocalScale({-1, 1, 1});
  Object* batchObj = s.engine.createObject("World", s.root);
  auto* batch = batchObj->addComponent<StaticBatch>();
  // World is a sibling of the parts and has nothing below it, so without this flag it would find
  // nothing to merge.
  batch->includeParent = true;
  // Taken after the parts exist but before the first frame, which does the merging. The five parts
  // then leave the renderer's list and three merged meshes join it.
  const std::size_t before = s.engine.system<Renderer>().meshRenderers().size();
  s.engine.runFrames(1);

  EXPECT_EQ(batch->merged(), 5);
  // Stone near the start, leaf near the start, stone 400 m on: three meshes.
  ASSERT_EQ(batch->batches().size(), 3u);
  for (MeshRenderer* r : {a, b, c, far, mirrored}) EXPECT_FALSE(r->enabled()) << r->object().name;
  EXPECT_EQ(s.engine.system<Renderer>().meshRenderers().size(), before - 5 + 3);

  std::size_t tris = 0;
  for (auto& br : batch->batches()) tris += br->meshData()->triangleCount();
  // The four boxes are A, B, Far and Mirrored; C is the sphere. An equal total shows that no
  // triangle was lost or drawn twice.
  EXPECT_EQ(tris, 4 * meshes::primitive("box")->triangleCount() + meshes::primitive("sphere")->triangleCount());
  // Every merged triangle still faces the way its normals say, the mirrored box's included.
  for (auto& br : batch->batches()) {
    const MeshData& m = *br->meshData();
    for (std::size_t i = 0; i + 2 < m.submeshes[0].size(); i += 3) {
      const MeshVertex &va = m.vertices[m.submeshes[0][i]], &vb = m.vertices[m.submeshes[0][i + 1]],
                       &vc = m.vertices[m.submeshes[0][i + 2]];
      // The cross product gives the side the winding faces. A scale of -1 on one axis reverses the
      // winding, so the merge has to turn those triangles round or the mirrored box fails here.
      const Vec3 face =
          cross(Vec3(vb.px - va.px, vb.py - va.py, vb.pz - va.pz), Vec3(vc.px - va.px, vc.py - va.py, vc.pz - va.pz));
      if (face.length() < 1e-6f) continue;  // a sphere's poles
      EXPECT_GT(dot(face, Vec3(va.nx, va.ny, va.nz)), 0.0f) << "triangle " << i / 3;
    }
  }

  // The merged stone near the start spans box A and the stretched box B, in world space.
  MeshRenderer* nearStone = nullptr;
  // Colour alone matches two batches; the bound on x rules out the stone at 400.
  for (auto& br : batch->batches())
    if (br->sharedMaterial()->color == s.stone->color && br->meshData()->boundsMax.x < 100) nearStone = br.get();
  ASSERT_NE(nearStone, nullptr);
  // Starts inside out, so the first vertex sets both corners.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const MeshVertex& v : nearStone->meshData()->vertices) {
    Vec3 p = worldOf(*nearStone, v);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    // Normals stay unit length after the stretch.
    EXPECT_NEAR(Vec3(v.nx, v.ny, v.nz).length(), 1.0f, 1e-4f);
  }
  // Box A covers x from -0.5 to 0.5. Box B, centred at 3 and twice as wide, covers 2 to 4, so
  // together they span -0.5 to 4. In z, B sits at 2 and reaches 2.5.
  EXPECT_NEAR(lo.x, -0.5f, 1e-4f);
  EXPECT_NEAR(hi.x, 4.0f, 1e-4f);
  EXPECT_NEAR(lo.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hi.y, 1.0f, 1e-4f);
  EXPECT_NEAR(lo.z, -0.5f, 1e-4f);
  EXPECT_NEAR(hi.z, 2.5f, 1e-4f);
  // Each merged mesh draws with its own copy of the look.
  EXPECT_NE(nearStone->sharedMaterial(), s.stone);
  EXPECT_EQ(nearStone->sharedMaterial()->color, s.stone->color);
}

// Each case builds one part and states whether it may merge. A new rule for what counts as still
// scenery belongs in this table, with a merged and an unmerged example where both exist.
TEST(StaticBatch, WhatMayMoveOrChangeIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<MeshRenderer*(BatchScene&)> make;
    bool merged;
  };
  const Case cases[] = {
      {"a plain part",
       [](BatchScene& s) {
         return s.part("P", nullptr, {0, 0, 0}, s.stone);
       },
       true},
      {"a part with a solid collider (an obstacle a script may move)",
       [](BatchScene& s) {
         auto* r = s.part("P", nullptr, {0, 0, 0}, s.stone);
         r->object().addComponent<BoxCollider>();
         return r;
       },
       false},
      {"a tagged part",
       [](BatchScene& s) {
         auto* r = s.part("P", nullptr, {0, 0, 0}, s.stone);
         // The tag alone blocks the merge, without a collider or script, since other code can look
         // the object up by it.
         r->object().tag = "Ground";
         return r;
       },
       false},
      {"a part under a tagged holder",
       [](BatchScene& s) {
         Object* holder = s.engine.createObject("Finish", s.root);
         // The part itself is untagged here, so the check has to look at its ancestors as well as
         // at the part.
         holder->tag = "ss";
         return s.part("P", holder, {0, 0, 0}, s.stone);
       },
       false},
      {"a part under a plain holder",
       [](BatchScene& s) {
         // The counterpart to the tagged and scripted holders: an extra level in the tree doesn't
         // by itself stop a merge.
         return s.part("P", s.engine.createObject("Holder", s.root), {0, 0, 0}, s.stone);
       },
       true},
      {"a transparent part",
       [](BatchScene& s) {
         return s.part("P", nullptr, {0, 0, 0}, s.glass);
       },
       false},
      {"a part without a material",
       [](BatchScene& s) {
         return s.part("P", nullptr, {0, 0, 0}, nullptr);
       },
       false},
      {"a trigger",
       [](BatchScene& s) {
         auto* r = s.part("P", nullptr, {0, 0, 0}, s.stone);
         r->object().addComponent<BoxCollider>()->isTrigger = true;
         return r;
       },
       false},
      {"a part on a body",
       [](BatchScene& s) {
         auto* r = s.part("P", nullptr, {0, 0, 0}, s.stone);
         r->object().addComponent<BoxCollider>();
         r->object().addComponent<RigidBody>();
         return r;
       },
       false},
      {"a part under a scripted parent",
       [](BatchScene& s) {
         Object* holder = s.engine.createObject("Spinning", s.root);
         holder->addComponent<Spinner>();
         return s.part("P", holder, {0, 0, 0}, s.stone);
       },
       false},
      {"an inactive part",
       [](BatchScene& s) {
         auto* r = s.part("P", nullptr, {0, 0, 0}, s.stone);
         r->object().setActive(false);
         return r;
       },
       false},
      {"a part squashed to nothing (no normals to carry over)",
       [](BatchScene& s) {
         auto* r = s.part("P", nullptr, {0, 0, 0}, s.stone);
         // Carrying normals through a scale divides by it, which a zero in y makes impossible, so
         // the part has to stay as it is.
         r->object().transform().setLocalScale({1, 0, 1});
         return r;
       },
       false},
      {"a disabled renderer",
       [](BatchScene& s) {
         auto* r = s.part("P", nullptr, {0, 0, 0}, s.stone);
         r->setEnabled(false);
         return r;
       },
       false},
  };
  for (const Case& c : cases) {
    BatchScene s;
    MeshRenderer* r = c.make(s);
    // One case starts out disabled, so an unmerged part is held to its earlier state rather than
    // to being enabled.
    const bool wasEnabled = r->enabled();
    // The batch sits on root, above the part, so includeParent isn't needed. The plain case merges
    // below it, which also shows that a StaticBatch on an ancestor doesn't count as a script.
    auto* batch = s.root->addComponent<StaticBatch>();
    s.engine.runFrames(1);
    EXPECT_EQ(batch->merged(), c.merged ? 1 : 0) << c.what;
    EXPECT_EQ(batch->batches().size(), c.merged ? 1u : 0u) << c.what;
    EXPECT_EQ(r->enabled(), c.merged ? false : wasEnabled) << c.what;
  }
}

// Both parts share a material and lie 1 apart, so only their place in the tree can explain why one
// merges and the other doesn't.
TEST(StaticBatch, WithoutIncludeParentOnlyItsOwnSubtreeMerges) {
  BatchScene s;
  Object* world = s.engine.createObject("World", s.root);
  MeshRenderer* inside = s.part("Inside", world, {0, 0, 0}, s.stone);
  MeshRenderer* beside = s.part("Beside", nullptr, {1, 0, 0}, s.stone);
  auto* batch = world->addComponent<StaticBatch>();
  s.engine.runFrames(1);
  EXPECT_EQ(batch->merged(), 1);
  EXPECT_FALSE(inside->enabled());
  EXPECT_TRUE(beside->enabled());
  // A second build finds nothing new and leaves its own merged meshes alone.
  EXPECT_EQ(batch->build(), 0);
  EXPECT_EQ(batch->batches().size(), 1u);
}

// A part may drop its mesh after the merge only if it can produce it again, from its fields or
// from a builder. A mesh handed over has no such source, so dropping it would lose it for good.
TEST(StaticBatch, MergedPartsLetGoOfMeshesTheyCanMakeAgain) {
  BatchScene s;
  struct Case {
    const char* what;
    std::function<void(MeshRenderer&)> shape;
    bool kept;  // the part holds its mesh after the merge
  };
  auto lathe = [](MeshRenderer& r) {
    r.mesh = "lathe";
    r.profile = {{0, 0, 0}, {1, 0, 0}, {0.2f, 2, 0}, {0, 2.2f, 0}};
    r.segments = 7;
  };
  auto built = [](MeshRenderer& r) {
    // The builder can run more than once, so it must return the same mesh each time; this one uses
    // constants only.
    r.setMeshBuilder([] { return meshes::extrudedProfile({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 2, 0}}, 3); });
  };
  auto given = [](MeshRenderer& r) { r.setMeshData(std::make_shared<MeshData>(meshes::sphere(9))); };
  const std::vector<Case> cases{{"a lathe from its fields", lathe, false},
                                {"a mesh from a builder", built, false},
                                {"a mesh handed over", given, true}};
  std::vector<MeshRenderer*> parts;
  std::vector<std::vector<float>> before;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    MeshRenderer* r = s.part(cases[i].what, nullptr, {static_cast<float>(i) * 5, 0, 0}, s.stone);
    cases[i].shape(*r);
    std::vector<float> xyz;
    // Calling meshData() here makes the mesh exist before the merge, so finding it gone later
    // proves that it was released.
    for (const MeshVertex& v : r->meshData()->vertices) xyz.insert(xyz.end(), {v.px, v.py, v.pz});
    before.push_back(xyz);
    parts.push_back(r);
  }
  s.engine.createObject("World", s.root)->addComponent<StaticBatch>()->includeParent = true;
  s.engine.runFrames(1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    MeshRenderer* r = parts[i];
    EXPECT_FALSE(r->enabled()) << "merged";
    // This has to come before the meshData() call below, which would make a released mesh again
    // and hide the difference.
    EXPECT_EQ(r->meshBuilt(), cases[i].kept);
    // Enabled again, it draws the mesh it had.
    r->setEnabled(true);
    std::vector<float> xyz;
    for (const MeshVertex& v : r->meshData()->vertices) xyz.insert(xyz.end(), {v.px, v.py, v.pz});
    // Exact float equality, in vertex order: a mesh made again must match the first one, not just
    // resemble it.
    EXPECT_EQ(xyz, before[i]);
  }
}

}  // namespace
