#include "physics/collision_model.h"

#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "physics/physics_memory.h"

namespace vk2 {

namespace {

// Offsets inside the records and blocks.
constexpr uint32_t kHullAabbMin = 16;
constexpr uint32_t kHullAabbMax = 32;
constexpr uint32_t kHullCount = 48;
constexpr uint32_t kHullPoints = 80;
constexpr uint32_t kMeshIndices32 = 176;
constexpr uint32_t kMeshFourComponents = 177;
constexpr uint32_t kMeshIndexed = 208;
constexpr uint32_t kMeshData = 240;
constexpr uint32_t kJointText = 120;

// Bounds-checked little-endian reads from the image.
class Reader {
public:
    Reader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    bool Has(uint64_t offset, uint64_t bytes) const { return offset + bytes <= m_size; }
    uint32_t U32(uint64_t offset) const
    {
        const uint8_t* p = m_data + offset;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint16_t U16(uint64_t offset) const
    {
        return static_cast<uint16_t>(m_data[offset] | m_data[offset + 1] << 8);
    }
    float F32(uint64_t offset) const
    {
        const uint32_t bits = U32(offset);
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
    uint8_t U8(uint64_t offset) const { return m_data[offset]; }

private:
    const uint8_t* m_data;
    uint32_t m_size;
};

bool AllFinite(const float* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

}  // namespace

float CollisionShapeRecord::Param(int i) const
{
    float f;
    std::memcpy(&f, &params[i], sizeof(f));
    return f;
}

void CollisionModel::Release()
{
    for (CollisionMeshData* mesh : m_meshes) {
        delete mesh->bvh;
        delete mesh->meshInterface;
        delete mesh;
    }
    m_meshes.clear();
    for (CollisionHullData* hull : m_hulls)
        delete hull;
    m_hulls.clear();
    m_bodies.clear();
    m_shapes.clear();
    m_joints.clear();
    if (m_image)
        PhysicsFree(m_image);
    m_image = nullptr;
    m_imageSize = 0;
    m_textArea = nullptr;
}

bool CollisionModel::Load(const void* bytes, uint32_t length)
{
    if (m_image)
        return false;
    if (!bytes || length < kHeaderSize) {
        VK2_ERROR("CollisionModel::Load: the image is too small (%u bytes)", length);
        return false;
    }
    const Reader header(static_cast<const uint8_t*>(bytes), length);
    if (header.I32(0) != kVersion) {
        VK2_ERROR("Invalid collision model version!");
        return false;
    }
    if (header.I32(16) != 0)
        return false;

    uint8_t* image = static_cast<uint8_t*>(PhysicsAlloc(length));
    if (!image) {
        VK2_ERROR("CollisionModel::Load: out of physics memory for %u bytes", length);
        return false;
    }
    std::memcpy(image, bytes, length);
    m_image = image;
    m_imageSize = length;
    const Reader r(image, length);

    const int32_t bodyCount = r.I32(4);
    const int32_t shapeCount = r.I32(8);
    const int32_t jointCount = r.I32(12);
    const uint32_t dataOffset = r.U32(20);

    auto refuse = [this](const char* reason) {
        VK2_ERROR("CollisionModel::Load: %s", reason);
        Release();
        return false;
    };

    if (bodyCount == 0) {
        VK2_ERROR("Number of rigid bodies is zero!");
        Release();
        return false;
    }
    if (shapeCount == 0) {
        VK2_ERROR("Number of physics shape is zero!");
        Release();
        return false;
    }
    if (bodyCount < 0 || shapeCount < 0 || jointCount < 0)
        return refuse("negative record count");

    const uint64_t bodyBase = kHeaderSize;
    const uint64_t shapeBase = bodyBase + uint64_t(kBodySize) * uint32_t(bodyCount);
    const uint64_t jointBase = shapeBase + uint64_t(kShapeSize) * uint32_t(shapeCount);
    const uint64_t textBase = jointBase + uint64_t(kJointSize) * uint32_t(jointCount);
    if (textBase > length)
        return refuse("the records run past the end of the image");
    m_textArea = reinterpret_cast<const char*>(image + textBase);

    // A text offset is relative to the text area and must end inside the image.
    auto text = [&](uint32_t offset, const char*& out) {
        const uint64_t at = textBase + offset;
        if (at >= length)
            return false;
        if (!std::memchr(image + at, 0, length - at))
            return false;
        out = reinterpret_cast<const char*>(image + at);
        return true;
    };

    m_shapes.resize(static_cast<size_t>(shapeCount));
    for (int32_t i = 0; i < shapeCount; ++i) {
        const uint64_t at = shapeBase + uint64_t(kShapeSize) * i;
        CollisionShapeRecord& s = m_shapes[i];
        for (int k = 0; k < 12; ++k)
            s.transform[k] = r.F32(at + 4 * k);
        s.unknown48 = r.F32(at + 48);
        s.type = r.I32(at + 52);
        if (!text(r.U32(at + 56), s.name) || !text(r.U32(at + 60), s.materialName))
            return refuse("a shape names a text outside the image");
        for (int k = 0; k < 3; ++k)
            s.params[k] = r.U32(at + 64 + 4 * k);

        if (s.type != CollisionShapeType::kConvexHull && s.type != CollisionShapeType::kTriangleMesh)
            continue;
        const uint32_t blockSize = s.params[0];
        if (blockSize == 0)
            continue;
        const uint64_t block = uint64_t(dataOffset) + s.params[1];
        if (!r.Has(block, blockSize))
            return refuse("a shape's data block lies outside the image");

        if (s.type == CollisionShapeType::kConvexHull) {
            if (blockSize < kHullPoints)
                return refuse("a convex hull block is too small");
            const int32_t count = r.I32(block + kHullCount);
            if (count <= 0 || kHullPoints + uint64_t(count) * 16 > blockSize)
                return refuse("a convex hull's point count does not fit its block");
            CollisionHullData* hull = new CollisionHullData;
            m_hulls.push_back(hull);
            hull->points.assign(size_t(count) * 4, 0.0f);
            for (int32_t p = 0; p < count; ++p)
                for (int k = 0; k < 3; ++k)
                    hull->points[size_t(p) * 4 + k] = r.F32(block + kHullPoints + 16 * p + 4 * k);
            for (int k = 0; k < 3; ++k) {
                hull->aabbMin[k] = r.F32(block + kHullAabbMin + 4 * k);
                hull->aabbMax[k] = r.F32(block + kHullAabbMax + 4 * k);
            }
            if (!AllFinite(hull->points.data(), hull->points.size()))
                return refuse("a convex hull has a point that is not finite");
            s.hull = hull;
            continue;
        }

        if (blockSize < kMeshData)
            return refuse("a triangle mesh block is too small");
        const bool indices32 = r.U8(block + kMeshIndices32) != 0;
        const bool fourComponents = r.U8(block + kMeshFourComponents) != 0;
        const int32_t triangles = r.I32(block + kMeshIndexed + 0);
        const int32_t vertices = r.I32(block + kMeshIndexed + 12);
        if (triangles <= 0 || vertices <= 0)
            return refuse("a triangle mesh has no triangles or no vertices");
        const uint64_t vertexBytes = uint64_t(vertices) * (fourComponents ? 16 : 12);
        const uint64_t indexBytes = uint64_t(triangles) * 3 * (indices32 ? 4 : 2);
        if (kMeshData + vertexBytes + indexBytes > blockSize)
            return refuse("a triangle mesh's vertices and indices do not fit its block");
        CollisionMeshData* mesh = new CollisionMeshData;
        m_meshes.push_back(mesh);
        mesh->vertices.resize(size_t(vertices) * 3);
        const uint64_t vertexAt = block + kMeshData;
        const uint32_t stride = fourComponents ? 16 : 12;
        for (int32_t v = 0; v < vertices; ++v)
            for (int k = 0; k < 3; ++k)
                mesh->vertices[size_t(v) * 3 + k] = r.F32(vertexAt + uint64_t(stride) * v + 4 * k);
        if (!AllFinite(mesh->vertices.data(), mesh->vertices.size()))
            return refuse("a triangle mesh has a vertex that is not finite");
        mesh->indices.resize(size_t(triangles) * 3);
        const uint64_t indexAt = vertexAt + vertexBytes;
        for (size_t k = 0; k < mesh->indices.size(); ++k) {
            const uint32_t index = indices32 ? r.U32(indexAt + 4 * k) : r.U16(indexAt + 2 * k);
            if (index >= uint32_t(vertices))
                return refuse("a triangle mesh index names a vertex that does not exist");
            mesh->indices[k] = static_cast<int32_t>(index);
        }
        // Bullet's view of our arrays, and its tree, built once per model.
        mesh->meshInterface = new btTriangleIndexVertexArray(
            triangles, mesh->indices.data(), 3 * sizeof(int32_t), vertices,
            mesh->vertices.data(), 3 * sizeof(float));
        btVector3 aabbMin, aabbMax;
        mesh->meshInterface->calculateAabbBruteForce(aabbMin, aabbMax);
        mesh->bvh = new btOptimizedBvh();
        mesh->bvh->build(mesh->meshInterface, true, aabbMin, aabbMax);
        s.mesh = mesh;
    }

    m_bodies.resize(static_cast<size_t>(bodyCount));
    for (int32_t i = 0; i < bodyCount; ++i) {
        const uint64_t at = bodyBase + uint64_t(kBodySize) * i;
        CollisionBodyRecord& b = m_bodies[i];
        for (int k = 0; k < 12; ++k)
            b.transform[k] = r.F32(at + 4 * k);
        b.unknown48 = r.F32(at + 48);
        if (!text(r.U32(at + 52), b.name) || !text(r.U32(at + 56), b.secondText))
            return refuse("a body names a text outside the image");
        const int32_t first = r.I32(at + 60);
        const int32_t count = r.I32(at + 64);
        if (count < 0 || first < 0 || (count > 0 && int64_t(first) + count > shapeCount))
            return refuse("a body names shape records that do not exist");
        b.firstShape = count > 0 ? &m_shapes[first] : nullptr;
        b.shapeCount = count;
    }

    m_joints.resize(static_cast<size_t>(jointCount));
    for (int32_t i = 0; i < jointCount; ++i) {
        const uint64_t at = jointBase + uint64_t(kJointSize) * i;
        m_joints[i].bytes = image + at;
        if (!text(r.U32(at + kJointText), m_joints[i].text))
            return refuse("a joint names a text outside the image");
    }
    return true;
}

bool CollisionModel::LoadFile(const char* path)
{
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path, &buffer, &size)) {
        VK2_ERROR("CollisionModel::LoadFile: can't read '%s'", path ? path : "");
        return false;
    }
    ChunkFile reader;
    bool loaded = false;
    if (ChunkFile::Open(path, &reader, buffer, size) != 0) {
        VK2_ERROR("CollisionModel::LoadFile: '%s' is not a chunk file", path);
    } else {
        bool found = false;
        for (uint32_t i = 0; i < reader.GetEntryCount() && !found; ++i) {
            const ChunkEntry entry = reader.GetEntry(i);
            if (entry.typeId != kChunkId)
                continue;
            found = true;
            loaded = Load(reader.GetChunkData(i), entry.size);
        }
        if (!found)
            VK2_ERROR("CollisionModel::LoadFile: '%s' has no collision chunk", path);
    }
    ReleaseTempBuffer(buffer);
    return loaded;
}

btCollisionShape* ShapeFromRecord(const CollisionShapeRecord& record, float margin)
{
    switch (record.type) {
    case CollisionShapeType::kSphere: {
        const float radius = record.Param(0);
        if (!std::isfinite(radius))
            break;
        return new btSphereShape(radius);
    }
    case CollisionShapeType::kBox: {
        const float e[3] = {record.Param(0) + margin, record.Param(1) + margin,
                            record.Param(2) + margin};
        if (!AllFinite(e, 3))
            break;
        return new btBoxShape(btVector3(e[0], e[1], e[2]));
    }
    case CollisionShapeType::kCapsule: {
        const float p[2] = {record.Param(0), record.Param(1)};
        if (!AllFinite(p, 2))
            break;
        return new btCapsuleShape(p[0], p[1]);
    }
    case CollisionShapeType::kConvexHull:
        if (!record.hull)
            return nullptr;
        // Bullet reads whole four-float vectors, so the points keep a fourth float.
        return new btConvexHullShape(record.hull->points.data(),
                                     static_cast<int>(record.hull->points.size() / 4),
                                     4 * sizeof(float));
    case CollisionShapeType::kTriangleMesh: {
        if (!record.mesh)
            return nullptr;
        btBvhTriangleMeshShape* shape =
            new btBvhTriangleMeshShape(record.mesh->meshInterface, true, false);
        shape->setOptimizedBvh(record.mesh->bvh, btVector3(1, 1, 1));
        return shape;
    }
    default:
        return nullptr;
    }
    VK2_ERROR("ShapeFromRecord: shape '%s' has a size that is not finite", record.name);
    return nullptr;
}

}  // namespace vk2
