/*
 * Loads a render model from its description, mesh, skin and physics files, owns what they yield
 * and frees it again. Load picks the files by name and ParseDescription runs the statements of a
 * description. Mesh data must come before the skins are built, because the material count and the
 * skeleton come out of the mesh file. Materials and physics are made and released through two
 * file-wide hook tables. A failed load can leave the model partly filled, and Destroy copes with
 * that state.
 */
#include "render/model/render_model.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_materials.h"
#include "render/model/model_pools.h"
#include "render/model/sequence.h"

namespace vk2::rend {

namespace {

// The physics hooks start out unset, and each use tests its pointer first. The material hooks
// start as the engine's own table.
ModelPhysicsHooks g_physicsHooks;
ModelMaterialHooks g_materialHooks = EngineMaterialHooks();

// base + "\" + file with the extension replaced (none: kept).
PathString JoinPath(const char* base, const char* file, const char* extension) {
    PathString path = base ? base : "";
    PathAppendCStr(path, file);
    if (extension) PathSetExtension(path, extension);
    return path;
}

// Reads on until depth open braces have been closed, or the text ends. With depth 1, the tokens "a
// { b } c }" take the count to 2, back to 1, then to 0 at the last brace, which is consumed too.
void SkipRestOfBlock(Lexan& lexer, int depth = 1) {
    LexanToken t;
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (IsPunct(t, '{')) ++depth;
        if (IsPunct(t, '}')) --depth;
    }
}

// "(" four names ")", each cut to 63 characters.
bool ReadFourNames(Lexan& lexer, char out[4][64]) {
    // On failure the tokens read so far stay consumed, including the one that did not fit, so a
    // caller can't retry the list from its start. A list with fewer than four names fails on its
    // closing parenthesis, since punctuation is not accepted as a name.
    LexanToken t;
    if (!lexer.ReadToken(&t) || !IsPunct(t, '(')) return false;
    for (int i = 0; i < 4; ++i) {
        if (!lexer.ReadToken(&t) || t.Kind() == kTokenPunctuation) return false;
        const FixedString<256> text = TokenText(t);
        const uint32_t n = text.Length() < 63 ? text.Length() : 63;
        std::memcpy(out[i], text.CStr(), n);
        out[i][n] = 0;
    }
    return lexer.ReadToken(&t) && IsPunct(t, ')');
}

// Constructors do not run on this memory, so a type with defaults of its own needs a placement
// new, as ModelSkin gets below. The arrays are given back with GlobalHeap().Free, which runs no
// destructors, so their elements must not own anything that a destructor would have to release. A
// count of zero gives null.
template <class T>
T* AllocZeroed(size_t count) {
    if (!count) return nullptr;
    auto* p = static_cast<T*>(GlobalHeap().Alloc(sizeof(T) * count));
    std::memset(static_cast<void*>(p), 0, sizeof(T) * count);
    return p;
}

}  // namespace

void SetModelPhysicsHooks(const ModelPhysicsHooks& hooks) { g_physicsHooks = hooks; }
// Materials are released through whichever table is installed at that moment, not the one that
// created them. Tables that don't share their materials should therefore not be swapped while
// models are loaded.
void SetModelMaterialHooks(const ModelMaterialHooks& hooks) { g_materialHooks = hooks; }
const ModelMaterialHooks& GetModelMaterialHooks() { return g_materialHooks; }

// ---------------------------------------------------------------------------

void RenderModel::Init(bool keep) {
    // Destroy leaves the name, the keep flag and the reference count alone, so Init resets these
    // three itself.
    Destroy();
    name.Clear();
    kept = keep;
    refCount = 0;
}

// With two skins of one name the first wins. Nothing loaded means a skin count of 0 and so -1.
int RenderModel::GetSkinIndex(const char* text) const {
    for (int i = 0; i < int(skinCount); ++i)
        if (skins[i].name == text) return i;
    return -1;
}

void RenderModel::Destroy() {
    for (size_t i = sequences.size(); i-- > 0;) delete sequences[i];
    sequences.clear();
    // The table is walked by skinCount times materialCount, so both counts must still hold the
    // values it was allocated with. Skins that share a skin file point at one row and leave their
    // own row null, which is why the walk releases each loaded material once.
    if (materialTable) {
        for (size_t i = 0; i < size_t(skinCount) * materialCount; ++i)
            if (materialTable[i] && g_materialHooks.release) g_materialHooks.release(materialTable[i]);
        GlobalHeap().Free(materialTable);
    }
    GlobalHeap().Free(skins);
    materialTable = nullptr;
    skins = nullptr;
    skinCount = 0;
    if (meshes) {
        // Entries can be null when a mesh file failed partway through, because the array is
        // allocated before the first mesh is read.
        for (int i = 0; i < int(meshCount); ++i)
            if (meshes[i]) ReleaseGeometry(meshes[i]);
        GlobalHeap().Free(meshes);
    }
    GlobalHeap().Free(meshInfos);
    if (instancedGeometry) ReleaseGeometry(instancedGeometry);
    instancedGeometry = nullptr;
    instancedCopies = 0;
    firstMeshCopy = ModelMeshCopy{};
    decalMeshes.clear();
    decalMeshes.shrink_to_fit();
    decalSurface = ModelDecalSurface{};
    meshes = nullptr;
    meshInfos = nullptr;
    meshCount = 0;
    materialCount = 0;
    if (physics && g_physicsHooks.release) g_physicsHooks.release(physics);
    physics = nullptr;
    for (SourceAnimation* a : animations) {
        a->Free();
        FreeAnimationRecord(a);
    }
    animations.clear();
    hitBoxCount = legCount = jiggleBoneCount = 0;
    skeleton.Release();
    moverBone = -1;
    std::memset(lodBoundaries, 0, sizeof lodBoundaries);
    std::memset(lodDistances, 0, sizeof lodDistances);
    std::memset(bounds, 0, sizeof bounds);
}

