#pragma once
// The writer library of the model files: mesh files (header, meshes,
// skeleton), animation files, skin files and model descriptions, built from
// simple inputs (meshes made in code, bones and keys given as numbers). The
// modelwriter tool and the tests use it; the game only reads these files.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "render/model/model_format.h"

namespace vk2::rend::writer {

struct MeshStream {
    uint32_t typeId = 0;
    std::vector<uint8_t> bytes;  // vertex count x the type's stride
};

struct Mesh {
    uint32_t materialSlot = 0;
    uint32_t vertexType = 0;  // the vertex type word
    uint32_t vertexCount = 0;
    std::vector<MeshStream> streams;
    std::vector<uint16_t> indices;
    int32_t firstPaletteBone = -1;
    uint32_t paletteBoneCount = 0;
    uint32_t firstVertex = 0;
    // The header word at offset 28 (instanced meshes: the copies of the mesh).
    uint32_t headerWord = 0;
    // Stored as given, for files that must be refused: 0 takes the right value.
    uint32_t headerSize = kMeshHeaderSize;
    uint32_t vertexSize = 0;

    // Vertex positions of stream 0 (its first three floats per vertex).
    std::vector<Vec3> Positions() const;
};

struct Bone {
    std::string name;
    int32_t parent = -1;
    Vec3 position;  // bind position relative to the parent
    Quat rotation;  // bind rotation relative to the parent
};

struct Model {
    uint16_t materialCount = 1;
    float bounds[6] = {};  // min x, y, z, max x, y, z; all zero: computed from the meshes
    uint16_t lodBoundaries[4] = {};
    float lodDistances[4] = {};
    std::vector<Mesh> meshes;
    std::vector<Bone> bones;  // none: no skeleton chunk
    uint32_t extraCount = 0;  // extra skeleton records (zeros)
    // For files that must be refused: the header after the meshes, bone
    // data size off by this many bytes, a mesh chunk first.
    bool headerLast = false;
    int32_t boneBytesDelta = 0;
};

struct Key {
    float time = 0.0f;  // 0..1 along the animation
    Vec3 position;
    Quat rotation;
};

struct Track {
    uint32_t bone = 0;
    uint32_t keyType = 0;  // 0 position and rotation, 1 position, 2 rotation
    std::vector<Key> keys;
};

struct Animation {
    float length = 1.0f;  // seconds; 0 a static animation
    std::vector<Track> tracks;
    BoneSet secondBones;
    uint32_t headerSize = kAnimHeaderSize;
    int32_t trackCountDelta = 0;  // stored track count off by this much
};

std::vector<uint8_t> BuildModelFile(const Model& model);
std::vector<uint8_t> BuildAnimationFile(const Animation& animation);
// A skin file: one "material" entry per pattern name, with empty defaults.
std::string BuildSkinFile(const std::vector<std::string>& patterns);

struct SkinLine {
    std::string name, file;
    std::vector<int> materialsId;  // empty: no "materialsID"
};
struct AnimLine {
    std::string name, file, activity;
    int weight = 0;  // 0: not written
};
// A model description: "mesh", "skin" lines and one-line "anim" statements.
std::string BuildModelDescription(const std::string& meshFile, const std::vector<SkinLine>& skins,
                                  const std::vector<AnimLine>& anims);

bool WriteFile(const std::string& path, const void* bytes, size_t size);
inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFile(path, bytes.data(), bytes.size());
}
inline bool WriteFile(const std::string& path, const std::string& text) {
    return WriteFile(path, text.data(), text.size());
}

// Meshes built in code, vertex type "XNT" (position, normal, texture
// coordinate), or "XNTIW" for the skinned box (every vertex on one bone).
Mesh MakeBoxMesh(const Vec3& halfExtents, uint32_t materialSlot = 0);
Mesh MakeSkinnedBoxMesh(const Vec3& halfExtents, const Vec3& centre, uint8_t bone, uint32_t materialSlot = 0);
// A square of the given edge in the x-z plane at height 0, facing +y.
Mesh MakeSquareMesh(float edge, uint32_t materialSlot = 0);
// A solid turned about the y axis from a profile of (radius, height) points.
Mesh MakeLatheMesh(const std::vector<std::pair<float, float>>& profile, int segments, uint32_t materialSlot = 0);

}  // namespace vk2::rend::writer
