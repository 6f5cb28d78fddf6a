// Shapes: a collider's Bullet shape from its fields and scale, and standalone placement
// (static colliders, moved statics and triggers).
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/world_impl.h"

namespace sl {

using namespace physics_detail;

namespace {

// Turns a collider's fields and world scale into a Bullet shape and gives standalone colliders an
// object in the world. Poses and scales are cached per record and checked against transform
// version stamps, so an unmoved object costs little. keyOf condenses what a shape depends on, and
// a key that differs from the stored one tells the sync to rebuild. buildShape makes the shape
// with its side data, and placeStandalone then wraps that shape in a collision object. The last
// functions answer whether, and how deep, a point lies inside a shape.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
// Used twice in buildShape: as the hull's collision margin and as the distance its face planes are
// moved outward. The two must stay equal, or the planes no longer match the surface Bullet
// collides with.
constexpr float kHullMargin = 0.01f;
constexpr int kMask = btBroadphaseProxy::AllFilter;

}  // namespace

// ---------------------------------------------------------------------------------------
// Shapes and placement

Pose PhysicsWorld::Impl::objectPose(const Object& o) const {
  return {o.transform().position(), o.transform().rotation()};
}

namespace physics_detail {

// The first test answers without looking at the object: no transform has changed since the stamp.
// Otherwise the object's own chain decides. With stamp 40 and latest version 57, a chain version
// of 38 still counts as unchanged, while 45 does not.
bool chainUnchangedSince(const Object& start, std::uint64_t stamp) {
  return Transform::latestVersion() == stamp || start.transform().chainVersion() <= stamp;
}

}  // namespace physics_detail

// Returns a reference into the record, which the next refresh overwrites; copy it to keep an old
// value.
const Pose& PhysicsWorld::Impl::bodyPose(BodyRec& b) const {
  const Object& start = b.rb->object();
  if (b.chainValid && chainUnchangedSince(start, b.chainStamp)) return b.chainPose;
  b.chainStamp = Transform::latestVersion();
  b.chainPose = objectPose(start);
  b.chainValid = true;
  return b.chainPose;
}

// The pose holds no scale. The centre goes through the transform, while buildShape works the scale
// into the shape itself.
Pose PhysicsWorld::Impl::colliderPose(const Collider& c) const {
  return {c.transform().transformPoint(c.center), c.transform().rotation()};
}

ShapeKey PhysicsWorld::Impl::keyOf(const Collider& c, bool convexOnly) const {
  return keyOf(c, convexOnly, absVec(c.transform().lossyScale()));
}

// Two levels of caching. Within one syncPass the first answer stands, even if the transform
// changes meanwhile. In a later pass the cached values are kept if neither the centre nor the
// transform chain has changed.
const WorldCache& PhysicsWorld::Impl::worldOf(ColliderRec& r) const {
  WorldCache& w = r.world;
  if (w.valid && w.checked == syncPass) return w;
  w.checked = syncPass;
  const Collider& c = *r.c;
  // The centre is a field of the collider and not part of a transform, so the version stamp can't
  // reveal a change to it.
  if (w.valid && c.center == w.center && chainUnchangedSince(c.object(), w.stamp)) return w;
  w.stamp = Transform::latestVersion();
  w.center = c.center;
  w.pose = colliderPose(c);
  w.scale = absVec(c.transform().lossyScale());
  w.valid = true;
  return w;
}

// Skips worldOf's per-pass shortcut and asks the version stamp directly. A collider without an
// object of its own gets only its scale computed, and its cache stays untouched.
Vec3 PhysicsWorld::Impl::scaleOf(ColliderRec& r) const {
  const WorldCache& w = r.world;
  if (w.valid && chainUnchangedSince(r.c->object(), w.stamp)) return w.scale;
  if (r.object) return worldOf(r).scale;  // standalone: its pose is wanted next anyway
  return absVec(r.c->transform().lossyScale());
}

// syncAll compares this key with the stored one. Friction and bounciness don't alter the geometry,
// but they are copied into the Bullet object when it is made, so a change to them has to count as
// well.
ShapeKey PhysicsWorld::Impl::keyOf(const Collider& c, bool convexOnly, const Vec3& scale) const {
  ColliderShape s = c.shape();
  ShapeKey k;
  k.kind = static_cast<int>(s.kind);
  k.size = s.size;
  k.radius = s.radius;
  k.height = s.height;
  k.axis = s.axis;
  k.center = c.center;
  k.scale = scale;
  k.trigger = c.isTrigger;
  k.convexOnly = convexOnly;
  // Only the number of points and triangles is keyed. Moving a vertex while the count stays the
  // same shows up only through the revision.
  k.points = s.points ? s.points->size() : 0;
  k.triangles = s.triangles ? s.triangles->size() : 0;
  k.depth = s.depth;
  k.friction = c.friction;
  k.bounciness = c.bounciness;
  k.revision = c.revision();
  return k;
}

// The scale is taken as absolute values and multiplied into the dimensions, so the shape needs no
// scaling of its own.
void PhysicsWorld::Impl::buildShape(ColliderRec& r, bool convexOnly) {
  const Collider& c = *r.c;
  ColliderShape s = c.shape();
  Vec3 sc = absVec(c.transform().lossyScale());
  auto axisScale = [&](int axis) { return component(sc, std::clamp(axis, 0, 2)); };
  // A round shape can't be stretched sideways into an oval, so the larger of the two cross scales
  // is used. For axis 1 and scale (2, 3, 4) the radius grows by 4 and the height by 3.
  auto radialScale = [&](int axis) {
    int a = std::clamp(axis, 0, 2);
    return std::max(component(sc, (a + 1) % 3), component(sc, (a + 2) % 3));
  };
  // Lower bound for radii and half extents, so a zero size or scale still gives a shape with some
  // thickness.
  constexpr float kMin = 1e-4f;
  r.mesh.reset();
  r.edges.reset();
  // Side data of the previous shape. Only some of the branches below fill it again, so a mesh
  // turned into a plain hull would otherwise keep its old outline.
  r.solidSide = 0;
  r.faces.clear();
  r.outline.clear();
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      // Bullet wants half extents: a size of -2 at scale 3 gives 3.
      Vec3 h{std::max(kMin, std::fabs(s.size.x) * sc.x * 0.5f), std::max(kMin, std::fabs(s.size.y) * sc.y * 0.5f),
             std::max(kMin, std::fabs(s.size.z) * sc.z * 0.5f)};
      r.shape = std::make_unique<btBoxShape>(toBt(h));
      r.volume = 8 * h.x * h.y * h.z;
      break;
    }
    case ColliderShape::Kind::Sphere: {
      // A sphere stays a sphere under uneven scale, sized by the largest component: radius 0.5 at
      // scale (1, 2, 3) becomes 1.5.
      float rad = std::max(kMin, std::fabs(s.radius) * std::max({sc.x, sc.y, sc.z}));
      r.shape = std::make_unique<btSphereShape>(rad);
      r.volume = 4.0f / 3.0f * kPi * rad * rad * rad;
      break;
    }
    case ColliderShape::Kind::Capsule: {
      float rad = std::max(kMin, std::fabs(s.radius) * radialScale(s.axis));
      float total = std::fabs(s.height) * axisScale(s.axis);
      // Bullet's capsule height covers only the part between the cap centres. Radius 0.5 and
      // height 2 leave 1; height 0.8 leaves 0, which is a sphere taller than asked for.
      float mid = std::max(0.0f, total - 2 * rad);
      if (s.axis == 0)
        r.shape = std::make_unique<btCapsuleShapeX>(rad, mid);
      else if (s.axis == 2)
        r.shape = std::make_unique<btCapsuleShapeZ>(rad, mid);
      else
        r.shape = std::make_unique<btCapsuleShape>(rad, mid);
      r.volume = kPi * rad * rad * mid + 4.0f / 3.0f * kPi * rad * rad * rad;
      break;
    }
    case ColliderShape::Kind::Cylinder: {
      float rad = std::max(kMin, std::fabs(s.radius) * radialScale(s.axis));
      // Bullet's cylinder takes half extents, so the half height goes into the component of the
      // chosen axis and the radius into the other two.
      float half = std::max(kMin, std::fabs(s.height) * axisScale(s.axis) * 0.5f);
      if (s.axis == 0)
        r.shape = std::make_unique<btCylinderShapeX>(btVector3(half, rad, rad));
      else if (s.axis == 2)
        r.shape = std::make_unique<btCylinderShapeZ>(btVector3(rad, rad, half));
      else
        r.shape = std::make_unique<btCylinderShape>(btVector3(rad, half, rad));
      r.volume = kPi * rad * rad * 2 * half;
      break;
    }
    case ColliderShape::Kind::ConvexHull:
    case ColliderShape::Kind::TriangleMesh: {
      std::vector<Vec3> verts;
      std::vector<int> tris;
      // A collider that isn't a MeshCollider leaves the vertices empty and ends in the error
      // branch below.
      if (auto* m = dynamic_cast<const MeshCollider*>(&c)) m->buildMesh(verts, tris);
      btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT),
          hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
      std::vector<btVector3> pts;
      pts.reserve(verts.size());
      for (const Vec3& v : verts) {
        btVector3 p(v.x * sc.x, v.y * sc.y, v.z * sc.z);
        pts.push_back(p);
        lo.setMin(p);
        hi.setMax(p);
      }
      // Must come before &pts[0] is taken. The null shape left behind makes placeStandalone add
      // nothing to the world.
      if (pts.empty()) {
        r.shape.reset();
        r.volume = 0;
        log::error("MeshCollider on \"" + c.object().path() + "\" has no vertices; it is left out");
        return;
      }
      btVector3 ext = hi - lo;
      // An estimate from the bounding box, not the enclosed volume. A flat mesh of 2 by 3 by 0
      // counts as 2 * 3 * 0.0001 = 0.0006 and not as nothing.
      r.volume = std::max(kMin, ext.x()) * std::max(kMin, ext.y()) * std::max(kMin, ext.z());
      // A single index outside the vertex list rules out the triangles, and the points are wrapped
      // in a hull instead.
      bool validTris = tris.size() >= 3;
      for (int i : tris)
        if (i < 0 || i >= static_cast<int>(pts.size())) validTris = false;
      // convexOnly is how syncAll describes a solid collider on a body. Bullet's BVH triangle mesh
      // is meant for static or kinematic geometry, so such a collider becomes a hull even if
      // triangles were given.
      if (s.kind == ColliderShape::Kind::ConvexHull || convexOnly || !validTris) {
        auto hull = std::make_unique<btConvexHullShape>(&pts[0].x(), static_cast<int>(pts.size()), sizeof(btVector3));
        hull->setMargin(kHullMargin);
        if (!convexOnly && !c.isTrigger) {
          r.faces = hullFaces(pts);
          // Each face is a plane n and d with n.p <= d inside. Adding the margin to d moves it
          // outward to the surface Bullet really uses.
          for (auto& f : r.faces) f[3] += kHullMargin;
        }
        r.shape = std::move(hull);
      } else {
        r.mesh = std::make_unique<btTriangleMesh>(true, false);
        // One or two leftover indices are dropped: seven indices give two triangles.
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
          r.mesh->addTriangle(pts[static_cast<std::size_t>(tris[i])], pts[static_cast<std::size_t>(tris[i + 1])],
                              pts[static_cast<std::size_t>(tris[i + 2])]);
        // The shape keeps raw pointers to the triangle mesh, and after the edge pass to the info
        // map as well. The record therefore owns all three, and mesh and map must last as long as
        // the shape is in use.
        auto bvh = std::make_unique<btBvhTriangleMeshShape>(r.mesh.get(), true);
        r.edges = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(bvh.get(), r.edges.get());
        // A profile whose x never turns back is the top of solid ground below it; read left
        // to right its faces wind outward.
        if (auto* m = dynamic_cast<const MeshCollider*>(&c); m && m->profile.size() >= 2) {
          const bool rising = m->profile.back().x >= m->profile.front().x;
          bool monotone = true;
          for (std::size_t i = 1; i < m->profile.size(); ++i)
            if (rising ? m->profile[i].x < m->profile[i - 1].x : m->profile[i].x > m->profile[i - 1].x)
              monotone = false;
          if (monotone) {
            // The sign records which way the profile was drawn.
            r.solidSide = rising ? 1.0f : -1.0f;
            r.outline.clear();
            for (const Vec3& p : m->profile) r.outline.push_back({p.x * sc.x, p.y * sc.y});
            // insideSolid searches the outline by binary search, so x has to ascend. The absolute
            // scale applied above keeps the order of the points.
            if (!rising) std::reverse(r.outline.begin(), r.outline.end());
          }
        }
        r.shape = std::move(bvh);
      }
      break;
    }
  }
  if (r.shape) r.shape->setUserPointer(&r.owner);
}