SourceAnimation* RenderModel::GetAnimation(const char* baseDirectory, const char* animName) {
    // The name alone is the key: baseDirectory matters just for the first load of an animation.
    // The model owns the record, so the pointer handed out is good until Destroy. A failed load is
    // not remembered, and the next request tries the file again.
    for (SourceAnimation* a : animations)
        if (std::strcmp(a->name, animName) == 0) return a;
    SourceAnimation* a = AllocAnimationRecord();
    const PathString path = JoinPath(baseDirectory, animName, "anim");
    if (!a->Load(animName, path.CStr())) {
        a->Free();
        FreeAnimationRecord(a);
        return nullptr;
    }
    animations.push_back(a);
    return a;
}

// Null entries are normal here: rows of skins that reuse another skin's file, and materials that a
// hook could not supply.
void RenderModel::PrepareMaterials() {
    if (!materialTable || !g_materialHooks.prepare) return;
    for (size_t i = 0; i < size_t(skinCount) * materialCount; ++i)
        if (materialTable[i]) g_materialHooks.prepare(materialTable[i]);
}

// ---------------------------------------------------------------------------
// Loading by name

bool RenderModel::Load(const char* requested) {
    name = requested;
    PathNormalize(name);
    const PathString base = PathGetDirectory(name);

    PathString path = name;
    path.Append(".model");
    Lexan lexer;
    // Once a .model file opens, it alone decides the result. The separate files below are tried
    // just when there is none, not when parsing it fails.
    if (lexer.OpenFile(path.CStr(), kLexanPathMode)) {
        lexer.SetBaseDirectory(base.CStr());
        return ParseDescription(lexer, base.CStr());
    }

    path = name;
    path.Append(".mdl");
    if (!LoadMeshFile(path.CStr())) {
        VK2_ERROR("Can't read mesh file '%s'", path.CStr());
        return false;
    }
    path = name;
    path.Append(".skins");
    // The .skins file is optional and its parse result is not tested. What counts is whether skins
    // exist afterwards; if not, the default skin below takes their place.
    if (lexer.OpenFile(path.CStr(), kLexanPathMode)) {
        lexer.SetBaseDirectory(base.CStr());
        ParseDescription(lexer, base.CStr());
        lexer.Close();
    }
    if (!skins) {
        // The fallback is one skin named "default" whose row is the whole table. LoadSkinFile
        // fills that row even when the .mdf file is absent, using default materials.
        skinCount = 1;
        skins = AllocZeroed<ModelSkin>(1);
        new (&skins[0]) ModelSkin();
        skins[0].name = "default";
        materialTable = AllocZeroed<Material*>(materialCount);
        skins[0].materials = materialTable;
        path = name;
        path.Append(".mdf");
        LoadSkinFile(path.CStr(), materialTable);
    }
    path = name;
    path.Append(".mdp");
    // A missing physics file is fine, but one that exists and can't be loaded fails the whole
    // model.
    if (FileServer::FileExists(path.CStr()) && !LoadPhysicsFile(path.CStr())) return false;
    // Skins that came from a .skins file were already prepared at the end of ParseDescription, so
    // the prepare hook can meet the same material twice.
    PrepareMaterials();
    return true;
}

// ---------------------------------------------------------------------------
// Model description

namespace {

// Skins are gathered here and built after the whole description is read, because their rows need
// the material count from the mesh. A skin statement may therefore stand before the mesh
// statement.
struct SkinEntry {
    FixedString<31> name;
    PathString file;
    uint32_t hiddenMask = 0;
};

// Kept as text until the end of the description, when the skeleton is there to resolve the bone
// names.
struct LegNames {
    char names[4][64];
};

}  // namespace

