// Zone files as Scene::LoadZone reads them (see zone_writer.h).
#include "world/zone_writer.h"

#include <algorithm>
#include <cstring>

#include "core/files/chunk_file.h"
#include "render/model/model_format.h"

namespace vk2::rend::zone_writer {

namespace {

// Builds a zone's byte images in memory, with nothing written to disk here. The helper below grows
// a byte vector field by field in the machine's own byte order, and the quad-tree and portal
// builders return what it gathered. A caller wraps those results as chunks and hands them to the
// model file builder, which puts them after the model's own chunks. Block lengths and counts are
// written ahead of their data, so a changed record layout needs its length factor changed too.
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
    void Box(const BoundingBox& b) {
        for (int i = 0; i < 3; ++i) F32(b.min[i]);
        for (int i = 0; i < 3; ++i) F32(b.max[i]);
    }
};

}  // namespace

std::vector<uint8_t> BuildQuadTreeChunk(const Zone& z) {
    Bytes b;
    b.U32(z.headerSize);
    char name[32] = {};
    // At most 32 bytes are copied, so a name of 32 or more fills the field and leaves no
    // terminating zero.
    std::memcpy(name, z.name.data(), std::min(z.name.size(), sizeof name));
    b.Raw(name, 32);
    b.U32(z.index);
    b.U32(uint32_t(z.inner.size()));
    b.U32(uint32_t(z.leaves.size()));
    uint32_t parts = 0;
    for (const Leaf& l : z.leaves) parts += uint32_t(l.parts.size());
    b.U32(parts);
    b.U32(1);  // one level-of-detail word
    b.U32(uint32_t(z.hull.size()));
    b.U32(0);  // no extra blocks
    b.Zeros(32);
    // The stored size leaves out its own word, hence the 4. By here 96 bytes are written, so the
    // default 92 pads nothing and 100 adds 104 - 96 = 8 zeros. A size below 92 or from 1024 up is
    // stored as given, without padding.
    if (z.headerSize < 1024 && z.headerSize + 4 > b.data.size()) b.Zeros(z.headerSize + 4 - b.data.size());
    b.U32(4);  // block A
    b.U32(0);
    b.U32(0);  // block B
    // An open zone has no hull block at all, not even a length word of zero.
    if (!z.hull.empty()) {
        b.U32(uint32_t(z.hull.size() * 20));
        for (const HullPlane& h : z.hull) {
            b.F32(h.normal.x), b.F32(h.normal.y), b.F32(h.normal.z), b.F32(h.distance), b.U32(0);
        }
    }
    // Two boxes of 24 bytes and four references of 4 make 64.
    b.U32(uint32_t(z.inner.size() * 64));
    for (const Inner& n : z.inner) {
        b.Box(n.content);
        b.Box(n.cell);
        // References past the fourth are not written.
        for (size_t k = 0; k < 4; ++k) b.I32(k < n.refs.size() ? n.refs[k] : -1);
    }
    // Three boxes, the 16-bit part count and 6 zeros make 80. The sum is signed so that a negative
    // delta can shorten the stored length.
    b.U32(uint32_t(int32_t(z.leaves.size() * 80) + z.leafBlockDelta));
    for (const Leaf& l : z.leaves) {
        b.Box(l.box);
        b.Box(l.box);
        b.Box(l.box);
        b.U16(uint16_t(l.parts.size()));
        b.Zeros(6);
    }
    b.U32(parts * 4);
    // A leaf record holds only its count, so the part lists must follow in the same order as the
    // leaves.
    for (const Leaf& l : z.leaves)
        for (uint32_t p : l.parts) b.U32(p);
    return b.data;
}

// The 16-byte portal headers come first, then the points of all portals in the same order. Two
// portals of four points store lengths of 32 and 96.
std::vector<uint8_t> BuildPortalChunk(const std::vector<Portal>& portals, uint32_t version, int32_t headerDelta) {
    Bytes b;
    b.U32(version);
    b.U32(uint32_t(portals.size()));
    b.U32(uint32_t(int32_t(portals.size() * 16) + headerDelta));
    uint32_t vertices = 0;
    for (const Portal& p : portals) {
        b.U32(uint32_t(p.points.size()));
        b.U32(p.zone);
        b.U32(p.other);
        b.Raw(&p.occluder, 1);
        b.Zeros(3);
        vertices += uint32_t(p.points.size());
    }
    b.U32(vertices * 12);
    for (const Portal& p : portals)
        for (const Vec3& v : p.points) b.F32(v.x), b.F32(v.y), b.F32(v.z);
    return b.data;
}

std::vector<uint8_t> BuildZoneModelFile(const writer::Model& model, const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> bytes = writer::BuildModelFile(model);
    ChunkFile in;
    // A model image that does not open as a chunk file gives an empty result.
    if (ChunkFile::Open("model", &in, bytes.data(), uint32_t(bytes.size())) != 0) return {};
    ChunkFileWriter w;
    w.typeName = kModelChunkTypeName;
    for (uint32_t i = 0; i < in.GetEntryCount(); ++i) {
        const int c = w.AddChunk(in.GetEntry(i).typeId);
        w.AddData(c, in.GetEntry(i).size, in.GetChunkData(i));
    }
    for (const Chunk& sc : chunks) {
        const int c = w.AddChunk(sc.type);
        w.AddData(c, uint32_t(sc.bytes.size()), sc.bytes.data());
    }
    std::vector<uint8_t> file = w.Build();
    // The writer leaves the header's version word for the format to fill.
    if (file.size() >= 36) std::memcpy(file.data() + 32, &kModelFileVersion, 4);
    return file;
}

}  // namespace vk2::rend::zone_writer
