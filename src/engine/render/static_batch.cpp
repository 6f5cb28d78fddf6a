#include "engine/render/static_batch.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"

namespace sl {

SL_REGISTER_COMPONENT(StaticBatch) {
  reg.field("includeParent", &StaticBatch::includeParent).field("chunkLength", &StaticBatch::chunkLength);
}

namespace {

// Scenery only: untagged, and nothing on it but renderers and materials. Tagged objects are
// what gameplay looks for; anything with a collider is something the bike meets, which a
// script elsewhere may move (its collider would move, its frozen picture would not).
bool still(const Object& o) {
  if (o.tag != "Untagged") return false;
  for (auto& c : o.components()) {
    Component* p = c.get();
    if (dynamic_cast<MeshRenderer*>(p) || dynamic_cast<Material*>(p) || dynamic_cast<StaticBatch*>(p)) continue;
    return false;
  }
  return true;
}

// Everything that changes how a material draws: equal looks share a merged mesh.
using Look = std::tuple<float, float, float, float, std::string, float, float, float, float, bool, bool>;
Look lookOf(const Material& m) {
  return {m.color.r,         m.color.g,        m.color.b,        m.color.a,     m.texture.path, m.textureOffset.x,
          m.textureOffset.y, m.textureScale.x, m.textureScale.y, m.transparent, m.unlit};
}

struct Group {
  Material* look = nullptr;
  bool shadows = false;
  MeshData mesh;
};

}  // namespace

void StaticBatch::onFirstFrame() { build(); }

int StaticBatch::build() {
  Object* root = &object();
  if (includeParent && root->transform().parent()) root = root->transform().parent();
  const Transform& self = transform();
  const Quat toLocal = self.rotation().conjugate();

  std::map<std::tuple<Look, long, bool>, Group> groups;
  std::vector<MeshRenderer*> taken;
  std::vector<Object*> stack{root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (!o->activeSelf() || o->destroyed()) continue;
    if (o != root && !still(*o)) continue;
    for (Object* ch : o->transform().children()) {
      // Earlier batches are already merged meshes.
      bool ours = false;
      for (auto& b : batches_)
        if (b && &b->object() == ch) ours = true;
      if (!ours) stack.push_back(ch);
    }
    if (o == root && !still(*o)) continue;
    for (MeshRenderer* r : o->getComponents<MeshRenderer>()) {
      if (!r->isActiveAndEnabled()) continue;
      auto md = r->meshData();
      const auto& mats = r->sharedMaterials();
      if (!md || md->submeshes.empty() || mats.empty()) continue;
      bool usable = true;
      for (auto& m : mats)
        if (!m || m->transparent) usable = false;
      if (!usable) continue;

      const Transform& t = o->transform();
      const Vec3 s = t.lossyScale();
      if (s.x == 0 || s.y == 0 || s.z == 0) continue;  // squashed flat: nothing to draw, no normals
      const Quat rot = t.rotation();
      const bool mirrored = s.x * s.y * s.z < 0;
      const Vec3 centre = t.transformPoint((md->boundsMin + md->boundsMax) * 0.5f);
      const long chunk = static_cast<long>(std::floor(centre.x / std::max(1.0f, chunkLength)));
      const std::size_t draws = std::max(md->submeshes.size(), mats.size());
      for (std::size_t i = 0; i < draws; ++i) {
        const auto& idx = md->submeshes[std::min(i, md->submeshes.size() - 1)];
        Material* mat = mats[std::min(i, mats.size() - 1)].get();
        Group& g = groups[{lookOf(*mat), chunk, r->castShadows}];
        if (!g.look) {
          g.look = mat;
          g.shadows = r->castShadows;
          g.mesh.submeshes.resize(1);
        }
        // Copy the vertices this submesh uses, moved into the batch's space.
        std::map<std::uint32_t, std::uint32_t> remap;
        auto& out = g.mesh.submeshes[0];
        for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
          std::uint32_t tri[3];
          for (int j = 0; j < 3; ++j) {
            const std::uint32_t src = idx[k + static_cast<std::size_t>(j)];
            auto it = remap.find(src);
            if (it == remap.end()) {
              const MeshVertex& v = md->vertices[src];
              const Vec3 p = self.inverseTransformPoint(t.transformPoint({v.px, v.py, v.pz}));
              // Normals go through the inverse scale so squashed shapes still shade right.
              Vec3 n = toLocal.rotate(rot.rotate(Vec3{v.nx / s.x, v.ny / s.y, v.nz / s.z})).normalized();
              g.mesh.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, v.u, v.v});
              it = remap.emplace(src, static_cast<std::uint32_t>(g.mesh.vertices.size() - 1)).first;
            }
            tri[j] = it->second;
          }
          if (mirrored) std::swap(tri[1], tri[2]);
          out.insert(out.end(), {tri[0], tri[1], tri[2]});
        }
      }
      taken.push_back(r);
    }
  }

  for (auto& [key, g] : groups) {
    Object* holder = engine().createObject("Batch" + std::to_string(batches_.size()), &object());
    auto* mat = static_cast<Material*>(holder->addComponent(std::make_unique<Material>(), "Material"));
    mat->copyFrom(*g.look);
    auto* r = static_cast<MeshRenderer*>(holder->addComponent(std::make_unique<MeshRenderer>(), "MeshRenderer"));
    r->mesh = "batch";
    r->castShadows = g.shadows;
    r->setMaterial(mat);
    g.mesh.computeBounds();
    g.mesh.shrinkToFit();
    r->setMeshData(std::make_shared<MeshData>(std::move(g.mesh)));
    batches_.push_back(r->refAs<MeshRenderer>());
  }
  // The parts draw no more: their own meshes (a lathe per pine, say) need not be held; one
  // enabled again builds its mesh anew.
  for (MeshRenderer* r : taken) {
    r->setEnabled(false);
    r->releaseMesh();
  }
  merged_ += static_cast<int>(taken.size());
  return static_cast<int>(taken.size());
}

}  // namespace sl
