/*
 * Turns models and animations held as plain structs into the bytes of chunk files, and skins and
 * model descriptions into text. The Make functions lay out vertices and indices and pack them into
 * a Mesh; BuildModelFile then packs the meshes, the bounds and the bones into one byte buffer per
 * chunk and hands these to a ChunkFileWriter, whose finished image it returns. Nothing is kept
 * between calls, and the builders do not touch the disk: a caller passes their result to
 * WriteFile.
 */
#include "render/model/model_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/files/chunk_file.h"
#include "core/math/matrix44.h"
#include "render/geometry/vertex_types.h"
#include "render/model/skeleton.h"

namespace vk2::rend::writer {

namespace {

struct Bytes {
    std::vector<uint8_t> data;
    void U32(uint32_t v) { Raw(&v, 4); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void F32(float v) { Raw(&v, 4); }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    // Rounds the size up to a multiple of 4: at 6 bytes (4 - 2) % 4 adds 2 zeros, and at 8 the
    // outer % 4 turns the 4 into 0.
    void Pad4() { Zeros((4 - data.size() % 4) % 4); }
};

// Maps -1..1 to -32767..32767, so 0.5 becomes 16384. Clamping comes first because a normal that is
// slightly too long would otherwise leave the range of int16_t.
int16_t Snorm16(float v) {
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return int16_t(std::lround(v * 32767.0f));
}

// Vertices of "XNT": position, normal (four signed shorts), texture coordinate.
struct VertexXNT {
    Vec3 p, n;
    float u, v;
};

void AppendXNT(std::vector<uint8_t>& out, const VertexXNT& v) {
    Bytes b;
    b.F32(v.p.x), b.F32(v.p.y), b.F32(v.p.z);
    for (float c : {v.n.x, v.n.y, v.n.z, 0.0f}) {
        const int16_t s = Snorm16(c);
        b.Raw(&s, 2);
    }
    b.F32(v.u), b.F32(v.v);
    out.insert(out.end(), b.data.begin(), b.data.end());
}

Mesh MeshFromVertices(const std::vector<VertexXNT>& vertices, std::vector<uint16_t> indices, uint32_t slot) {
    Mesh m;
    m.materialSlot = slot;
    m.vertexType = FindVertexType("XNT");
    m.vertexCount = uint32_t(vertices.size());
    MeshStream s;
    s.typeId = m.vertexType;
    for (const VertexXNT& v : vertices) AppendXNT(s.bytes, v);
    m.streams.push_back(std::move(s));
    m.indices = std::move(indices);
    return m;
}

// The six faces of a box, four corners each, wound clockwise seen from outside.
std::vector<VertexXNT> BoxVertices(const Vec3& h, std::vector<uint16_t>& indices) {
    // Gives 24 vertices and 36 indices. Faces share no corners, because each needs its own normal
    // and its own 0..1 texture square.
    std::vector<VertexXNT> out;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 n = axes[a] * sign;
            const Vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            const uint16_t base = uint16_t(out.size());
            const float cu[4] = {-1, 1, 1, -1}, cv[4] = {-1, -1, 1, 1};
            for (int c = 0; c < 4; ++c) {
                const Vec3 local = n + u * cu[c] + v * cv[c];
                VertexXNT vert{{local.x * h.x, local.y * h.y, local.z * h.z}, n, (cu[c] + 1) / 2, (cv[c] + 1) / 2};
                out.push_back(vert);
            }
            // The cross product of u and v is axes[a], so corners 0, 1, 2 run counterclockwise
            // seen from the positive side. That face therefore takes 0, 2, 1, while the negative
            // face, seen from the other side, has them clockwise already.
            if (sign > 0)
                indices.insert(indices.end(), {base, uint16_t(base + 2), uint16_t(base + 1), base,
                                               uint16_t(base + 3), uint16_t(base + 2)});
            else
                indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                               uint16_t(base + 2), uint16_t(base + 3)});
        }
    }
    return out;
}

// Leaves out untouched when the meshes have no positions, so the caller must fill it beforehand;
// BuildModelFile passes six zeros.
void BoundsOf(const Model& model, float out[6]) {
    bool any = false;
    for (const Mesh& m : model.meshes) {
        for (const Vec3& p : m.Positions()) {
            for (int k = 0; k < 3; ++k) {
                out[k] = any ? std::fmin(out[k], p[k]) : p[k];
                out[3 + k] = any ? std::fmax(out[3 + k], p[k]) : p[k];
            }
            any = true;
        }
    }
}

}  // namespace

