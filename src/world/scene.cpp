// The scene's state record, the level description ".map" and loading and
// unloading a level scene.
#include "world/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "render/model/model_manager.h"
#include "world/decals/level_decals.h"
#include "world/decals/moving_decals.h"
#include "world/drawing/scene_lights.h"
#include "world/grass/grass_system.h"
#include "world/landscape/land_scene.h"
#include "world/landscape/landscape.h"
#include "world/zone_queries.h"

namespace vk2::rend {

namespace {

// The record is made on the first call and is not deleted here, so its destructor does not run at
// exit and the reference stays usable while other statics are torn down.
SceneState& State() {
    static SceneState* state = new SceneState();
    return *state;
}

constexpr uint32_t kMapParseFlags = kLexanPathMode | kLexanRawStrings;

// A token's text; string tokens without their quotes.
PathString TokenText(const LexanToken& t) {
    if (t.Kind() == kTokenString) {
        char buffer[PathString::kCapacity + 1];
        const int n = t.GetString(buffer, int(PathString::kCapacity));
        return PathString(buffer, buffer + n);
    }
    return PathString(t.begin, t.end);
}

// A zone index of a water_zones line: integers as they are, floats cut
// toward zero, other tokens 0; above 1023 counts as 1023.
uint32_t WaterIndex(const LexanToken& t) {
    if (t.Kind() != kTokenNumber) return 0;
    const float v = t.ToFloat();
    // Written as a negated test so that NaN also gives 0, along with zero and negative numbers.
    if (!(v > 0.0f)) return 0;
    // The limit is tested before the cast, because converting a float too large for uint32_t is
    // undefined. 12.7 gives 12 and 5000 gives 1023.
    if (v >= float(kMaxZoneIndex)) return kMaxZoneIndex;
    return uint32_t(std::trunc(v));
}

// Reads the block after "water_zones"; false when it does not open with "{".
bool ReadWaterZones(Lexan& lexer, const char* levelPath) {
    SceneState& s = State();
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) {
        VK2_ERROR("Expect '{' in water_zones block in scene '%s'", levelPath);
        return false;
    }
    // Static arrays outlive the call, so the flags are cleared each time. The values need no
    // clearing, since they are read only where a flag is set.
    static bool named[kMaxZoneIndex + 1];
    static float values[kMaxZoneIndex + 1];
    std::memset(named, 0, sizeof named);
    std::vector<LexanToken> line;
    // Handles one finished line: the last token is the level and the tokens before it are zone
    // indices. The tokens 3, 7, -, 1.5 give zones 3 and 7 the level -1.5. A line of fewer than two
    // tokens names nothing, and a later line wins over an earlier one for the same index.
    auto apply = [&] {
        if (line.size() >= 2) {
            const LexanToken& last = line.back();
            float value = last.Kind() == kTokenNumber ? last.ToFloat() : 0.0f;
            if (line[line.size() - 2].IsChar('-')) value = -value;
            for (size_t i = 0; i + 1 < line.size(); ++i) {
                if (line[i].IsChar('-')) continue;
                const uint32_t index = WaterIndex(line[i]);
                named[index] = true;
                values[index] = value;
            }
        }
        line.clear();
    };
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        // A token that begins a line closes the line before it; the last line has no such
        // successor, so it is applied after the loop.
        if (t.BeginsLine()) apply();
        line.push_back(t);
    }
    apply();
    s.waterZones.Clear();
    s.waterLevels.clear();
    // Ascending order keeps waterLevels in step with the bit set: the level of zone i is
    // waterLevels[waterZones.Rank(i)]. With zones 3 and 7 named, Rank(7) is 1, the second level.
    for (uint32_t i = 0; i <= kMaxZoneIndex; ++i) {
        if (!named[i]) continue;
        s.waterZones.Set(i);
        s.waterLevels.push_back(values[i]);
    }
    return true;
}

// Unknown tokens are skipped. A zone that fails to load is logged and reading goes on, while a
// water_zones block without its brace ends the reading, leaving what was read so far in place.
void ReadDescription(Lexan& lexer, const char* levelPath, const PathString& levelFolder) {
    SceneState& s = State();
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.Equals("zone")) {
            if (!lexer.ReadToken(&t)) break;
            const PathString zonePath = Scene::ResolveZonePath(levelFolder.CStr(), TokenText(t).CStr());
            if (!Scene::LoadZone(zonePath.CStr()))
                VK2_ERROR("Can't read scene geometry file '%s' for scene '%s'", zonePath.CStr(), levelPath);
        } else if (t.Equals("water_zones")) {
            if (!ReadWaterZones(lexer, levelPath)) return;
        } else if (t.Equals("decals")) {
            if (!lexer.ReadToken(&t)) break;
            // Entry 0 is the scene's own folder, so the description can add 8 more. The path token
            // is already consumed here, so continue does not take it for a keyword.
            if (s.decalFolderCount >= uint32_t(kMaxDecalFolders)) {
                VK2_ERROR("Слишком много подключаемых файлов деколов. Допустимо только %d", kMaxDecalFolders - 1);
                continue;
            }
            s.decalFolders[s.decalFolderCount++] = PathGetDirectory(TokenText(t));
        } else if (t.Equals("grass")) {
            if (!lexer.ReadToken(&t)) break;
            if (s.grassFolderCount >= uint32_t(kMaxGrassFolders)) {
                VK2_ERROR("Слишком много подключаемых файлов травы. Допустимо только %d", kMaxGrassFolders - 1);
                continue;
            }
            s.grassFolders[s.grassFolderCount++] = PathGetDirectory(TokenText(t));
        } else if (t.Equals("nav_mesh")) {
            if (!lexer.ReadToken(&t)) break;
            s.navMeshName = TokenText(t);
        }
    }
}