// Works in two phases. The loop loads meshes, physics and sequences at once but just collects
// skins, hit boxes and legs; after it the skins are built and the collected bone names are looked
// up. Jiggle bones and a mover bone given by name are resolved inside the loop, so they need the
// mesh statement before them.
bool RenderModel::ParseDescription(Lexan& lexer, const char* baseDirectory) {
    PathString base = baseDirectory ? baseDirectory : "";
    std::vector<SkinEntry> skinEntries;
    std::vector<LegNames> legNames;
    const PathString source = lexer.GetSourceName();
    LexanToken t;

    auto parseHitBoxes = [&]() -> bool {
        LexanToken b;
        if (!lexer.ReadToken(&b) || !IsPunct(b, '{')) {
            LexanReport(lexer, "Expected '{'");
            return false;
        }
        while (lexer.ReadToken(&b) && !IsPunct(b, '}')) {
            const char* missing = nullptr;
            ModelHitBox box;
            LexanToken n;
            // The minus sign arrives as a punctuation token of its own, so "-" followed by 2 is
            // joined here into kind -2.
            if (b.Kind() != kTokenNumber && !IsPunct(b, '-')) {
                missing = "hbox type expected while parsing '%s'";
            } else {
                if (IsPunct(b, '-')) {
                    lexer.ReadToken(&b);
                    box.kind = -b.ToInt();
                } else {
                    box.kind = b.ToInt();
                }
                // The chain tests the parts in file order; the comma expression stores the bone
                // name just before the origin is read. An opening parenthesis where the name
                // belongs means the name was left out. The bone index is not known yet and is
                // filled in after the loop.
                if (!lexer.ReadToken(&n) || IsPunct(n, '}') || IsPunct(n, '('))
                    missing = "hbox bone name expected while parsing '%s'";
                else if (box.boneName = TokenText(n).CStr(), !lexer.ReadFloatList(3, box.origin))
                    missing = "hbox origin expected while parsing '%s'";
                else if (!lexer.ReadFloatList(3, box.halfExtents))
                    missing = "hbox extents expected while parsing '%s'";
            }
            if (missing) {
                VK2_ERROR(missing, source.CStr());
                SkipRestOfBlock(lexer);
                return false;
            }
            // Boxes accepted before an error stay in the table, as the count is not taken back.
            if (hitBoxCount >= kMaxHitBoxes) {
                VK2_ERROR("More than %d hit boxes while parsing '%s'", kMaxHitBoxes, source.CStr());
                SkipRestOfBlock(lexer);
                return false;
            }
            hitBoxes[hitBoxCount++] = box;
        }
        return true;
    };

    auto parseLegs = [&]() -> bool {
        LexanToken b;
        if (!lexer.ReadToken(&b) || !IsPunct(b, '{')) {
            LexanReport(lexer, "Expected '{'");
            return false;
        }
        // The loop peeks because ReadFourNames has to read the opening parenthesis itself. That
        // leaves the closing brace unread, so it is taken after the loop.
        while (lexer.PeekToken(&b) && !IsPunct(b, '}')) {
            LegNames leg;
            if (!ReadFourNames(lexer, leg.names)) {
                VK2_ERROR("leg bone name list expected while parsing '%s'", source.CStr());
                SkipRestOfBlock(lexer);
                return false;
            }
            if (legNames.size() >= size_t(kMaxLegs)) {
                VK2_ERROR("More than %d legs while parsing '%s'", kMaxLegs, source.CStr());
                SkipRestOfBlock(lexer);
                return false;
            }
            legNames.push_back(leg);
        }
        lexer.ReadToken(&b);
        return true;
    };

    auto parseJiggleBone = [&]() {
        LexanToken n;
        if (!lexer.ReadToken(&n)) {
            VK2_ERROR("jiggle bone name expected while parsing '%s'", source.CStr());
            return;
        }
        const FixedString<256> boneName = TokenText(n);
        // The lookup happens at once, unlike that of hit boxes and legs, so without a skeleton
        // each name fails here. The error text uses the mesh count to tell a missing mesh from a
        // wrong name.
        const int bone = GetBoneIndex(boneName.CStr());
        if (bone < 0) {
            if (meshCount == 0)
                VK2_ERROR("'mesh' expected before jiggle bone info while parsin '%s'", source.CStr());
            else
                VK2_ERROR("invalid jiggle bone name '%s' while parsing '%s'", boneName.CStr(), source.CStr());
            SkipBlockIfAny(lexer);
            return;
        }
        LexanToken b;
        if (!lexer.ReadToken(&b) || !IsPunct(b, '{')) {
            LexanReport(lexer, "Expected '{'");
            return;
        }
        ModelJiggleBone j;
        j.bone = uint32_t(bone);
        // An axis without limits keeps the whole float range. A single limit works too: xlimit_min
        // 10 without a maximum passes the order check below.
        j.xMin = j.yMin = j.zMin = -3.4028235e38f;
        j.xMax = j.yMax = j.zMax = 3.4028235e38f;
        struct Prop {
            const char* key;
            float* value;
        } props[] = {{"length", &j.length},   {"stiffness", &j.stiffness}, {"damping", &j.damping},
                     {"xlimit_min", &j.xMin}, {"xlimit_max", &j.xMax},     {"ylimit_min", &j.yMin},
                     {"ylimit_max", &j.yMax}, {"zlimit_min", &j.zMin},     {"zlimit_max", &j.zMax}};
        // Keys may come in any order and may be left out; a repeated key keeps its last value. The
        // values go into the local j, so an error on the way adds nothing to the model.
        while (lexer.ReadToken(&b) && !IsPunct(b, '}')) {
            float* target = nullptr;
            for (const Prop& p : props)
                if (b.Equals(p.key)) target = p.value;
            if (!target) {
                VK2_ERROR("unexpected token while parsing '%s'", source.CStr());
                SkipRestOfBlock(lexer);
                return;
            }
            if (!lexer.ReadFloat(target)) {
                VK2_ERROR("float expected while parsing '%s'", source.CStr());
                SkipRestOfBlock(lexer);
                return;
            }
        }
        if (j.xMin > j.xMax || j.yMin > j.yMax || j.zMin > j.zMax) {
            VK2_ERROR("invalid jingle bone %s limits '%s'", boneName.CStr(), source.CStr());
            return;
        }
        if (jiggleBoneCount >= kMaxJiggleBones) {
            VK2_ERROR("More than %d jiggle bones while parsing '%s'", kMaxJiggleBones, source.CStr());
            return;
        }
        constexpr float kRadians = 0.017453292f;
        // The limits are written in degrees and kept in radians: 90 becomes about 1.5708. An axis
        // left unlimited shrinks to about 5.9e36, which is still finite and far beyond any angle.
        for (float* f : {&j.xMin, &j.xMax, &j.yMin, &j.yMax, &j.zMin, &j.zMax}) *f *= kRadians;
        jiggleBones[jiggleBoneCount++] = j;
    };

    // A statement cut off by the end of the text breaks out of the loop without failing, and the
    // skins are still built from what was read up to there.
    while (lexer.ReadToken(&t)) {
        if (t.Equals("mesh")) {
            LexanToken f;
            if (!lexer.ReadToken(&f)) break;
            const PathString path = JoinPath(base.CStr(), TokenText(f).CStr(), "mdl");
            if (!LoadMeshFile(path.CStr())) {
                VK2_ERROR("Can't read mesh file '%s' for model '%s'", path.CStr(), name.CStr());
                return false;
            }
        } else if (t.Equals("physics")) {
            LexanToken f;
            if (!lexer.ReadToken(&f)) break;
            PathString path = JoinPath(base.CStr(), TokenText(f).CStr(), "mdp");
            PathCollapseParents(path);
            if (!LoadPhysicsFile(path.CStr())) {
                VK2_ERROR("Can't read physics from '%s' for model '%s'", path.CStr(), name.CStr());
                return false;
            }
        } else if (t.Equals("skin")) {
            LexanToken n, f;
            if (!lexer.ReadToken(&n) || !lexer.ReadToken(&f)) break;
            SkinEntry entry;
            entry.name = TokenText(n).CStr();
            entry.file = JoinPath(base.CStr(), TokenText(f).CStr(), nullptr);
            LexanToken m;
            // Peeking keeps the next statement unread when the skin has no material list. Such a
            // skin keeps a mask of 0.
            if (lexer.PeekToken(&m) && m.Equals("materialsID")) {
                lexer.ReadToken(&m);
                // The mask starts full and each listed number clears its bit, so the bits left set
                // are the materials not listed. "materialsID 0 2" clears bits 0 and 2 and gives
                // 0xFFFFFFFA. The list ends with its line.
                entry.hiddenMask = 0xFFFFFFFFu;
                while (lexer.ReadTokenOnLine(&m)) {
                    // A float is truncated; a token that is no number counts as 0.
                    const float f = m.Kind() == kTokenNumber ? m.ToFloat() : 0.0f;
                    // The range test comes before the shift, since shifting a 32-bit value by 32
                    // or more is undefined. Numbers outside 0 to 31 leave the mask as it is.
                    if (f >= 0.0f && f < 32.0f) entry.hiddenMask &= ~(1u << int(f));
                }
            }
            if (skinEntries.size() >= size_t(kMaxSkins))
                VK2_ERROR("Model '%s' has more than %d skins; skin '%s' ignored", name.CStr(), kMaxSkins,
                          entry.name.CStr());
            else
                skinEntries.push_back(entry);
        } else if (t.Equals("anim")) {
            auto* sequence = new Sequence();
            if (sequence->Load(lexer, base.CStr(), *this)) {
                // The search runs before the new sequence is added, otherwise it would find
                // itself. A duplicate is reported but still kept. From here the model owns the
                // sequence and Destroy deletes it.
                if (FindSequenceByName(sequence->name.CStr()))
                    VK2_ERROR("model '%s' has multiple anim with name '%s'", name.CStr(), sequence->name.CStr());
                sequences.push_back(sequence);
            } else {
                delete sequence;
            }
        } else if (t.Equals("moverBone")) {
            LexanToken b;
            if (!lexer.ReadTokenOnLine(&b)) continue;
            // A number is stored unchecked because the mesh, and with it the skeleton, may come
            // later in the description; the test after the loop catches one that is too high. A
            // name needs the skeleton already loaded.
            if (b.Kind() == kTokenNumber)
                moverBone = b.ToInt();
            else
                moverBone = GetBoneIndex(TokenText(b).CStr());
        } else if (t.Equals("hitBoxes")) {
            if (!parseHitBoxes()) VK2_ERROR("Invalid hitbox table for model '%s'!", name.CStr());
        } else if (t.Equals("legs")) {
            if (!parseLegs()) VK2_ERROR("Invalid leg table for model '%s'!", name.CStr());
        } else if (t.Equals("chdir")) {
            LexanToken d;
            if (!lexer.ReadToken(&d)) break;
            // The new directory replaces the old one rather than being joined to it, and applies
            // to the statements that follow. Skins read earlier keep the paths they were given.
            base = TokenText(d).CStr();
            lexer.SetBaseDirectory(base.CStr());
        } else if (t.Equals("jigglebone")) {
            parseJiggleBone();
        } else {
            LexanReport(lexer, "Unknown token '%s'", t.Text().CStr());
        }
    }

    // A mover bone given by number must be a bone of the skeleton.
    if (moverBone >= int32_t(skeleton.BoneCount())) {
        VK2_ERROR("Mover bone %d of model '%s' is not a bone of its skeleton", moverBone, name.CStr());
        moverBone = -1;
    }
    // A description without skin statements leaves the skins that the model already has untouched.
    if (skinCount > 0 && materialTable && skinEntries.empty()) return true;
    if (skinEntries.empty()) {
        VK2_ERROR("Model '%s' contain no one skins", name.CStr());
        return false;
    }
    if (materialCount == 0) {
        VK2_ERROR("Model '%s' contain no one material", name.CStr());
        return false;
    }
    // A description read into a model that has skins replaces them.
    if (skins) {
        // This must run before skinCount is overwritten below, because the old table has the old
        // number of rows.
        for (size_t i = 0; i < size_t(skinCount) * materialCount; ++i)
            if (materialTable[i] && g_materialHooks.release) g_materialHooks.release(materialTable[i]);
        GlobalHeap().Free(materialTable);
        GlobalHeap().Free(skins);
    }
    skinCount = uint16_t(skinEntries.size());
    skins = AllocZeroed<ModelSkin>(skinCount);
    materialTable = AllocZeroed<Material*>(size_t(skinCount) * materialCount);
    std::vector<PathString> files(skinCount);
    for (int i = 0; i < int(skinCount); ++i) {
        ModelSkin& skin = *new (&skins[i]) ModelSkin();
        skin.name = skinEntries[i].name;
        skin.hiddenMask = skinEntries[i].hiddenMask;
        // Each skin first gets its own row: with 3 materials, skin 2 starts at entry 6. If skin 0
        // names the same file, skin 2 points at entries 0 to 2 instead and entries 6 to 8 stay
        // null.
        skin.materials = materialTable + size_t(i) * materialCount;
        files[i] = skinEntries[i].file;
        // The extension and the path form are evened out before the comparison, so that two
        // spellings of one file can be recognised as the same.
        PathSetExtension(files[i], "mdf");
        PathNormalize(files[i]);
        for (int e = 0; e < i; ++e) {
            if (files[e] == files[i]) {
                skin.materials = skins[e].materials;
                break;
            }
        }
        // Still pointing at its own row means that no earlier skin uses this file, so it has to be
        // read.
        if (skin.materials == materialTable + size_t(i) * materialCount) LoadSkinFile(files[i].CStr(), skin.materials);
    }
    // One unknown bone name drops the whole hit box table, yet the description still counts as
    // good. The legs below are stricter: a bad name there clears them and fails the description,
    // before the materials are prepared.
    for (int i = 0; i < hitBoxCount; ++i) {
        hitBoxes[i].bone = GetBoneIndex(hitBoxes[i].boneName.CStr());
        if (hitBoxes[i].bone < 0) {
            VK2_ERROR("bad hit box bone name '%s' for model '%s'", hitBoxes[i].boneName.CStr(), name.CStr());
            hitBoxCount = 0;
            break;
        }
    }
    static const char* const kLegParts[4] = {"hip", "knee", "foot", "toe"};
    for (const LegNames& leg : legNames) {
        int32_t ids[4];
        for (int k = 0; k < 4; ++k) {
            ids[k] = GetBoneIndex(leg.names[k]);
            if (ids[k] < 0) {
                VK2_ERROR("bad leg %s bone name '%s' for model '%s'", kLegParts[k], leg.names[k], name.CStr());
                legCount = 0;
                return false;
            }
        }
        legs[legCount++] = {ids[0], ids[1], ids[2], ids[3]};
    }
    // Two entries for one bone are both kept, and std::sort leaves their order among themselves
    // open.
    std::sort(jiggleBones, jiggleBones + jiggleBoneCount,
              [](const ModelJiggleBone& a, const ModelJiggleBone& b) { return a.bone < b.bone; });
    PrepareMaterials();
    return true;
}

