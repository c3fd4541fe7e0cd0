#pragma once
// Collision models: the collision geometry of a model, stored in the chunk
// with id 9 of its collision file. The image is read field by field into the
// records below and checked on the way: counts, indices, offsets and texts
// must lie inside the image. Convex hulls and triangle meshes are rebuilt
// from the points and triangles the image holds.
//
// Image layout (little-endian, 32-bit offsets): a 24-byte header {version 10,
// body count, shape count, joint count, reserved 0, data area offset}, then
// the body records (68 bytes), shape records (76), joint records (136), the
// text area, and the data area with the hull and mesh blocks.
#include <cstdint>
#include <vector>

class btCollisionShape;
class btTriangleIndexVertexArray;
class btOptimizedBvh;

namespace vk2 {

namespace CollisionShapeType {
constexpr int32_t kSphere = 1;
constexpr int32_t kBox = 2;
constexpr int32_t kCapsule = 3;
constexpr int32_t kWheel = 4;
constexpr int32_t kConvexHull = 5;
constexpr int32_t kTriangleMesh = 6;
}  // namespace CollisionShapeType

// The points of a convex hull (x, y, z and an unused fourth float each).
struct CollisionHullData {
    std::vector<float> points;
    float aabbMin[3] = {};
    float aabbMax[3] = {};
};

// A triangle mesh with its bounding-volume tree, built at load.
struct CollisionMeshData {
    std::vector<float> vertices;  // x, y, z each
    std::vector<int32_t> indices;  // three per triangle
    btTriangleIndexVertexArray* meshInterface = nullptr;
    btOptimizedBvh* bvh = nullptr;
};

struct CollisionShapeRecord {
    float transform[12] = {};  // basis rows, then the origin; the shape in its body
    float unknown48 = 0.0f;
    int32_t type = 0;
    const char* name = "";
    const char* materialName = "";
    // The raw parameter words at offsets 64, 68 and 72.
    uint32_t params[3] = {};
    const CollisionHullData* hull = nullptr;  // type 5, null when its size is 0
    const CollisionMeshData* mesh = nullptr;  // type 6, null when its size is 0

    float Param(int i) const;
};

struct CollisionBodyRecord {
    float transform[12] = {};  // the body in the model
    float unknown48 = 0.0f;
    const char* name = "";
    const char* secondText = "";
    const CollisionShapeRecord* firstShape = nullptr;
    int32_t shapeCount = 0;
};

struct CollisionJointRecord {
    const uint8_t* bytes = nullptr;  // the 136 bytes as stored
    const char* text = "";           // the text named at offset 120
};

class CollisionModel {
public:
    static constexpr int32_t kVersion = 10;
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint32_t kBodySize = 68;
    static constexpr uint32_t kShapeSize = 76;
    static constexpr uint32_t kJointSize = 136;
    static constexpr uint32_t kChunkId = 9;

    CollisionModel() = default;
    ~CollisionModel() { Release(); }
    CollisionModel(const CollisionModel&) = delete;
    CollisionModel& operator=(const CollisionModel&) = delete;

    // False (with a logged reason, except for a non-zero reserved word) when
    // the image is refused or the model already holds one.
    bool Load(const void* bytes, uint32_t length);
    // Reads a collision file through the file server and loads its chunk 9.
    bool LoadFile(const char* path);
    // Frees the image and every object built at load. Shapes made from the
    // records must be gone first.
    void Release();

    bool IsLoaded() const { return m_image != nullptr; }
    int BodyCount() const { return static_cast<int>(m_bodies.size()); }
    int ShapeCount() const { return static_cast<int>(m_shapes.size()); }
    int JointCount() const { return static_cast<int>(m_joints.size()); }
    const CollisionBodyRecord& Body(int i) const { return m_bodies[i]; }
    const CollisionShapeRecord& Shape(int i) const { return m_shapes[i]; }
    const CollisionJointRecord& Joint(int i) const { return m_joints[i]; }
    const char* TextArea() const { return m_textArea; }
    uint32_t ImageSize() const { return m_imageSize; }

private:
    uint8_t* m_image = nullptr;
    uint32_t m_imageSize = 0;
    const char* m_textArea = nullptr;
    std::vector<CollisionBodyRecord> m_bodies;
    std::vector<CollisionShapeRecord> m_shapes;
    std::vector<CollisionJointRecord> m_joints;
    std::vector<CollisionHullData*> m_hulls;
    std::vector<CollisionMeshData*> m_meshes;
};

// A Bullet shape for one record, or null (wheels, types without a shape, a
// hull or mesh of size 0). Box half extents grow by the margin.
btCollisionShape* ShapeFromRecord(const CollisionShapeRecord& record, float margin);

}  // namespace vk2