// Pointers are nulled as well as freed, so a second call is harmless and LinkItemUnderNode can
// tell from a null resultList that there is nothing to search.
void FreeWorkArrays(SceneState& s) {
    delete[] s.traversalStack;
    s.traversalStack = nullptr;
    s.traversalCapacity = 0;
    delete[] s.resultList;
    s.resultList = nullptr;
    s.resultCapacity = 0;
}

}  // namespace

SceneState& GetSceneState() { return State(); }

void RankedBitSet::Clear() {
    std::memset(ranks, 0, sizeof ranks);
    std::memset(words, 0, sizeof words);
}

// Entry w of ranks counts the set bits in the words before w, so a change in word i / 32 alters
// only the entries after it. Counts are cut to eight bits, which holds for up to 255 set bits.
void RankedBitSet::Set(uint32_t i) {
    if (i >= 1024) return;
    words[i >> 5] |= 1u << (i & 31);
    for (uint32_t w = i >> 5; w < 32; ++w) ranks[w + 1] = uint8_t(ranks[w] + __builtin_popcount(words[w]));
}

// Counts the set bits below i, whether or not i itself is set. With bits 3 and 40 set, Rank(40)
// adds ranks[1], which is 1, to the bits of word 1 below bit 8, none, and gives 1. An index past
// the end gives the total.
uint32_t RankedBitSet::Rank(uint32_t i) const {
    if (i >= 1024) return ranks[32];
    const uint32_t below = (i & 31) ? words[i >> 5] & ((1u << (i & 31)) - 1u) : 0u;
    return uint32_t(ranks[i >> 5]) + uint32_t(__builtin_popcount(below));
}

void RankedBitSet::Build(const uint32_t source[32]) {
    Clear();
    std::memcpy(words, source, sizeof words);
    for (uint32_t w = 0; w < 32; ++w) ranks[w + 1] = uint8_t(ranks[w] + __builtin_popcount(words[w]));
}