// The world holds raw pointers, so the object has to leave it before being freed. Without an
// object nothing happens, which lets callers skip the check.
void PhysicsWorld::Impl::dropStandalone(ColliderRec& r) {
  if (!r.object) return;
  if (btRigidBody* rb = btRigidBody::upcast(r.object.get()))
    dyn->removeRigidBody(rb);
  else
    dyn->removeCollisionObject(r.object.get());
  r.object.reset();
}

// Replaces an existing object rather than changing it. Also used when a static collider starts to
// move, since r.moving selects the flags below.
void PhysicsWorld::Impl::placeStandalone(ColliderRec& r) {
  dropStandalone(r);
  if (!r.shape) return;
  Pose pose = colliderPose(*r.c);
  if (r.c->isTrigger) {
    // Triggers are their own objects, also on a body: a body can carry solid and trigger
    // colliders at once. They follow their object's transform before every step.
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(r.shape.get());
    o->setWorldTransform(pose.bt());
    o->setInterpolationWorldTransform(pose.bt());
    // No contact response means overlaps are still found but nothing is pushed.
    o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    o->forceActivationState(DISABLE_DEACTIVATION);
    o->setUserPointer(&r.owner);
    dyn->addCollisionObject(o.get(), kGroup, kMask);
    r.object = std::move(o);
  } else {
    // Mass 0 makes the body static in Bullet, which is why the inertia can be zero. Without a
    // motion state, poses are set directly by syncPoses.
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, r.shape.get(), btVector3(0, 0, 0));
    ci.m_startWorldTransform = pose.bt();
    ci.m_friction = r.c->friction;
    ci.m_restitution = r.c->bounciness;
    auto rb = std::make_unique<btRigidBody>(ci);
    rb->setUserPointer(&r.owner);
    // Asks Bullet to call the contact-added callback for this object; only colliders with edge
    // data or hull faces need it.
    if (r.edges || !r.faces.empty())
      rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // The flag is set before addRigidBody, because Bullet sorts bodies into static and non-static
    // as they are added.
    if (r.moving) {
      rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      rb->forceActivationState(DISABLE_DEACTIVATION);
    }
    dyn->addRigidBody(rb.get(), kGroup, kMask);
    r.object = std::move(rb);
  }
  // syncPoses compares against this pose, so the object just placed doesn't count as moved.
  r.lastPose = pose;
}

