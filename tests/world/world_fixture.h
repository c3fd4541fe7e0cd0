#pragma once
// Scenes built in the test: zone files (a model file carrying quad-tree and
// portal chunks) written into the test's own scratch folder, level
// descriptions, irradiance files, and the corridor of three box zones
// A (x 0-10), B (10-20), C (20-30), y and z 0-10, joined by portals whose
// normals face their own zone.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/chunk_file.h"
#include "core/kernel/kernel_clock.h"
#include "render/camera/active_camera.h"
#include "render/model/model_format.h"
#include "render/model_fixture.h"
#include "world/scene.h"
#include "world/scene_visibility.h"
#include "world/zone_queries.h"
#include "world/zone_writer.h"

namespace vk2::rend::test {

inline BoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return {{x0, y0, z0}, {x1, y1, z1}};
}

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

using TestInner = zone_writer::Inner;
using TestLeaf = zone_writer::Leaf;
using TestPortal = zone_writer::Portal;
using SceneChunk = zone_writer::Chunk;

struct TestZone : zone_writer::Zone {
    // A hull zone of one box: a root over the given leaves (one leaf of the
    // whole box when none are given).
    static TestZone Room(uint32_t index, const BoundingBox& b, std::vector<BoundingBox> leafBoxes = {}) {
        TestZone z;
        z.index = index;
        z.name = "room" + std::to_string(index);
        if (leafBoxes.empty()) leafBoxes.push_back(b);
        TestInner root{b, b, {}};
        for (size_t i = 0; i < leafBoxes.size(); ++i) {
            root.refs.push_back(-2 - int32_t(i));
            z.leaves.push_back({leafBoxes[i], {0}});
        }
        z.inner.push_back(root);
        for (int a = 0; a < 3; ++a) {
            Vec3 n;
            n[a] = 1.0f;
            z.hull.push_back({n, b.min[a], 0});
            z.hull.push_back({-n, -b.max[a], 0});
        }
        return z;
    }
};

inline std::vector<uint8_t> QuadTreeChunk(const TestZone& z) { return zone_writer::BuildQuadTreeChunk(z); }

// A rectangle in the plane x = const spanning y0..y1, z0..z1 whose normal
// points along facing (+1 or -1 in x).
inline std::vector<Vec3> XRect(float x, float y0, float y1, float z0, float z1, float facing) {
    std::vector<Vec3> p = {{x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1}};
    Polygon poly;
    for (const Vec3& v : p) poly.AddPoint(v);
    poly.ComputePlane();
    if (poly.normal.x * facing < 0.0f) std::swap(p[1], p[3]);
    return p;
}

inline std::vector<uint8_t> PortalChunk(const std::vector<TestPortal>& portals, uint32_t version = 4,
                                        int32_t headerDelta = 0) {
    return zone_writer::BuildPortalChunk(portals, version, headerDelta);
}

// A model file of two box meshes followed by the scene chunks.
inline std::vector<uint8_t> ZoneModelFile(const std::vector<SceneChunk>& chunks) {
    writer::Model m;
    m.meshes.push_back(writer::MakeBoxMesh({0.5f, 0.5f, 0.5f}));
    m.meshes.push_back(writer::MakeBoxMesh({0.5f, 0.5f, 0.5f}));
    std::vector<uint8_t> file = zone_writer::BuildZoneModelFile(m, chunks);
    EXPECT_FALSE(file.empty());
    return file;
}

struct TestProbeRecord {
    uint32_t zone;
    Vec3 invCell{1, 1, 1}, origin;
    uint32_t nx = 1, ny = 1, nz = 1;
    std::vector<IrradianceProbe> probes;
    std::vector<IrradianceCell> cells;
};

inline TestProbeRecord Record(uint32_t zone) {
    TestProbeRecord r;
    r.zone = zone;
    return r;
}