namespace Scene {

PathString ResolveZonePath(const char* levelFolder, const char* name) {
    const PathString n = name ? name : "";
    if (!PathGetDirectory(n).IsEmpty()) return n;
    PathString out = levelFolder ? levelFolder : "";
    PathAppendCStr(out, n.CStr());
    return out;
}

// Pass a path without a separator at its end: the backslash is added unchecked, and null or empty
// input gives a lone one.
PathString WithTrailingSeparator(const char* path) {
    PathString out = path ? path : "";
    out.Append('\\');
    return out;
}

PathString AppendSuffix(const char* path, const char* suffix) {
    PathString out = path ? path : "";
    out.Append(suffix);
    return out;
}

void ResetDecals() {
    SceneState& s = State();
    for (uint16_t i = 0; i < s.zoneCount; ++i) {
        SceneZone& z = *s.zones[i].zone;
        for (uint32_t n = 0; n < z.nodeCount; ++n) z.nodes[n].decalSlot = -1;
    }
    ResetMovingDecals();
    LoadLevelDecals();
}

// The folder is tested too, because a description may load no zones at all. Load sets it before it
// opens a file, so even a failed Load counts as loaded and the next one unloads first.
bool IsLoaded() { return State().zoneCount > 0 || !State().sceneFolder.IsEmpty(); }

bool Load(const char* path) {
    SceneState& s = State();
    // This pointer is read again after Unload, so path must not point into the state's own
    // strings, which Unload clears.
    const char* raw = path ? path : "";
    // Loading over a loaded scene unloads it first.
    if (IsLoaded()) Unload();

    PathString normal = raw;
    PathNormalize(normal);
    s.sceneName = PathGetBaseName(normal);
    s.sceneFolder = WithTrailingSeparator(normal.CStr());

    s.zoneCount = 0;
    s.leafTotal = 0;
    const PathString levelFolder = PathGetDirectory(normal);

    s.decalPlacementFlag = 0;
    // The scene's own folder takes entry 0 and serves as the default for the navigation mesh. This
    // must come before ReadDescription, which appends folders and may replace the mesh name.
    s.decalFolders[0] = s.sceneFolder;
    s.decalFolderCount = 1;
    s.grassFolders[0] = s.sceneFolder;
    s.grassFolderCount = 1;
    s.navMeshName = s.sceneFolder;

    {
        Lexan lexer;
        // With the path levels\chess the description is levels\chess.map. When it can't be opened,
        // the path itself is loaded as a single zone.
        const PathString map = AppendSuffix(raw, ".map");
        if (lexer.OpenFile(map.CStr(), kMapParseFlags)) {
            ReadDescription(lexer, raw, levelFolder);
            lexer.Close();
        } else if (!LoadZone(raw)) {
            VK2_ERROR("Can't find scene files from %s", raw);
            return false;
        }
    }

    // Sorting comes before the hull and open lists are filled, because they hold pointers into
    // this table; sorting later would leave them pointing at other zones.
    std::sort(s.zones, s.zones + s.zoneCount,
              [](const ZoneSlot& a, const ZoneSlot& b) { return a.index < b.index; });
    s.hullZoneCount = s.openZoneCount = 0;
    for (uint16_t i = 0; i < s.zoneCount; ++i) {
        ZoneSlot& slot = s.zones[i];
        slot.slot = i;
        if (slot.zone->hullPlaneCount)
            s.hullZones[s.hullZoneCount++] = &slot;
        else
            s.openZones[s.openZoneCount++] = &slot;
    }

    s.nodeTotal = 0;
    s.largestZoneNodes = 0;
    for (uint16_t i = 0; i < s.zoneCount; ++i) {
        s.nodeTotal += s.zones[i].zone->nodeCount;
        s.largestZoneNodes = std::max(s.largestZoneNodes, s.zones[i].zone->nodeCount);
    }
    FreeWorkArrays(s);
    // The extra entry keeps the stack from being empty when there are no nodes. Zones of 100 and
    // 40 nodes give a stack of 101 and a result list of 200, the larger of 140 and twice 100.
    s.traversalCapacity = s.largestZoneNodes + 1;
    s.traversalStack = new QuadTreeNode*[s.traversalCapacity]();
    s.resultCapacity = std::max(s.nodeTotal, 2 * s.largestZoneNodes);
    if (s.resultCapacity) s.resultList = new QuadTreeNode*[s.resultCapacity]();

    AttachLandscapeSectors();
    UpdateLandSurfaceReloader();
    ComputeWorldBounds();
    LinkPortals();
    LoadLevelDecals();
    LoadGrass();
    // Reads the world bounds, so it has to follow ComputeWorldBounds.
    SetWrapFromBounds();
    const Landscape* landscape = GetLandscape();
    s.wrapHeightStep = landscape ? landscape->wrapHeightStep : 0.0f;
    return true;
}

// Whatever points into the zones is detached first, and only then are the zones destroyed. Items
// keep their table entries and bounds but lose their links; with no home node, the next
// SetItemBounds links them from scratch.
void Unload() {
    SceneState& s = State();
    ResetMovingDecals();
    // Items still linked would keep pointers into the zones' leaves.
    for (size_t i = kReservedItems; i < s.items.size(); ++i)
        if (s.items[i].firstLink != kNoLink || s.items[i].homeNode) UnlinkItem(uint16_t(i));
    // Leaves give their light constants back; lights kept across the
    // change must not walk the freed nodes.
    for (uint16_t i = 0; i < s.zoneCount; ++i) {
        SceneZone& z = *s.zones[i].zone;
        for (uint32_t n = 0; n < z.nodeCount; ++n) {
            QuadTreeNode& node = z.nodes[n];
            if (node.lightBlock) ReturnLightConstants(static_cast<LightBlock*>(node.lightBlock));
            node.lightBlock = nullptr;
        }
    }
    ForgetLightHomes();
    for (RenderModel* model : s.zoneModels) ReleaseModelReference(model);
    s.zoneModels.clear();
    for (uint16_t i = 0; i < s.zoneCount; ++i) DestroyZone(s.zones[i].zone);
    GrassSystem::Destroy();
    Landscape::Destroy();
    UpdateLandSurfaceReloader();
    s.wrapHeightStep = 0.0f;
    delete[] s.zones;
    s.zones = nullptr;
    s.zoneCount = 0;
    s.leafTotal = 0;
    s.nodeTotal = 0;
    s.largestZoneNodes = 0;
    s.loadedIndices.Clear();
    // The two arrays still hold pointers into the freed zone table; the zero counts keep them from
    // being read.
    s.hullZoneCount = s.openZoneCount = 0;
    delete[] s.portals;
    s.portals = nullptr;
    s.portalCount = 0;
    FreeWorkArrays(s);
    s.sceneFolder.Clear();
    s.sceneName.Clear();
}

}  // namespace Scene

}  // namespace vk2::rend