std::vector<Vec3> Mesh::Positions() const {
    std::vector<Vec3> out;
    if (streams.empty()) return out;
    const uint32_t stride = VertexTypeStride(streams[0].typeId);
    // A stride below 12 has no room for three floats, and 0 would keep the loop from advancing. A
    // cut-off last vertex is left out: 60 bytes at a stride of 28 give two positions.
    if (stride < 12) return out;
    for (size_t off = 0; off + stride <= streams[0].bytes.size(); off += stride) {
        float f[3];
        std::memcpy(f, streams[0].bytes.data() + off, 12);
        out.push_back({f[0], f[1], f[2]});
    }
    return out;
}

std::vector<uint8_t> BuildModelFile(const Model& model) {
    ChunkFileWriter w;
    w.typeName = kModelChunkTypeName;
    auto addHeader = [&] {
        Bytes h;
        h.U16(uint16_t(model.meshes.size()));
        h.U16(model.materialCount);
        float bounds[6];
        std::memcpy(bounds, model.bounds, sizeof bounds);
        bool zero = true;
        for (float b : bounds) zero = zero && b == 0.0f;
        // A single non-zero value is enough to keep all six bounds as given.
        if (zero) BoundsOf(model, bounds);
        for (float b : bounds) h.F32(b);
        for (uint16_t b : model.lodBoundaries) h.U16(b);
        for (float d : model.lodDistances) h.F32(d);
        const int c = w.AddChunk(kChunkModelHeader);
        w.AddData(c, uint32_t(h.data.size()), h.data.data());
    };
    if (!model.headerLast) addHeader();
    for (const Mesh& m : model.meshes) {
        Bytes b;
        uint32_t vertexSize = m.vertexSize;
        if (!vertexSize)
            for (const MeshStream& s : m.streams) vertexSize += VertexTypeStride(s.typeId);
        // Twelve words and 20 zero bytes make a fixed part of 68 bytes, whatever headerSize
        // claims. headerWord has to stay the eighth word to land at offset 28.
        b.U32(m.headerSize);
        b.U32(m.materialSlot);
        b.U32(m.vertexType);
        b.U32(vertexSize);
        b.U32(m.vertexCount);
        b.U32(uint32_t(m.indices.size()));
        b.U32(uint32_t(m.streams.size()));
        b.U32(m.headerWord);
        b.U32(0);
        b.I32(m.firstPaletteBone);
        b.U32(m.paletteBoneCount);
        b.U32(m.firstVertex);
        b.Zeros(20);
        // The stored byte count leaves the padding out: a stream of 6 bytes stores 6 and is
        // followed by 2 zeros, so the next size word stays aligned.
        for (const MeshStream& s : m.streams) {
            b.U32(s.typeId);
            b.U32(uint32_t(s.bytes.size()));
            b.Raw(s.bytes.data(), s.bytes.size());
            b.Pad4();
        }
        b.U32(uint32_t(m.indices.size() * 2));
        b.Raw(m.indices.data(), m.indices.size() * 2);
        const int c = w.AddChunk(kChunkMesh);
        w.AddData(c, uint32_t(b.data.size()), b.data.data());
    }
    if (!model.bones.empty()) {
        const size_t n = model.bones.size();
        std::vector<ModelBone> bones(n);
        std::vector<Matrix44> modelSpace(n);
        // Parents must stand before their children in the list, because one forward pass builds
        // each model-space matrix from that of the parent.
        for (size_t i = 0; i < n; ++i) {
            const Bone& src = model.bones[i];
            ModelBone& b = bones[i];
            // The records go to the file as raw memory, so padding and fields that nothing below
            // sets need a defined value too.
            std::memset(static_cast<void*>(&b), 0, sizeof b);
            std::snprintf(b.name, sizeof b.name, "%s", src.name.c_str());
            b.parent = src.parent;
            const float pos[3] = {src.position.x, src.position.y, src.position.z};
            const float rot[4] = {src.rotation.x, src.rotation.y, src.rotation.z, src.rotation.w};
            std::memcpy(b.bindPosition, pos, sizeof pos);
            std::memcpy(b.bindRotation, rot, sizeof rot);
            b.localBind.SetFromQuat(src.rotation);
            b.localBind.SetTranslation(src.position);
            b.localBind.m[3][3] = 1.0f;
            // A parent index that is negative or not smaller than i makes the bone a root for the
            // matrices, since modelSpace has no finished matrix for it. The index itself is still
            // stored as given.
            const bool parented = src.parent >= 0 && size_t(src.parent) < i;
            modelSpace[i] = parented ? Matrix44::Multiply(b.localBind, modelSpace[size_t(src.parent)]) : b.localBind;
            b.inverseBind = Matrix44::InvertRigid(modelSpace[i]);
            // Enters this bone in the set of each ancestor, not in its own. In a chain 0, 1, 2 the
            // last bone sets bit 2 in bones 1 and 0.
            for (int p = parented ? src.parent : -1; p >= 0; p = bones[size_t(p)].parent)
                bones[size_t(p)].dependants.Set(uint32_t(i));
        }
        Bytes s;
        s.U32(kSkeletonHeaderSize);
        uint8_t header[kSkeletonHeaderSize] = {};
        const uint32_t count = uint32_t(n);
        std::memcpy(header, &count, 4);
        std::memcpy(header + 40, &model.extraCount, 4);
        s.Raw(header, sizeof header);
        // Signed 64-bit arithmetic lets a negative delta shrink the stored size. The delta changes
        // just this number; all n records are written regardless.
        s.U32(uint32_t(int64_t(n * kBoneRecordSize) + model.boneBytesDelta));
        s.Raw(bones.data(), n * kBoneRecordSize);
        if (model.extraCount >= 2) s.Zeros(size_t(model.extraCount) * kSkeletonExtraSize);
        const int c = w.AddChunk(kChunkSkeleton);
        w.AddData(c, uint32_t(s.data.size()), s.data.data());
    }
    if (model.headerLast) addHeader();
    std::vector<uint8_t> file = w.Build();
    // The chunk writer stamps its own version; mesh files carry theirs.
    std::memcpy(file.data() + 32, &kModelFileVersion, 4);
    return file;
}

