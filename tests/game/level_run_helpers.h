#pragma once
// What the level-entity runs share: entities looked up by name and sent
// events, a room whose floor the static pattern draws (written as a level's
// zone file with its skin), small animated box models for doors and levers,
// the brightness of a floor patch in a captured frame, and the audio
// device's clock (the wave output's time line).
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ai/world_graph.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/variant.h"
#include "game_run.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "whole_game_helpers.h"
#include "world/landscape/land_writer.h"
#include "world/world_fixture.h"

namespace vk2::game_test {

// A level's landscape under `work`: one sector of 32 x 32 cells of
// `cellSize` at `height` ("<level>.land"), its surfaces ("<level>/surfaces.txt",
// `surfaces` the text), grey light and colour maps; the cells of the rows
// [firstRow, lastRow) take surface 1.
inline void WriteFlatLandscape(const fs::path& work, const std::string& level, float cellSize,
                               const std::string& surfaces, int firstRow = 0, int lastRow = 0, float height = 0.0f)
{
    rend::land::LandFile f;
    f.width = f.height = 32;
    f.cellSize = cellSize;
    f.description = "levels/work/" + level + "/surfaces.txt";
    f.heights.assign(33 * 33, height);
    f.surfaces.assign(33 * 33, 0);
    for (int r = firstRow; r < lastRow; ++r)
        for (int c = 0; c < 33; ++c) f.surfaces[size_t(r) * 33 + size_t(c)] = 1;
    rend::land::Complete(f);
    const std::vector<uint8_t> land = rend::land::BuildLandFile(f);
    WriteFile(work / (level + ".land"), std::string(land.begin(), land.end()));
    WriteFile(work / level / "surfaces.txt", surfaces);
    std::vector<uint8_t> grey = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, 32, 32, 1, 1, false);
    for (int p = 0; p < 32 * 32; ++p)
        for (uint8_t b : {uint8_t(110), uint8_t(120), uint8_t(120), uint8_t(255)}) grey.push_back(b);
    const std::string texture(grey.begin(), grey.end());
    WriteFile(work / "lightmaps" / "landscape.dds", texture);
    WriteFile(work / "colormap" / "land_colormap_0_0.dds", texture);
    WriteFile(work / "colormap" / "land_colormap_0_0_lm.dds", texture);
}

