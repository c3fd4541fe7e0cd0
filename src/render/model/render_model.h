#pragma once
// A render model: the shared, immutable-after-load description of one
// drawable thing. Meshes (geometries with a material slot each), skins (sets
// of materials for those slots), the skeleton, the animation sequences, the
// collision model and the gameplay annotations of animated characters (hit
// boxes, legs, jiggle bones, the mover bone). Loaded by name from a ".model"
// description or from a bare ".mdl" mesh file with its skin files.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "render/geometry/decal_source.h"
#include "render/geometry/vertex_types.h"
#include "render/model/skeleton.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct Geometry;
struct Material;
struct SourceAnimation;
class Sequence;

struct ModelMeshInfo {
    uint16_t materialSlot = 0;
    uint16_t headerWord = 0;        // kept from the mesh header, not used
    int32_t firstPaletteBone = -1;  // -1: skinned with all bones
    uint32_t paletteBoneCount = 0;
    uint32_t firstVertex = 0;       // in the model-wide vertex numbering
};

// The first mesh as read from its file (vertex streams and indices), kept
// in memory for geometry made from it later: static buffers cannot be read
// back.
struct ModelMeshCopy {
    uint32_t vertexCount = 0;
    uint32_t streamCount = 0;
    uint32_t streamTypes[kVertexStreams] = {};  // vertex type id of each stream
    std::vector<uint8_t> streams[kVertexStreams];
    std::vector<uint16_t> indices;
};

// What decals are projected onto in one mesh of type XNpTn, XNpApTn or
// XNpC: a copy of its stream 0 and indices, the triangles' centres and the
// reach of the farthest vertex from its triangle's centre. The source's
// texture stays null here: the geometry's user (a zone) knows the material.
struct ModelDecalMesh {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> centres;
    DecalSource source;  // vertexType 0: the mesh takes no decals
};
// Fills a decal mesh from a stream-0 copy of that type and its indices.
void BuildModelDecalMesh(uint32_t vertexType, const uint8_t* vertices, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount, ModelDecalMesh* out);

// The surface hits paint on in a model with a mesh of two or more streams
// (the second holding the per-vertex marks): every such mesh's stream-0
// positions at their model-wide numbers (the mesh's firstVertex on), with
// its triangles in that numbering. The source is of type XNpC (a position
// and 8 bytes a vertex); its colour indices are its vertex indices.
struct ModelDecalSurface {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> centres;
    uint32_t vertexCount = 0;
    DecalSource source;  // triangleCount 0: nothing to paint
};
constexpr uint32_t kDecalSurfaceStride = 20;
constexpr uint32_t kMaxDecalSurfaceVertices = 65536;

struct ModelSkin {
    Material** materials = nullptr;  // this skin's row of the material table
    FixedString<31> name;
    uint32_t hiddenMask = 0;         // bit i: mesh i (below 32) is not drawn
};

struct ModelHitBox {
    int32_t kind = 0;
    float origin[3] = {};
    float halfExtents[3] = {};
    int32_t bone = -1;
    FixedString<35> boneName;
};

struct ModelLeg {
    int32_t hip = -1, knee = -1, foot = -1, toe = -1;
};

struct ModelJiggleBone {
    uint32_t bone = 0;
    float length = 0, stiffness = 0, damping = 0;
    float xMin, xMax, yMin, yMax, zMin, zMax;  // radians
};

// Opaque holder of a model's collision model, made by the physics side.
struct ModelPhysics;

// How the physics layer reads and frees a collision model image (the chunk
// of type 9 of a ".mdp" file). Installed by the side that owns collision
// models; without it a model loads without physics.
struct ModelPhysicsHooks {
    // A loaded holder, or null (the reason logged) when the image is refused.
    ModelPhysics* (*load)(const void* image, uint32_t size) = nullptr;
    void (*release)(ModelPhysics* physics) = nullptr;
};
void SetModelPhysicsHooks(const ModelPhysicsHooks& hooks);

constexpr int kMaxModelMeshes = 0xFFFF;
constexpr int kMaxHitBoxes = 32;
constexpr int kMaxLegs = 4;
constexpr int kMaxJiggleBones = 16;
constexpr int kMaxSkins = 64;

class RenderModel {
public:
    // Empty values (counts 0, pointers null, mover bone -1) and the kept flag.
    void Init(bool keep);
    // Loads by name (stored normalised); true on success.
    bool Load(const char* name);
    // Releases everything the model holds; the record can be reused.
    void Destroy();

    int GetBoneIndex(const char* name) const { return skeleton.FindBone(name); }
    int GetSkinIndex(const char* name) const;

    // Sequences (see sequence.h).
    Sequence* FindSequenceByName(const char* name) const;
    bool FindSequenceForActivity(int activity, int* index) const;
    Sequence* GetRandomSequenceForActivity(int activity) const;
    Sequence* GetRandomTransitionSequence(int from, int to) const;
    // The model's animation of that exact name, loaded on first use from
    // base directory + "\" + name + ".anim"; null when it cannot be loaded.
    SourceAnimation* GetAnimation(const char* baseDirectory, const char* name);
    // Rewrites the model's ".model" file with the current sequence values.
    bool SaveModelFile();

    // Parses a model description from an open lexer (a ".model" file, or the
    // ".skins" file of a bare mesh).
    bool ParseDescription(Lexan& lexer, const char* baseDirectory);
    // Reads a mesh file; false with an ERROR.
    bool LoadMeshFile(const char* path);
    // Reads a mesh file image (the chunk file's bytes).
    bool LoadMeshImage(const char* path, const void* image, uint32_t size);
    // Reads a ".mdp" physics file.
    bool LoadPhysicsFile(const char* path);
    // Fills a skin's materials from a ".mdf" skin file.
    void LoadSkinFile(const char* path, Material** row);

    bool kept = false;
    int32_t refCount = 0;
    PathString name;
    uint16_t meshCount = 0;
    uint16_t lodBoundaries[4] = {};
    uint16_t lodBoundary5 = 0;
    float lodDistances[4] = {};
    ModelMeshInfo* meshInfos = nullptr;
    Geometry** meshes = nullptr;
    uint16_t skinCount = 0;
    uint16_t materialCount = 0;
    ModelSkin* skins = nullptr;
    Material** materialTable = nullptr;  // skin-major; rows of shared skins stay null
    ModelSkeleton skeleton;
    int32_t moverBone = -1;
    std::vector<Sequence*> sequences;
    std::vector<SourceAnimation*> animations;
    float bounds[6] = {};
    ModelPhysics* physics = nullptr;
    int32_t hitBoxCount = 0;
    ModelHitBox hitBoxes[kMaxHitBoxes];
    int32_t legCount = 0;
    ModelLeg legs[kMaxLegs];
    int32_t jiggleBoneCount = 0;
    ModelJiggleBone jiggleBones[kMaxJiggleBones];
    ModelMeshCopy firstMeshCopy;
    // One per mesh (sized with the meshes).
    std::vector<ModelDecalMesh> decalMeshes;
    ModelDecalSurface decalSurface;
    // Made from the first mesh by a user of the model when first needed
    // (the particles' instanced copies); the model holds one reference and
    // releases it with the rest.
    Geometry* instancedGeometry = nullptr;
    uint32_t instancedCopies = 0;

private:
    bool ReadMeshChunk(const uint8_t* data, uint32_t size, int meshIndex, const char* path);
    void PrepareMaterials();
};

}  // namespace vk2::rend