// ---------------------------------------------------------------------------
// Skin files

void RenderModel::LoadSkinFile(const char* path, Material** row) {
    const ModelMaterialHooks& hooks = g_materialHooks;
    int read = 0;
    Lexan lexer;
    if (!lexer.OpenFile(path, 0)) {
        VK2_ERROR("Cant open skin description file '%s'", path);
    } else {
        LexanToken t;
        bool stop = false;
        while (!stop && lexer.ReadToken(&t)) {
            // Several "materials" blocks fill the same row one after the other, as the count
            // carries on between them. Other statements are skipped together with their blocks.
            if (!t.Equals("materials")) {
                SkipTokenOrBlock(lexer);
                continue;
            }
            lexer.SkipToken();  // the opening brace
            while (lexer.ReadToken(&t) && !IsPunct(t, '}')) {
                if (read >= int(materialCount)) {
                    // Entries beyond the material count are not read.
                    lexer.UnreadToken(t);
                    // The token was put back so that the skip sees it and counts its braces
                    // correctly. Surplus entries don't raise the count, so they don't reach the
                    // mismatch message below.
                    SkipRestOfBlock(lexer);
                    break;
                }
                if (!t.Equals("material")) {
                    LexanReport(lexer, "Expected 'material' from (%s)", "vk2::RenderModel::LoadSkinFile");
                    stop = true;
                    break;
                }
                LexanToken pattern;
                if (!lexer.ReadToken(&pattern)) {
                    stop = true;
                    break;
                }
                Material* material = nullptr;
                // The hook gets the lexer standing just behind the pattern name, so the block that
                // follows is its to read. Without a hook that block is skipped here, or the next
                // token would not be "material". A null result still uses up its place in the row.
                if (hooks.createFromPattern)
                    material = hooks.createFromPattern(TokenText(pattern).CStr(), lexer);
                else
                    SkipBlockIfAny(lexer);
                row[read++] = material;
            }
        }
    }
    // Fills what the file did not supply. With 4 materials needed and 3 read, the last entry gets
    // a default material; with no file at all, all 4 do. Without the createDefault hook these
    // entries are null.
    if (read != int(materialCount)) {
        VK2_ERROR("Skin description file '%s' contain %d materials, that differ from model need %d", path, read,
                  int(materialCount));
        for (int i = read; i < int(materialCount); ++i) row[i] = hooks.createDefault ? hooks.createDefault() : nullptr;
    }
}