// The level's entity of that name; null when missing or removed.
inline ai::BaseEntity* LevelEntity(const char* name)
{
    ai::EntityContainer* c = ai::GetEntityContainer();
    ai::BaseEntity* e = c ? c->GetEntityByName(name) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

// The event, with an optional text parameter, sent to the named entity.
inline bool SendToEntity(const char* target, const char* action, const char* param = nullptr)
{
    ai::BaseEntity* e = LevelEntity(target);
    ai::Variant v;
    if (param) v.SetString(param);
    return e && e->AcceptEvent(action, nullptr, nullptr, v);
}

// A floor square of the given half edge at y = 0, facing up, with the
// vertex layout of the static pattern (position, packed normal, packed
// texture coordinates).
inline rend::writer::Mesh FloorMesh(float half)
{
    rend::writer::Mesh m;
    m.vertexType = rend::FindVertexType("XNpTn");
    rend::writer::MeshStream stream;
    stream.typeId = m.vertexType;
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (const auto& c : corners) {
        const float pos[3] = {c[0], 0.0f, c[1]};
        const auto* p = reinterpret_cast<const uint8_t*>(pos);
        stream.bytes.insert(stream.bytes.end(), p, p + 12);
        const uint8_t normal[4] = {128, 255, 128, 0};
        stream.bytes.insert(stream.bytes.end(), normal, normal + 4);
        const int16_t uv[2] = {int16_t(c[0] > 0 ? 32767 : 0), int16_t(c[1] > 0 ? 32767 : 0)};
        const auto* t = reinterpret_cast<const uint8_t*>(uv);
        stream.bytes.insert(stream.bytes.end(), t, t + 4);
    }
    m.vertexCount = 4;
    m.streams.push_back(std::move(stream));
    m.indices = {0, 1, 3, 1, 2, 3};
    return m;
}

// A zone file of one box zone (x and z -14..14, y -2..12, or wider and
// higher by `grow`) whose one leaf carries a floor of half edge 12.
inline std::string FloorRoomZoneFile(float grow = 0.0f)
{
    using namespace rend::test;
    rend::writer::Model model;
    model.meshes.push_back(FloorMesh(12.0f));
    const TestZone room = TestZone::Room(1, Box(-14 - grow, -2, -14 - grow, 14 + grow, 12 + grow, 14 + grow));
    const std::vector<uint8_t> file =
        rend::zone_writer::BuildZoneModelFile(model, {{rend::zone_writer::kQuadTreeChunk, QuadTreeChunk(room)}});
    return std::string(file.begin(), file.end());
}

// The level levels/work/<name> under data: the floor room as its zone,
// drawn with the static pattern and the chess table's texture, and the
// scene; opened with "-s levels/work/<name>".
inline void WriteFloorRoomLevel(const fs::path& data, const std::string& name, const std::string& scene)
{
    const fs::path folder = data / "levels" / "work";
    WriteFile(folder / (name + ".mdl"), FloorRoomZoneFile());
    WriteFile(folder / (name + ".mdf"),
              "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
              "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n");
    WriteFile(folder / name / "Scene.xml", scene);
}

// A two-bone box model (models are written into folder as <name>.*) whose
// second bone slides along x over OPEN and back over CLOSE, drawn with the
// chess pieces' skinned pattern; with openCommand OPEN reports "open" at
// 0.9 of its 0.5 s.
inline void WriteSlidingBoxModel(const fs::path& folder, const std::string& name, bool openCommand)
{
    namespace writer = rend::writer;
    writer::Model model;
    model.meshes.push_back(writer::MakeSkinnedBoxMesh({0.5f, 1.0f, 0.1f}, {0, 1, 0}, 1));
    model.bones = {{"root", -1, {}, {}}, {"leaf", 0, {0, 1, 0}, {}}};
    WriteFile(folder / (name + ".mdl"), std::string());
    writer::WriteFile((folder / (name + ".mdl")).string(), writer::BuildModelFile(model));
    WriteFile(folder / (name + ".mdf"),
              "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n"
              "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/light\" } }\n\t}\n}\n");
    const auto slide = [](float from, float to) {
        writer::Animation a;
        a.length = 0.5f;
        a.tracks = {{1, 1, {{0.0f, {from, 0, 0}, {}}, {1.0f, {to, 0, 0}, {}}}}};
        return writer::BuildAnimationFile(a);
    };
    writer::WriteFile((folder / (name + "_open.anim")).string(), slide(0, 1));
    writer::WriteFile((folder / (name + "_close.anim")).string(), slide(1, 0));
    writer::WriteFile((folder / (name + "_idle.anim")).string(), slide(0, 0));
    std::string description = "mesh " + name + "\nskin default " + name + "\n";
    description += "anim open\n{\n  file " + name + "_open\n  activity OPEN\n";
    if (openCommand) description += "  fc\n  {\n    locTime 0.9 open\n  }\n";
    description += "}\n";
    description += "anim close " + name + "_close CLOSE\n";
    description += "anim idle " + name + "_idle IDLE\n";
    WriteFile(folder / (name + ".model"), description);
}

// The mean of the channels in a 7 x 7 patch round the world point in the
// captured frame (x, y its pixel); -1 when the point is off the screen.
inline double PatchBrightness(const FrameCapture& capture, const Vec3& point, int& x, int& y)
{
    if (!PointOnScreen(point, capture.width, capture.height, x, y)) return -1;
    double sum = 0;
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const uint32_t p = capture.At(x + dx, y + dy);
            sum += double((p >> 16) & 255) + double((p >> 8) & 255) + double(p & 255);
            n += 3;
        }
    return sum / n;
}