std::vector<uint8_t> BuildAnimationFile(const Animation& a) {
    BoneSet set;
    for (const Track& t : a.tracks) set.Set(t.bone);
    Bytes b;
    b.U32(a.headerSize);
    b.U32(uint32_t(int32_t(a.tracks.size()) + a.trackCountDelta));
    b.Raw(set.words, 32);
    b.U32(0);
    b.F32(a.length);
    b.Raw(a.secondBones.words, 32);
    b.Zeros(32);
    // kAnimTrackRecordSize has to equal what the loop below writes per track: 4 + 32 + 4 + 4 = 44
    // bytes.
    b.U32(uint32_t(a.tracks.size() * kAnimTrackRecordSize));
    for (const Track& t : a.tracks) {
        b.U32(t.bone);
        b.Zeros(32);
        b.U32(uint32_t(t.keys.size()));
        b.U32(t.keyType);
    }
    // Keys are grouped by type and, within a block, follow the order of the track table, so a
    // reader finds a track's keys by adding up the key counts of the earlier tracks of that type.
    // A type without keys still stores its size of 0.
    for (uint32_t type = 0; type < 3; ++type) {
        Bytes keys;
        for (const Track& t : a.tracks) {
            if (t.keyType != type) continue;
            for (const Key& k : t.keys) {
                keys.F32(k.time);
                if (type != 2) keys.F32(k.position.x), keys.F32(k.position.y), keys.F32(k.position.z);
                if (type != 1)
                    keys.F32(k.rotation.x), keys.F32(k.rotation.y), keys.F32(k.rotation.z), keys.F32(k.rotation.w);
            }
        }
        b.U32(uint32_t(keys.data.size()));
        b.Raw(keys.data.data(), keys.data.size());
    }
    ChunkFileWriter w;
    w.typeName = kModelChunkTypeName;
    const int c = w.AddChunk(kChunkAnimation);
    w.AddData(c, uint32_t(b.data.size()), b.data.data());
    return w.Build();
}

std::string BuildSkinFile(const std::vector<std::string>& patterns) {
    std::string out = "materials\n{\n";
    for (const std::string& p : patterns) out += "\tmaterial " + p + "\n\t{\n\t}\n";
    out += "}\n";
    return out;
}

std::string BuildModelDescription(const std::string& meshFile, const std::vector<SkinLine>& skins,
                                  const std::vector<AnimLine>& anims) {
    std::string out = "mesh " + meshFile + "\n";
    for (const SkinLine& s : skins) {
        out += "skin " + s.name + " " + s.file;
        if (!s.materialsId.empty()) {
            out += " materialsID";
            for (int n : s.materialsId) out += " " + std::to_string(n);
        }
        out += "\n";
    }
    for (const AnimLine& a : anims) {
        out += "anim " + a.name + " " + a.file;
        if (!a.activity.empty()) out += " " + a.activity;
        // The weight is the word after the activity; written without one, it would stand in the
        // activity's place.
        if (!a.activity.empty() && a.weight) out += " " + std::to_string(a.weight);
        out += "\n";
    }
    return out;
}

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    // fclose runs even after a short write, so the handle is not leaked, and its result counts
    // because buffered bytes may fail only when flushed here. A failed call can leave a partial
    // file.
    return std::fclose(f) == 0 && ok;
}

