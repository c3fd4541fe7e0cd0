#pragma once
// The tests' name for the collision image writer.
#include "physics/collision_writer.h"

namespace vk2::test {

using CollisionImage = vk2::CollisionWriter;

}  // namespace vk2::test
