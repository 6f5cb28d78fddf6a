#pragma once
// Everything gameplay code needs from the physics: bodies, colliders, joints, the world.
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