Mesh MakeBoxMesh(const Vec3& halfExtents, uint32_t materialSlot) {
    std::vector<uint16_t> indices;
    const std::vector<VertexXNT> vertices = BoxVertices(halfExtents, indices);
    return MeshFromVertices(vertices, std::move(indices), materialSlot);
}

Mesh MakeSkinnedBoxMesh(const Vec3& halfExtents, const Vec3& centre, uint8_t bone, uint32_t materialSlot) {
    std::vector<uint16_t> indices;
    const std::vector<VertexXNT> vertices = BoxVertices(halfExtents, indices);
    Mesh m;
    m.materialSlot = materialSlot;
    m.vertexType = FindVertexType("XNTIW");
    m.vertexCount = uint32_t(vertices.size());
    MeshStream s;
    s.typeId = m.vertexType;
    for (VertexXNT v : vertices) {
        v.p += centre;
        AppendXNT(s.bytes, v);
        const uint8_t ids[4] = {bone, 0, 0, 0};
        s.bytes.insert(s.bytes.end(), ids, ids + 4);
        for (float w : {1.0f, 0.0f, 0.0f, 0.0f}) {
            const int16_t q = Snorm16(w);
            const auto* p = reinterpret_cast<const uint8_t*>(&q);
            s.bytes.insert(s.bytes.end(), p, p + 2);
        }
    }
    m.streams.push_back(std::move(s));
    m.indices = std::move(indices);
    // The vertices store the bone's own number, counted from the palette's start, so the palette
    // needs bone + 1 entries: bone 5 needs 0 to 5, six in all.
    m.firstPaletteBone = -1;
    m.paletteBoneCount = uint32_t(bone) + 1;
    return m;
}

Mesh MakeSquareMesh(float edge, uint32_t materialSlot) {
    const float h = edge / 2;
    const std::vector<VertexXNT> v = {{{-h, 0, -h}, {0, 1, 0}, 0, 0},
                                      {{-h, 0, h}, {0, 1, 0}, 0, 1},
                                      {{h, 0, h}, {0, 1, 0}, 1, 1},
                                      {{h, 0, -h}, {0, 1, 0}, 1, 0}};
    return MeshFromVertices(v, {0, 1, 2, 0, 2, 3}, materialSlot);
}

Mesh MakeLatheMesh(const std::vector<std::pair<float, float>>& profile, int segments, uint32_t materialSlot) {
    std::vector<VertexXNT> v;
    std::vector<uint16_t> idx;
    if (segments < 3) segments = 3;
    const size_t rows = profile.size();
    for (size_t r = 0; r < rows; ++r) {
        // The normal of the profile at this point: perpendicular to its slope.
        const auto& a = profile[r > 0 ? r - 1 : r];
        const auto& b = profile[r + 1 < rows ? r + 1 : r];
        // With the tangent (dr, dy) between the neighbouring points, the normal is (dy, -dr).
        // Points (1, 0) and (1, 2) give the tangent (0, 2) and the normal (1, 0), which points
        // outwards; a profile listed from top to bottom gets inward normals.
        float nr = b.second - a.second, ny = -(b.first - a.first);
        const float len = std::sqrt(nr * nr + ny * ny);
        if (len > 0) nr /= len, ny /= len;
        // One vertex more than segments: the last repeats the first position with u = 1, so the
        // texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float angle = 6.2831853f * float(s) / float(segments);
            const float c = std::cos(angle), sn = std::sin(angle);
            v.push_back({{profile[r].first * c, profile[r].second, profile[r].first * sn},
                         {nr * c, ny, nr * sn},
                         float(s) / float(segments),
                         rows > 1 ? float(r) / float(rows - 1) : 0.0f});
        }
    }
    const int ring = segments + 1;
    for (size_t r = 0; r + 1 < rows; ++r) {
        for (int s = 0; s < segments; ++s) {
            // With 8 segments a ring has 9 vertices; r = 1, s = 2 gives i0 = 11 and j0 = 20.
            // Indices have 16 bits, so rows times ring must not exceed 65536.
            const uint16_t i0 = uint16_t(r * ring + s), i1 = uint16_t(i0 + 1);
            const uint16_t j0 = uint16_t(i0 + ring), j1 = uint16_t(j0 + 1);
            idx.insert(idx.end(), {i0, j0, i1, i1, j0, j1});
        }
    }
    return MeshFromVertices(v, std::move(idx), materialSlot);
}

}  // namespace vk2::rend::writer
