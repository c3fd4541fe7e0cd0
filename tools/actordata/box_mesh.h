// What actordata's models share: figures of boxes, each box on a bone, in
// the chess fighters' skinned vertex layout, solid-colour textures, their
// skin files, and writing a file.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "winding.h"

namespace actordata {

namespace w = vk2::rend::writer;

struct Vertex {
    vk2::Vec3 p, n;
    float u = 0, v = 0;
    uint8_t bone = 0;
};

struct Figure {
    struct Part {
        vk2::Vec3 lo, hi;
        uint8_t bone;
        bool target = true;  // false for a thin ornament shots pass by
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<Part> parts;  // every box, in model space, with its bone

    void Quad(const vk2::Vec3& a, const vk2::Vec3& b, const vk2::Vec3& c, const vk2::Vec3& d, const vk2::Vec3& n,
              uint8_t bone = 0) {
        const uint16_t base = uint16_t(vertices.size());
        vertices.push_back({a, n, 0, 0, bone});
        vertices.push_back({b, n, 1, 0, bone});
        vertices.push_back({c, n, 1, 1, bone});
        vertices.push_back({d, n, 0, 1, bone});
        indices.insert(indices.end(),
                       {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
    void Box(const vk2::Vec3& lo, const vk2::Vec3& hi, uint8_t bone = 0) {
        parts.push_back({lo, hi, bone, true});
        const vk2::Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        Quad(c[0], c[3], c[2], c[1], {0, 0, -1}, bone);
        Quad(c[4], c[5], c[6], c[7], {0, 0, 1}, bone);
        Quad(c[0], c[4], c[7], c[3], {-1, 0, 0}, bone);
        Quad(c[1], c[2], c[6], c[5], {1, 0, 0}, bone);
        Quad(c[3], c[7], c[6], c[2], {0, 1, 0}, bone);
        Quad(c[0], c[1], c[5], c[4], {0, -1, 0}, bone);
    }
    // A box that is drawn but no target (an aerial, a tail, a horn).
    void Ornament(const vk2::Vec3& lo, const vk2::Vec3& hi, uint8_t bone = 0) {
        Box(lo, hi, bone);
        parts.back().target = false;
    }
    // A kind's own part, its corners scaled.
    void Add(const Part& p, float scale = 1.0f) {
        Box(p.lo * scale, p.hi * scale, p.bone);
        parts.back().target = p.target;
    }
};

inline int16_t Snorm16(float v) {
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return int16_t(std::lround(v * 32767.0f));
}

// One skinned mesh, every vertex fully on its bone: "XNTIW" in stream 0 and
// the marks hits paint on ("C", all 0) in stream 1, as the chess fighters'
// meshes, for the same materials.
inline w::Mesh FigureMesh(const Figure& f) {
    w::Mesh m;
    m.vertexType = vk2::rend::ParseVertexType("0XNTIW_1C");
    m.vertexCount = uint32_t(f.vertices.size());
    w::MeshStream stream;
    stream.typeId = vk2::rend::FindVertexType("XNTIW");
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        stream.bytes.insert(stream.bytes.end(), b, b + n);
    };
    for (const Vertex& v : f.vertices) {
        const float pos[3] = {v.p.x, v.p.y, v.p.z};
        put(pos, 12);
        const int16_t n[4] = {Snorm16(v.n.x), Snorm16(v.n.y), Snorm16(v.n.z), 0};
        put(n, 8);
        const float uv[2] = {v.u, v.v};
        put(uv, 8);
        const uint8_t ids[4] = {v.bone, 0, 0, 0};
        put(ids, 4);
        const int16_t weights[4] = {Snorm16(1.0f), 0, 0, 0};
        put(weights, 8);
    }
    m.streams.push_back(std::move(stream));
    w::MeshStream marks;
    marks.typeId = vk2::rend::FindVertexType("C");
    marks.bytes.assign(size_t(m.vertexCount) * 4, 0);
    m.streams.push_back(std::move(marks));
    m.indices = f.indices;
    chessdata::FaceAlongNormals(f.vertices, m.indices);
    return m;
}

// An 8 x 8 texture of one colour (ARGB).
inline std::vector<uint8_t> SolidTexture(uint32_t argb) {
    constexpr uint32_t kSize = 8;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kSize, kSize, 1, 1, false);
    for (uint32_t i = 0; i < kSize * kSize; ++i)
        for (int b = 0; b < 4; ++b) file.push_back(uint8_t(argb >> (8 * b)));
    return file;
}

// A skin over textures/actors/<texture>: the figures' material (the looks
// the entity's pins pick: dissolve, cloak), or the pattern given.
inline std::string SkinFile(const std::string& texture, const char* pattern = "actors/skinned") {
    return std::string("materials\n{\n\tmaterial \"") + pattern +
           "\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture \"textures/actors/" + texture +
           "\" } }\n\t}\n}\n";
}

// Writes a file whole or not at all (through a ".part" file renamed once
// written); false (said on stderr) when it cannot.
template <typename Bytes>
bool SaveFile(const std::filesystem::path& path, const Bytes& bytes) {
    const std::filesystem::path part = path.string() + ".part";
    std::error_code ec;
    if (w::WriteFile(part.string(), bytes)) {
        std::filesystem::rename(part, path, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(part, ec);
    std::fprintf(stderr, "actordata: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace actordata