// The audio device's clock in seconds: the wave file's time line (0 while
// there is no device or no clock).
inline double AudioDeviceTime()
{
    static LPALCGETINTEGER64VSOFT get = nullptr;
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device) return 0;
    if (!get) {
        if (!alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) return 0;
        get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
        if (!get) return 0;
    }
    ALCint64SOFT ns = 0;
    get(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return double(ns) * 1e-9;
}

// The events a wave-output run's child stamped as "EVENT <device time>
// <what>" lines, by what (the last of each).
inline std::map<std::string, double> EventStamps(const std::string& report)
{
    std::map<std::string, double> out;
    for (const std::string& line : Lines(report)) {
        std::istringstream in(line);
        std::string kind, what;
        double t = 0;
        if (in >> kind >> t >> what && kind == "EVENT") out[what] = t;
    }
    return out;
}

// The sound set-up of a wave-output run: the bundled sounds, and OpenAL
// Soft's wave writer into wave (ALSOFT_CONF names conf in the child).
inline void UseWaveOutput(const fs::path& root, const fs::path& bundled, const std::string& wave)
{
    fs::copy(bundled / "sound", root / "data" / "sound", fs::copy_options::recursive);
    WriteFile(root / "alsoft.conf", "[wave]\nfile = " + wave + "\n");
}

// Appends `text` to the data file at `relative` (below data/) in the test's
// copy of the game.
inline void AppendToDataFile(const fs::path& root, const std::string& relative, const std::string& text)
{
    const fs::path path = root / "data" / relative;
    WriteFile(path, ReadFile(path) + text);
}

// A level below levels/work: "<name>.map" names the zone (a path below
// levels/work) and "<name>/Scene.xml" holds the scene.
inline void WriteWorkLevel(const fs::path& root, const std::string& name, const std::string& zone,
                           const std::string& scene)
{
    const fs::path work = root / "data" / "levels" / "work";
    WriteFile(work / (name + ".map"), "zone \"levels/work/" + zone + "\"\n");
    WriteFile(work / name / "Scene.xml", scene);
}

// The floor's skin of the static pattern with the chess table's texture.
constexpr const char* kTableFloorSkin =
    "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
    "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n";

// The floor room (FloorRoomZoneFile) as the zone "<name>" below levels/work,
// with its skin.
inline void WriteFloorRoom(const fs::path& root, const std::string& name, const std::string& skin)
{
    const fs::path work = root / "data" / "levels" / "work";
    WriteFile(work / (name + ".mdl"), FloorRoomZoneFile());
    WriteFile(work / (name + ".mdf"), skin);
}

// The command line of a run that steps at a fixed 0.05 s, runs `commands`
// (each ending in "; "), and opens the level below levels/work.
inline std::string FixedStepLevelArgs(const std::string& sources, const std::string& level,
                                      const std::string& commands = "")
{
    return "-multiCopies -logFull -ds \"" + sources +
           "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; " + commands + "wait 1; map levels/work/" +
           level + "\"";
}

// The lines of a run's report but the "PIX " ones (the measured values, shown
// only on failure).
// A world graph file ("worldgraph.wga") of unlinked nodes at the points,
// open to every hull; `wg_rebuild` or the load links them.
inline std::string NodesOnlyGraphText(const std::vector<Vec3>& points)
{
    ai::WorldGraph graph;
    for (const Vec3& p : points) {
        ai::WorldGraphNode n;
        n.x = p.x;
        n.y = p.y;
        n.z = p.z;
        n.acceptedHulls = 0x7F;
        graph.nodes.push_back(n);
    }
    graph.ComputeZones();
    graph.valid = true;
    return graph.WriteText();
}

inline std::vector<std::string> LinesWithoutPixels(const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string& line : Lines(text))
        if (line.rfind("PIX ", 0) != 0) lines.push_back(line);
    return lines;
}

}  // namespace vk2::game_test