// ---------------------------------------------------------------------------
// Mesh files

bool RenderModel::LoadMeshFile(const char* path) {
    if (meshCount > 0 || meshes) {
        VK2_ERROR("Can't read several meshes for '%s' model", name.CStr());
        return false;
    }
    ReportLoadingProgress();
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path, &buffer, &size)) {
        VK2_ERROR("Input model file '%s' missing", path);
        return false;
    }
    const bool ok = LoadMeshImage(path, buffer, size);
    // The image goes right after parsing, whatever the result, so nothing built from it may keep a
    // pointer into it.
    ReleaseTempBuffer(buffer);
    return ok;
}

namespace {

// Triangle centres and the farthest vertex's reach from its centre.
float TriangleCentres(const uint8_t* vertices, uint32_t stride, uint32_t vertexCount, const uint16_t* indices,
                      uint32_t triangles, float* centres) {
    // The reach is one radius that covers each triangle around its own centre. For corners
    // (0,0,0), (3,0,0) and (0,3,0) the centre is (1,1,0) and the reach is the square root of 5,
    // about 2.24.
    float reach = 0.0f;
    for (uint32_t t = 0; t < triangles; ++t) {
        float p[3][3];
        for (int k = 0; k < 3; ++k) {
            const uint16_t i = indices[3 * t + k];
            // An index past the vertices reads vertex 0 instead of memory beyond the array. The
            // position is taken to be the first 12 bytes of a vertex.
            std::memcpy(p[k], vertices + size_t(i < vertexCount ? i : 0) * stride, 12);
        }
        float c[3];
        for (int a = 0; a < 3; ++a) c[a] = (p[0][a] + p[1][a] + p[2][a]) / 3.0f;
        for (int k = 0; k < 3; ++k) {
            const float dx = p[k][0] - c[0], dy = p[k][1] - c[1], dz = p[k][2] - c[2];
            reach = std::max(reach, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        std::memcpy(centres + 3 * size_t(t), c, sizeof c);
    }
    return reach;
}

// A mesh whose numbers run past the surface's 16-bit range is left out.
void AddToDecalSurface(ModelDecalSurface* s, const uint8_t* vertices, uint32_t stride, uint32_t vertexCount,
                       const uint16_t* indices, uint32_t indexCount, uint32_t firstVertex) {
    // The sum is made in 64 bits so that a huge firstVertex can't wrap around and pass the limit.
    if (!vertices || stride < 12 || uint64_t(firstVertex) + vertexCount > kMaxDecalSurfaceVertices) return;
    const uint32_t end = firstVertex + vertexCount;
    // Meshes may arrive in any order, so the surface grows to the highest end seen. Vertices that
    // no mesh fills, and the bytes behind each position, stay zero.
    if (end > s->vertexCount) {
        s->vertexCount = end;
        s->vertices.resize(size_t(end) * kDecalSurfaceStride, 0);
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
        std::memcpy(&s->vertices[size_t(firstVertex + i) * kDecalSurfaceStride], vertices + size_t(i) * stride, 12);
    for (uint32_t i = 0; i + 2 < indexCount; i += 3)
        for (int k = 0; k < 3; ++k) {
            // Indices move from the mesh's numbering to the surface's: with firstVertex 100, index
            // 7 becomes 107. The copy by memcpy asks no alignment of the file data.
            uint16_t index;
            std::memcpy(&index, indices + i + k, 2);
            s->indices.push_back(uint16_t(firstVertex + index));
        }
}

// Must run after the last mesh has been added: the source holds raw pointers into the vectors, and
// further growth could move their storage. Without triangles the source stays empty.
void FinishDecalSurface(ModelDecalSurface* s) {
    const uint32_t triangles = uint32_t(s->indices.size() / 3);
    if (triangles == 0) return;
    s->centres.resize(size_t(triangles) * 3);
    DecalSource& src = s->source;
    src.vertexType = kDecalSourceXNpC;
    src.vertices = s->vertices.data();
    src.indices = s->indices.data();
    src.colourIndices = s->indices.data();
    src.centres = s->centres.data();
    src.radius = TriangleCentres(s->vertices.data(), kDecalSurfaceStride, s->vertexCount, s->indices.data(), triangles,
                                 s->centres.data());
    src.triangleCount = triangles;
}

}  // namespace

// Expects the header as the first chunk; mesh chunks are numbered in the order they appear, and
// the skeleton may stand anywhere among them. After a failure past the allocation, the arrays stay
// with the model for Destroy to free, and another mesh is refused until then.
bool RenderModel::LoadMeshImage(const char* path, const void* buffer, uint32_t size) {
    if (meshCount > 0 || meshes) {
        VK2_ERROR("Can't read several meshes for '%s' model", name.CStr());
        return false;
    }
    ChunkFile file;
    if (ChunkFile::Open(path, &file, buffer, size) != 0) {
        VK2_ERROR("Input file '%s' not correct chunk file", path);
        return false;
    }
    if (!(file.GetTypeName() == kModelChunkTypeName) || file.GetVersion() != kModelFileVersion ||
        file.GetEntryCount() == 0 || file.GetEntry(0).typeId != kChunkModelHeader ||
        file.GetEntry(0).size < kModelHeaderSize) {
        VK2_ERROR("Input file '%s' not correct model file or model format out of date", path);
        return false;
    }
    // The header fields lie back to back: two 16-bit counts, six floats of bounds from byte 4,
    // four 16-bit boundaries from byte 28 and four floats of distances from byte 36, ending at
    // byte 52.
    const uint8_t* h = file.GetChunkData(0);
    const uint16_t count = ReadU16(h);
    materialCount = ReadU16(h + 2);
    for (int i = 0; i < 6; ++i) bounds[i] = ReadF32(h + 4 + 4 * i);
    for (int i = 0; i < 4; ++i) lodBoundaries[i] = ReadU16(h + 28 + 2 * i);
    for (int i = 0; i < 4; ++i) lodDistances[i] = ReadF32(h + 36 + 4 * i);
    for (uint16_t b : lodBoundaries) {
        // A boundary equal to the mesh count is allowed. The test comes before the arrays are
        // allocated, so a failure here leaves none behind.
        if (b > count) {
            VK2_ERROR("LOD boundary %u past the %u meshes of model file %s", b, count, path);
            return false;
        }
    }
    meshCount = count;
    meshInfos = AllocZeroed<ModelMeshInfo>(count);
    meshes = AllocZeroed<Geometry*>(count);
    decalMeshes.clear();
    decalMeshes.resize(count);
    decalSurface = ModelDecalSurface{};
    int meshIndex = 0;
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) {
        const ChunkEntry e = file.GetEntry(i);
        const uint8_t* data = file.GetChunkData(i);
        if (e.typeId == kChunkMesh) {
            if (meshIndex >= int(count)) {
                VK2_ERROR("Model file %s holds more mesh chunks than its %u meshes", path, count);
                return false;
            }
            if (!ReadMeshChunk(data, e.size, meshIndex, path)) return false;
            ++meshIndex;
        } else if (e.typeId == kChunkSkeleton) {
            if (!skeleton.Load(data, e.size, path)) return false;
        }
    }
    // Too few chunks would leave null meshes below meshCount, so the number has to match exactly.
    if (meshIndex != int(count)) {
        VK2_ERROR("Model file %s holds %d mesh chunks, its header %u", path, meshIndex, count);
        return false;
    }
    FinishDecalSurface(&decalSurface);
    // Checked after all chunks because the skeleton may follow the meshes. A first bone of -1
    // counts as 0. A palette of 12 bones from bone 20 needs 32 bones: it passes with 32 and fails
    // with 31.
    for (int i = 0; i < meshIndex; ++i) {
        const ModelMeshInfo& m = meshInfos[i];
        const uint64_t first = m.firstPaletteBone < 0 ? 0 : uint64_t(m.firstPaletteBone);
        if (first + m.paletteBoneCount > skeleton.BoneCount()) {
            VK2_ERROR("Palette of mesh %d of model file %s runs past the %u bones", i, path, skeleton.BoneCount());
            return false;
        }
    }
    return true;
}

// Takes its own copies of the vertices and indices, then points the source at them, so the vectors
// in out must not be resized afterwards. Other vertex types and empty input leave out in its reset
// state. Indices beyond the last whole triangle are dropped.
void BuildModelDecalMesh(uint32_t type, const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices,
                         uint32_t indexCount, ModelDecalMesh* out) {
    *out = ModelDecalMesh{};
    if (type != kDecalSourceXNpTn && type != kDecalSourceXNpApTn && type != kDecalSourceXNpC) return;
    const uint32_t triangles = indexCount / 3;
    if (!vertices || !indices || vertexCount == 0 || triangles == 0) return;
    const uint32_t stride = VertexTypeStride(type);
    out->vertices.assign(vertices, vertices + size_t(vertexCount) * stride);
    out->indices.resize(size_t(triangles) * 3);
    std::memcpy(out->indices.data(), indices, out->indices.size() * 2);
    out->centres.resize(size_t(triangles) * 3);
    const float reach = TriangleCentres(out->vertices.data(), stride, vertexCount, out->indices.data(), triangles,
                                        out->centres.data());
    DecalSource& s = out->source;
    s.vertexType = type;
    s.vertices = out->vertices.data();
    s.indices = out->indices.data();
    s.centres = out->centres.data();
    s.radius = reach;
    s.triangleCount = triangles;
}

// Checks the header, streams and indices first and creates the geometry after that, so a damaged
// chunk is turned away before anything has to be undone.
bool RenderModel::ReadMeshChunk(const uint8_t* d, uint32_t size, int index, const char* path) {
    if (size < kMeshStreamsOffset || ReadU32(d) != kMeshHeaderSize) {
        VK2_ERROR("Wrong mesh header (may model file format out of date?) in mesh %d of model file %s", index, path);
        return false;
    }
    const uint32_t slot = ReadU32(d + 4), word = ReadU32(d + 8), vertexSize = ReadU32(d + 12);
    const uint32_t vertexCount = ReadU32(d + 16), indexCount = ReadU32(d + 20), streams = ReadU32(d + 24);
    BuffersManager* manager = GetBuffersManager();
    const VertexDeclarationRecord* decl = manager ? manager->GetVertexDeclaration(word) : nullptr;
    if (!decl || decl->stride != vertexSize) {
        VK2_ERROR("Wrong vertex format (may model file out of date?) in mesh %d of model file %s", index, path);
        return false;
    }
    // The file may carry more streams than the vertex format declares, but not fewer. The upper
    // bound also keeps the loop below inside list.
    if (streams < uint32_t(CountVertexStreams(word)) || streams > uint32_t(kVertexStreams)) {
        VK2_ERROR("Vertex format streams number differ with model contain (may model file out of date?) in mesh %d "
                  "of model file %s",
                  index, path);
        return false;
    }
    if (slot >= materialCount) {
        VK2_ERROR("Material slot %u of mesh %d of model file %s is not below the %u materials", slot, index, path,
                  materialCount);
        return false;
    }
    // Check every stream and the indices before anything is built.
    struct Stream {
        uint32_t type;
        const uint8_t* data;
        bool declared;
    } list[kVertexStreams];
    uint64_t pos = kMeshStreamsOffset;
    for (uint32_t s = 0; s < streams; ++s) {
        if (pos + 8 > size) goto corrupt;
        list[s].type = ReadU32(d + pos);
        const uint32_t bytes = ReadU32(d + pos + 4);
        const uint32_t own = GetGeometryStreamFormat(word, int(s));
        // A stream is declared when the vertex word itself gives its format: stream 0 for a plain
        // word, those from the first vertex stream on for an extended one. A declared stream must
        // have exactly that type; others bring their own.
        list[s].declared = own != 0 && (!IsExtendedVertexWord(word) ? s == 0 : s >= FirstVertexStream(word));
        // The type is range-checked before its stride is looked up, and the size is compared in 64
        // bits so that a large vertex count can't wrap into a match.
        if (list[s].type == 0 || list[s].type >= uint32_t(kVertexTypeCount) ||
            (list[s].declared && list[s].type != own) ||
            bytes != uint64_t(vertexCount) * VertexTypeStride(list[s].type)) {
            VK2_ERROR("Wrong vertex format (may model file out of date?) in mesh %d of model file %s", index, path);
            return false;
        }
        list[s].data = d + pos + 8;
        // Each stream has 8 bytes of type and size in front and is padded to a multiple of 4: 10
        // bytes of data advance the position by 8 + 12 = 20.
        pos += 8 + ((uint64_t(bytes) + 3) & ~uint64_t(3));
        if (pos > size) goto corrupt;
    }
    if (pos + 4 + uint64_t(indexCount) * 2 > size) goto corrupt;
    {
        // The enclosing braces are needed: C++ forbids a goto that jumps past an initialised
        // variable into its scope, and the jumps to corrupt pass over these. The indices start 4
        // bytes after the last stream.
        const uint8_t* indices = d + pos + 4;
        for (uint32_t i = 0; i < indexCount; ++i) {
            if (ReadU16(indices + 2 * i) >= vertexCount) {
                VK2_ERROR("Index %u of mesh %d of model file %s is not below its %u vertices", i, index, path,
                          vertexCount);
                return false;
            }
        }
        Geometry* g = CreateGeometry(vertexCount, indexCount, kPrimTriangleList, word);
        if (!g) return false;
        AddGeometryRef(g);
        for (uint32_t s = 0; s < streams; ++s) {
            // The geometry was created from the vertex word, which does not cover an undeclared
            // stream, so its row is set to the file's type before it is locked for writing.
            if (!list[s].declared) ReplaceGeometryVertexRow(g, s, list[s].type, vertexCount);
            GeometryWriter* w = LockGeometry(g, int32_t(vertexCount), 0, s, 0, list[s].type);
            GeometryWriter::AppendVertices(list[s].data, w, vertexCount);
            UnlockGeometry(g);
        }
        if (indexCount) {
            GeometryWriter* w = LockGeometry(g, 0, 0, 0, int32_t(indexCount), 0);
            if (w->indexPointer) {
                // The copy is limited to the room that the writer reports, and the writer is told
                // how many indices were really written.
                const uint32_t n = std::min(indexCount, w->indexRoom);
                std::memcpy(w->indexPointer, indices, size_t(n) * 2);
                w->indexPointer += n;
                w->indicesWritten = n;
            }
            UnlockGeometry(g);
        }
        // From here Destroy releases the geometry, so the palette check further down can simply
        // return false.
        meshes[index] = g;
        // The first mesh also keeps all its streams and indices in ordinary memory, since the file
        // image is gone after loading.
        if (index == 0) {
            ModelMeshCopy& copy = firstMeshCopy;
            copy.vertexCount = vertexCount;
            copy.streamCount = streams;
            for (uint32_t s = 0; s < streams; ++s) {
                copy.streamTypes[s] = list[s].type;
                copy.streams[s].assign(list[s].data, list[s].data + size_t(vertexCount) * VertexTypeStride(list[s].type));
            }
            copy.indices.resize(indexCount);
            if (indexCount) std::memcpy(copy.indices.data(), indices, size_t(indexCount) * 2);
        }
        // Meshes whose format has at least two streams join the model-wide surface, at the first
        // vertex given in their header. The mesh's own decal data below is separate and needs
        // stream 0 to be declared.
        if (CountVertexStreams(word) >= 2)
            AddToDecalSurface(&decalSurface, list[0].data, VertexTypeStride(list[0].type), vertexCount,
                              reinterpret_cast<const uint16_t*>(indices), indexCount, ReadU32(d + 44));
        if (streams >= 1 && list[0].declared)
            BuildModelDecalMesh(list[0].type, list[0].data, vertexCount, reinterpret_cast<const uint16_t*>(indices),
                                indexCount, &decalMeshes[size_t(index)]);
        ModelMeshInfo& info = meshInfos[index];
        // The cast loses nothing, because the slot was checked against a material count that was
        // read from 16 bits.
        info.materialSlot = uint16_t(slot);
        info.headerWord = uint16_t(ReadU32(d + 28));
        info.firstPaletteBone = ReadI32(d + 36);
        info.paletteBoneCount = ReadU32(d + 40);
        info.firstVertex = ReadU32(d + 44);
        if (info.firstPaletteBone < -1) {
            VK2_ERROR("Palette of mesh %d of model file %s starts at bone %d", index, path, info.firstPaletteBone);
            return false;
        }
    }
    return true;
corrupt:
    VK2_ERROR("Mesh %d of model file %s is shorter than its streams and indices", index, path);
    return false;
}

// ---------------------------------------------------------------------------
// Physics files

bool RenderModel::LoadPhysicsFile(const char* path) {
    if (physics) {
        VK2_ERROR("Can't read several physics for '%s' model", name.CStr());
        return false;
    }
    ReportLoadingProgress();
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path, &buffer, &size)) return false;
    // Gives the file buffer back on each way out of the function. The load hook must therefore
    // take what it needs from the chunk before it returns.
    struct Release {
        void* b;
        ~Release() { ReleaseTempBuffer(b); }
    } release{buffer};
    ChunkFile file;
    if (ChunkFile::Open(path, &file, buffer, size) != 0) {
        VK2_ERROR("Input file '%s' not correct chunk file", path);
        return false;
    }
    // The first physics chunk decides the result and later ones are not looked at. A file without
    // one succeeds and leaves the model without physics.
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) {
        const ChunkEntry e = file.GetEntry(i);
        if (e.typeId != kChunkPhysics) continue;
        // Without a physics layer the model goes without its collision model.
        if (!g_physicsHooks.load) return true;
        physics = g_physicsHooks.load(file.GetChunkData(i), e.size);
        if (!physics) {
            VK2_ERROR("Failed load model physics file '%s'", path);
            return false;
        }
        return true;
    }
    return true;
}

}  // namespace vk2::rend
