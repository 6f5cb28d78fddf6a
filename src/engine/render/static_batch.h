#pragma once
// Merges the still scenery under an object into one mesh per material look and stretch of x
// when it first runs. A software renderer pays for every draw far more than for triangles, so
// a level's hundreds of prop parts and background pieces become a handful of draws.
//
// A renderer is merged when it is enabled and active, its materials are all set and opaque, and
// its object and every object above it (up to the batch's root) are untagged and carry nothing
// but renderers, materials and batches: anything tagged, scripted, with a body or a collider is
// gameplay that may move or change, so it and what is under it stay as they are. Merged
// renderers are disabled;
// the merged meshes live on new child objects "Batch<n>" of this object, each with its own copy
// of the material.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {

class MeshRenderer;

class StaticBatch : public Component {
 public:
  bool includeParent = false;  // merge the parent's subtree (a world inside a level: its props too)
  float chunkLength = 150.0f;  // metres of x per merged mesh, so stretches off screen are culled

  // Merges what is eligible now (the first frame does this); returns how many renderers it took.
  int build();
  const std::vector<Ref<MeshRenderer>>& batches() const { return batches_; }
  int merged() const { return merged_; }

  void onFirstFrame() override;

 private:
  std::vector<Ref<MeshRenderer>> batches_;
  int merged_ = 0;
};

}  // namespace sl
