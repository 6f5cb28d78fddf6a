#pragma once
// Draws a mesh with one or more materials at its object's transform.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sl {

class MeshRenderer : public Component {
 public:
  // Scene fields.
  std::string mesh = "box";   // box, sphere, cylinder, capsule, plane, profile, lathe
  std::vector<Vec3> profile;  // outline for "profile" (x, y of each point); (radius, y) for "lathe"
  float depth = 1.0f;         // extrusion length of "profile"
  int segments = 12;          // steps around the axis of "lathe"
  std::vector<Ref<Material>> materials;
  bool castShadows = true;

  // The shared materials (as set in the scene or by setMaterials).
  const std::vector<Ref<Material>>& sharedMaterials() const { return materials; }
  void setMaterials(const std::vector<Ref<Material>>& mats) { materials = mats; }
  void setMaterial(Material* m);  // makes m the only material
  void setMaterial(std::size_t index, Material* m);
  // This renderer's own copy of material 0 (made on first call, placed on this object), so
  // changing it leaves other renderers that shared the original alone.
  Material* material();
  Material* sharedMaterial() const { return materials.empty() ? nullptr : materials[0].get(); }

  // The mesh being drawn (built from the fields on first use).
  std::shared_ptr<const MeshData> meshData();
  void setMeshData(std::shared_ptr<const MeshData> m);
  // A generated mesh made only when first asked for: a level that is never played (an inactive
  // one in a scene holding many) then never holds its vertices.
  void setMeshBuilder(std::function<MeshData()> build);
  // Whether the mesh is held now (built from the fields or the builder, or set).
  bool meshBuilt() const { return mesh_ != nullptr; }
  // Lets go of a mesh it can make again from its fields or its builder (a part merged into a
  // static batch draws no more); one handed over with setMeshData stays.
  void releaseMesh();
  // Bumped whenever the mesh changes so the GPU copy is refreshed.
  std::uint32_t meshVersion() const { return meshVersion_; }

  void onEnable() override;
  void onDisable() override;
  void onFieldsApplied() override;

 private:
  std::shared_ptr<const MeshData> mesh_;
  std::function<MeshData()> builder_;
  bool meshGiven_ = false;  // set with setMeshData: nothing to make it again from
  std::uint32_t meshVersion_ = 0;
  Ref<Material> instance_;
};

}  // namespace sl