namespace physics_detail {

// Tells whether a point in the collider's space lies under the profile. For the outline (0,0),
// (4,2) the top at x = 1 is 0 + 2 * 1 / 4 = 0.5, so y = 0.3 is inside and y = 0.7 is not. Fewer
// than two points enclose nothing.
bool ColliderRec::insideSolid(const btVector3& local) const {
  if (outline.size() < 2) return false;
  const float x = local.x();
  // Also guarantees that the search below finds a point.
  if (x < outline.front()[0] || x > outline.back()[0]) return false;
  // The first segment reaching x; at a vertical step the higher side counts.
  auto it = std::lower_bound(outline.begin(), outline.end(), x,
                             [](const std::array<float, 2>& p, float v) { return p[0] < v; });
  float top;
  // Happens only when x is exactly the first point's x, where no earlier point exists to
  // interpolate from.
  if (it == outline.begin()) {
    top = (*it)[1];
  } else {
    const auto& p0 = *(it - 1);
    const auto& p1 = *it;
    const float span = p1[0] - p0[0];
    top = span > 1e-6f ? p0[1] + (p1[1] - p0[1]) * (x - p0[0]) / span : std::max(p0[1], p1[1]);
  }
  // Takes in further points at the same x. For (0,0), (1,0), (1,3), (2,3) and x = 1 the search
  // stops at (1,0), and this loop raises the top to 3.
  for (auto j = it; j != outline.end() && (*j)[0] <= x; ++j) top = std::max(top, (*j)[1]);
  return local.y() < top;
}

// Returns planes as {nx, ny, nz, d} with the normal outward. A cube of half extent 1 has {1, 0, 0,
// 1} among them. Fewer than four points span no volume and give an empty list, as does a failed
// hull.
std::vector<std::array<float, 4>> hullFaces(const std::vector<btVector3>& pts) {
  std::vector<std::array<float, 4>> out;
  if (pts.size() < 4) return out;
  btConvexHullComputer hull;
  hull.compute(&pts[0].x(), static_cast<int>(sizeof(btVector3)), static_cast<int>(pts.size()), 0, 0);
  if (hull.faces.size() == 0 || hull.vertices.size() == 0) return out;
  btVector3 centroid(0, 0, 0);
  // The average of the hull's vertices can't lie outside it, so it serves as the reference for
  // turning normals outward.
  for (int i = 0; i < hull.vertices.size(); ++i) centroid += hull.vertices[i];
  centroid /= static_cast<btScalar>(hull.vertices.size());
  for (int f = 0; f < hull.faces.size(); ++f) {
    const btConvexHullComputer::Edge* e = &hull.edges[hull.faces[f]];
    const btVector3& a = hull.vertices[e->getSourceVertex()];
    const btVector3& b = hull.vertices[e->getTargetVertex()];
    const btVector3& c = hull.vertices[e->getNextEdgeOfFace()->getTargetVertex()];
    btVector3 n = (b - a).cross(c - a);
    // Nearly collinear corners have no usable normal, and normalizing one would divide by almost
    // zero.
    if (n.length2() < 1e-12f) continue;
    n.normalize();
    if (n.dot(a - centroid) < 0) n = -n;  // outward
    out.push_back({n.x(), n.y(), n.z(), n.dot(a)});
  }
  return out;
}

// Depth of a point below the surface, with p in the shape's own space. A sphere of radius 2 gives
// 1.5 for a point 0.5 from its centre, and 0 for a point outside. Shape types not handled here,
// such as triangle meshes, give 0.
float insideDistance(const btCollisionShape& shape, const btVector3& p) {
  float d = 0;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      d = std::min({h.x() - std::fabs(p.x()), h.y() - std::fabs(p.y()), h.z() - std::fabs(p.z())});
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: d = static_cast<const btSphereShape&>(shape).getRadius() - p.length(); break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(shape);
      const int up = c.getUpAxis();
      btVector3 onAxis(0, 0, 0);
      // The nearest point on the capsule's inner segment. Its distance to p, taken from the
      // radius, is right for both the middle part and the caps.
      onAxis[up] = std::clamp(p[up], -c.getHalfHeight(), c.getHalfHeight());
      d = c.getRadius() - (p - onAxis).length();
      break;
    }
    case CYLINDER_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCylinderShape&>(shape);
      const int up = c.getUpAxis();
      btVector3 radial = p;
      radial[up] = 0;
      // Whichever is nearer, the curved wall or an end cap.
      d = std::min(c.getRadius() - radial.length(), c.getHalfExtentsWithMargin()[up] - std::fabs(p[up]));
      break;
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE: {
      // The nearest face plane of the hull.
      const auto& h = static_cast<const btConvexHullShape&>(shape);
      std::vector<btVector3> pts;
      // The planes are worked out again on each call, from the bare points without kHullMargin.
      for (int i = 0; i < h.getNumPoints(); ++i) pts.push_back(h.getUnscaledPoints()[i] * h.getLocalScaling());
      const auto faces = hullFaces(pts);
      if (faces.empty()) return 0;
      d = BT_LARGE_FLOAT;
      for (const auto& f : faces) d = std::min(d, f[3] - btVector3(f[0], f[1], f[2]).dot(p));
      break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      // Inside whichever child holds the point deepest.
      const auto& c = static_cast<const btCompoundShape&>(shape);
      // The point is moved into each child's space. Overlapping children don't add up; the largest
      // depth wins, and d starts at 0 for a point outside them.
      for (int i = 0; i < c.getNumChildShapes(); ++i)
        d = std::max(d, insideDistance(*c.getChildShape(i), c.getChildTransform(i).invXform(p)));
      break;
    }
    default: break;
  }
  return std::max(0.0f, d);
}

}  // namespace physics_detail

}  // namespace sl
