// The hand weapons' models: boxes on the root bone, the sword's trail and
// strike bones, and collision models (physics/collision_writer.h) for the
// shield and the grenades.
#include "hand_weapons.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "physics/collision_writer.h"
#include "platform/gpu/gpu_types.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "rig_check.h"
#include "winding.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Vec3;

namespace actordata {
namespace {

struct Vertex {
    Vec3 p, n;
    float u = 0, v = 0;
};

struct Boxes {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n) {
        const uint16_t base = uint16_t(vertices.size());
        vertices.push_back({a, n, 0, 0});
        vertices.push_back({b, n, 1, 0});
        vertices.push_back({c, n, 1, 1});
        vertices.push_back({d, n, 0, 1});
        indices.insert(indices.end(),
                       {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
    void Box(const Vec3& lo, const Vec3& hi) {
        const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        Quad(c[0], c[3], c[2], c[1], {0, 0, -1});
        Quad(c[4], c[5], c[6], c[7], {0, 0, 1});
        Quad(c[0], c[4], c[7], c[3], {-1, 0, 0});
        Quad(c[1], c[2], c[6], c[5], {1, 0, 0});
        Quad(c[3], c[7], c[6], c[2], {0, 1, 0});
        Quad(c[0], c[1], c[5], c[4], {0, -1, 0});
    }
};

int16_t Snorm16(float v) {
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return int16_t(std::lround(v * 32767.0f));
}

// One skinned mesh on the root bone, in the player figure's vertex layout.
w::Mesh BoxMesh(const Boxes& b) {
    w::Mesh m;
    m.vertexType = vk2::rend::ParseVertexType("0XNTIW_1C");
    m.vertexCount = uint32_t(b.vertices.size());
    w::MeshStream stream;
    stream.typeId = vk2::rend::FindVertexType("XNTIW");
    auto put = [&](const void* p, size_t n) {
        const auto* bytes = static_cast<const uint8_t*>(p);
        stream.bytes.insert(stream.bytes.end(), bytes, bytes + n);
    };
    for (const Vertex& v : b.vertices) {
        const float pos[3] = {v.p.x, v.p.y, v.p.z};
        put(pos, 12);
        const int16_t n[4] = {Snorm16(v.n.x), Snorm16(v.n.y), Snorm16(v.n.z), 0};
        put(n, 8);
        const float uv[2] = {v.u, v.v};
        put(uv, 8);
        const uint8_t ids[4] = {0, 0, 0, 0};
        put(ids, 4);
        const int16_t weights[4] = {Snorm16(1.0f), 0, 0, 0};
        put(weights, 8);
    }
    m.streams.push_back(std::move(stream));
    w::MeshStream marks;
    marks.typeId = vk2::rend::FindVertexType("C");
    marks.bytes.assign(size_t(m.vertexCount) * 4, 0);
    m.streams.push_back(std::move(marks));
    m.indices = b.indices;
    chessdata::FaceAlongNormals(b.vertices, m.indices);
    return m;
}

std::vector<uint8_t> SolidTexture(uint32_t argb) {
    constexpr uint32_t kSize = 8;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kSize, kSize, 1, 1, false);
    for (uint32_t i = 0; i < kSize * kSize; ++i)
        for (int b = 0; b < 4; ++b) file.push_back(uint8_t(argb >> (8 * b)));
    return file;
}

std::string SkinFile(const std::string& texture) {
    return "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/actors/" +
           texture + "\" } }\n\t}\n}\n";
}

template <typename Bytes>
bool Save(const fs::path& path, const Bytes& bytes) {
    if (w::WriteFile(path.string(), bytes)) return true;
    std::fprintf(stderr, "actordata: cannot write %s\n", path.c_str());
    return false;
}

struct Skin {
    const char* name;
    uint32_t colour;  // ARGB
};

struct HandWeapon {
    const char* name;
    std::vector<std::pair<Vec3, Vec3>> boxes;  // min, max
    std::vector<w::Bone> bones;                // none: the root only
    std::vector<Skin> skins;
    bool collision = false;  // a collision box around the boxes
};

bool Write(const HandWeapon& h, const fs::path& folder, const fs::path& textures) {
    Boxes b;
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const auto& [min, max] : h.boxes) {
        b.Box(min, max);
        lo = {std::fmin(lo.x, min.x), std::fmin(lo.y, min.y), std::fmin(lo.z, min.z)};
        hi = {std::fmax(hi.x, max.x), std::fmax(hi.y, max.y), std::fmax(hi.z, max.z)};
    }
    std::vector<w::Bone> bones = h.bones;
    if (bones.empty()) {
        bones.resize(1);
        bones[0].name = "root";
    }
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", h.name, fault.c_str());
        return false;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {BoxMesh(b)};
    const std::string name = h.name;
    bool ok = Save(folder / (name + ".mdl"), w::BuildModelFile(model));
    std::string description = "mesh " + name + "\n";
    for (const Skin& s : h.skins) {
        const std::string texture = "weapon_" + name + "_" + s.name;
        ok = Save(textures / (texture + ".dds"), SolidTexture(s.colour)) && ok;
        ok = Save(folder / (name + "_" + s.name + ".mdf"), SkinFile(texture)) && ok;
        description += std::string("skin ") + s.name + " " + name + "_" + s.name + "\n";
    }
    if (h.collision) {
        vk2::CollisionWriter image;
        vk2::CollisionWriter::Body body;
        body.name = name;
        image.bodies.push_back(body);
        vk2::CollisionWriter::Shape box =
            vk2::CollisionWriter::Box((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
        // The box's centre in the model's frame (the shape's translation row).
        box.transform[9] = (hi.x + lo.x) * 0.5f;
        box.transform[10] = (hi.y + lo.y) * 0.5f;
        box.transform[11] = (hi.z + lo.z) * 0.5f;
        box.material = "Default";
        image.shapes.push_back(box);
        ok = Save(folder / (name + ".mdp"), vk2::BuildModelPhysicsFile(image.Build())) && ok;
        description += "physics " + name + "\n";
    }
    return Save(folder / (name + ".model"), description) && ok;
}

w::Bone MakeBone(const char* name, int parent, const Vec3& at) {
    w::Bone b;
    b.name = name;
    b.parent = parent;
    b.position = at;
    return b;
}

}  // namespace

bool WriteHandWeaponModels(const fs::path& models, const fs::path& textures) {
    const fs::path folder = models / "weapons";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const HandWeapon weapons[] = {
        // Grip behind the guard, the blade ahead to z = -1.
        {"sword",
         {{{-0.02f, -0.02f, 0.0f}, {0.02f, 0.02f, 0.2f}},
          {{-0.1f, -0.02f, -0.03f}, {0.1f, 0.02f, 0.0f}},
          {{-0.03f, -0.008f, -1.0f}, {0.03f, 0.008f, -0.03f}}},
         {MakeBone("root", -1, {}), MakeBone("blade_base", 0, {0, 0, -0.05f}), MakeBone("blade_tip", 0, {0, 0, -0.9f})},
         {{"default", 0xFFB8BCC4u}, {"bloody", 0xFF8A1010u}},
         false},
        {"shield", {{{-0.6f, -0.8f, -0.05f}, {0.6f, 0.8f, 0.05f}}}, {}, {{"default", 0xFF60C0FFu}}, true},
        {"hand_grenade", {{{-0.08f, -0.08f, -0.08f}, {0.08f, 0.08f, 0.08f}}}, {}, {{"default", 0xFF3F5F2Fu}}, true},
        {"rolling_grenade", {{{-0.08f, -0.08f, -0.08f}, {0.08f, 0.08f, 0.08f}}}, {}, {{"default", 0xFF2F4F6Fu}}, true},
    };
    bool ok = true;
    for (const HandWeapon& h : weapons) ok = Write(h, folder, textures) && ok;
    return ok;
}

}  // namespace actordata