inline std::vector<uint8_t> IrradianceFile(const std::vector<TestProbeRecord>& records, uint32_t version = 3) {
    Bytes b;
    b.U32(version);
    b.U32(uint32_t(records.size()));
    for (const TestProbeRecord& r : records) {
        b.U32(r.zone);
        b.Zeros(12);
        b.F32(r.invCell.x), b.F32(r.invCell.y), b.F32(r.invCell.z);
        b.F32(r.origin.x), b.F32(r.origin.y), b.F32(r.origin.z);
        b.U32(r.nx), b.U32(r.ny), b.U32(r.nz);
        b.U32(uint32_t(r.probes.size()));
        b.Raw(r.probes.data(), r.probes.size() * sizeof(IrradianceProbe));
        b.Raw(r.cells.data(), r.cells.size() * sizeof(IrradianceCell));
    }
    return b.data;
}

// A probe whose every coefficient is v.
inline IrradianceProbe Probe(float v) {
    IrradianceProbe p;
    for (auto& vec : p.v)
        for (float& c : vec) c = v;
    return p;
}

class WorldTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        WriteDefaultModel();
        for (CVar* v : {&cvars::scene_fixCamera, &cvars::scene_useZones, &cvars::scene_drawAll, &cvars::wrap_enable,
                        &cvars::g_drawCubemap})
            v->SetString(v->DefaultText());
        cvars::scene_camMoveFrwd.SetFloat(0.0f);
        PublishActiveCamera(nullptr);
        Scene::ResetItems();
    }
    void TearDown() override {
        Scene::Unload();
        Scene::ShutdownItems();
        PublishActiveCamera(nullptr);
        Scene::SetTraversalObserver(nullptr, nullptr);
        ModelTest::TearDown();
    }

    // Writes "<path>.mdl" (and a skin file) holding the chunks.
    void WriteZoneFile(const std::string& path, const std::vector<SceneChunk>& chunks) {
        Write(path + ".mdl", ZoneModelFile(chunks));
        Write(path + ".mdf", writer::BuildSkinFile({"p0"}));
    }

    static std::vector<SceneChunk> Chunks(const std::vector<TestZone>& zones,
                                          const std::vector<TestPortal>& portals = {}) {
        std::vector<SceneChunk> out;
        for (const TestZone& z : zones) out.push_back({5, QuadTreeChunk(z)});
        if (!portals.empty()) out.push_back({6, PortalChunk(portals)});
        return out;
    }

    // The corridor: zones 1 (A), 2 (B), 3 (C) in "levels/c/corridor".
    static std::vector<TestPortal> CorridorPortals() {
        return {{1, 2, XRect(10, 0, 10, 0, 10, -1)},
                {2, 1, XRect(10, 0, 10, 0, 10, +1)},
                {2, 3, XRect(20, 0, 10, 0, 10, -1)},
                {3, 2, XRect(20, 0, 10, 0, 10, +1)}};
    }
    void LoadCorridor(std::vector<TestZone> zones = {}, std::vector<TestPortal> portals = {}) {
        if (zones.empty())
            zones = {TestZone::Room(1, Box(0, 0, 0, 10, 10, 10)), TestZone::Room(2, Box(10, 0, 0, 20, 10, 10)),
                     TestZone::Room(3, Box(20, 0, 0, 30, 10, 10))};
        if (portals.empty()) portals = CorridorPortals();
        WriteZoneFile("levels/c/corridor", Chunks(zones, portals));
        ASSERT_TRUE(Scene::Load("levels/c/corridor")) << m_log.All();
        ASSERT_EQ(GetSceneState().zoneCount, zones.size()) << m_log.All();
    }

    // The zone slot of a loaded index.
    static ZoneSlot& Slot(uint32_t index) { return GetSceneState().zones[Scene::FindZoneSlot(index)]; }
    static QuadTreeNode& Leaf(uint32_t index, uint32_t leaf = 0) {
        SceneZone& z = *Slot(index).zone;
        return z.nodes[z.innerCount + leaf];
    }
    static bool Visible(const QuadTreeNode& n, uint32_t bits = 1) {
        return n.frameStamp == GetSceneState().frameCounter && (n.viewMask & bits) != 0;
    }

    // A camera at the point looking along the direction.
    static Camera Looking(const Vec3& from, const Vec3& direction) {
        Camera c;
        c.position = from;
        c.target = from + direction;
        c.dirty = 1;
        return c;
    }
};

}  // namespace vk2::rend::test
