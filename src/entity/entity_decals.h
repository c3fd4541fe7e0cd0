#pragma once
// Decals on entities. The marks on the render model (MarkEntity,
// entity_render.h) move and bend with it but show only where its vertices
// lie close together; a still entity's coarse faces (the board's squares)
// take the decal projected onto the surface where it stands now.
#include "core/math/vec3.h"

namespace vk2::ai {

class BaseEntity;

// The named decal projected onto the entity's drawn surface (its marks
// surface or decal meshes, in world space now), drawn with the scene leaf
// that holds the point. False when there is no decal system, description,
// surface near the point or leaf.
bool ProjectEntityDecal(BaseEntity* entity, const char* name, const Vec3& point, const Vec3& normal,
                        const Vec3& tangent, float size);

}  // namespace vk2::ai
