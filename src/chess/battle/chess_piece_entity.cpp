/*
 * Runs the per-model extras of a chess piece on top of the base animation: slash trails, ground
 * blobs, render pins, material parameters and script calls. Spawn reads trail and blob settings
 * from the def. Frame commands only set start and stop requests on a trail slot; the next Think
 * turns them into timed samples, and PrepareRender hands the resulting vertices to the draw hook
 * and adds the blobs as occlusion decals. Material parameters are kept on the entity, since
 * parameter 1 also fades the blobs. MarkBlow stands apart and works on any entity with a render
 * model.
 */
#include "chess/battle/chess_piece_entity.h"

#include "chess/battle/chess_battle_piece.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/text/fixed_string.h"
#include "core/text/text_parse.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/frame_commands.h"
#include "render/material/technique.h"
#include "render/model/model_manager.h"
#include "render/model/sequence.h"
#include "render/texture/texture.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "script/script_server.h"
#include "world/occlusion_decals.h"

namespace vk2::ai {

// Null until RegisterChessPieceClasses has run. The script methods below dereference it, so they
// depend on that call; the constructor makes it when nobody has done so.
ClassInfo* ChessPieceEntity::s_record = nullptr;

namespace {

// Shared by the trails of all pieces; PrepareRender skips building vertices while it is null.
SlashTailDrawFn g_drawHook = nullptr;

// Script pins 0..4 are offsets from this render pin, so they land on pins 11..15.
constexpr int kFirstPiecePin = 11;
constexpr uint32_t kPiecePinCount = 5;
constexpr uint32_t kMaterialParamCount = 3;
constexpr uint32_t kMaxScriptFunctionName = 256;

// Turns a missing def name into an empty string, so that the result can go straight to a %s in the
// error lines.
const char* DefNameOf(const BaseEntity& e)
{
    const char* name = e.GetEntityDefName();
    return name ? name : "";
}

// Tail index text: decimal, 0x hexadecimal or leading-zero octal. False for
// an empty or missing text.
bool ParseTailIndex(const char* text, uint32_t& out)
{
    if (!text || !*text)
        return false;
    out = StrToUInt(text);
    return true;
}

// Script arguments 1 and 2 are the pin and its value. An object of another class makes the call do
// nothing, and the bool result is not handed to the script: 0 means no return values.
int ScriptSetPinValue(ScriptMethodArgs* a)
{
    if (auto* e = a->Self<ChessPieceEntity>(*ChessPieceEntity::s_record))
        e->SetPinValue(a->GetUInt(1), a->GetUInt(2));
    return 0;
}

int ScriptSetMaterialParamValue(ScriptMethodArgs* a)
{
    if (auto* e = a->Self<ChessPieceEntity>(*ChessPieceEntity::s_record))
        e->SetMaterialParamValue(a->GetUInt(1), a->GetFloat(2));
    return 0;
}

// The null pair ends the table; it is passed on without a count, so new methods go above that row.
const ScriptMethod kPieceMethods[] = {
    {"SetPinValue", ScriptSetPinValue},
    {"SetMaterialParamValue", ScriptSetMaterialParamValue},
    {nullptr, nullptr},
};

}  // namespace

void SetSlashTailDrawHook(SlashTailDrawFn hook) { g_drawHook = hook; }

// Splits the text at the first space: "Foo  bar" calls Foo with the entity and "bar", while "Foo"
// or "Foo " calls it with the entity alone. A null text or a missing callback table ends the call
// without a message.
void RunScriptFrameCommand(AnimatedEntity* entity, const char* text)
{
    ScriptDict callbacks;
    if (!text || !ScriptDict::GetGlobalTable(callbacks, "FrameCmdCallbacks"))
        return;
    const char* blank = std::strchr(text, ' ');
    FixedString<kMaxScriptFunctionName> name;
    name.AssignRange(text, blank ? blank : text + std::strlen(text));
    const char* rest = nullptr;
    if (blank) {
        rest = blank;
        // Skips spaces and control characters; the lower bound of 1 makes the loop stop at the
        // terminating zero.
        while (*rest >= 1 && *rest <= 32)
            ++rest;
        if (!*rest)
            rest = nullptr;
    }
    ScriptDict function;
    // The lookup comes first so that a call is begun only for a function that exists; a failed
    // lookup, begin or call ends in the same error line.
    bool ok = callbacks.GetFunction(function, name.CStr());
    if (ok && callbacks.BeginMethodCall(name.CStr())) {
        // The push order is the script function's parameter order: the entity, then the text.
        callbacks.PushObject(entity);
        if (rest)
            callbacks.PushString(rest);
        ok = callbacks.Call();
    } else {
        ok = false;
    }
    if (!ok)
        ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
}

void RegisterChessPieceClasses()
{
    // The record carries the size and the creating function, so that an instance can be made from
    // a def by class name.
    ChessPieceEntity::s_record = FillEntityClassRecord("ChessPieceEntity", sizeof(ChessPieceEntity),
                                                       &CreateClassInstance<ChessPieceEntity>, kPieceMethods);
    RegisterChessBattlePieceClass();
}

ChessPieceEntity::ChessPieceEntity()
{
    // An entity built before the registration step fills the records itself, because SetClassInfo
    // needs a filled one.
    if (!s_record)
        RegisterChessPieceClasses();
    SetClassInfo(s_record);
}

ChessPieceEntity::~ChessPieceEntity() = default;

void ChessPieceEntity::Spawn(const ScriptDict& def)
{
    AnimatedEntity::Spawn(def);
    // Cleared before the def is read, so that the early return below leaves the piece with no
    // tails.
    m_slashTailCount = 0;
    int count = def.IsValid() ? def.GetIntDefault("slash_tail_count", 0) : 0;
    // The cast makes one test cover both ends: -1 becomes 4294967295 and is refused like 4. The
    // return also leaves the occlusion table unread.
    if (static_cast<uint32_t>(count) > kMaxPieceSlashTails) {
        VK2_ERROR("Slash tail more then '%d' into prototype %s", kMaxPieceSlashTails, DefNameOf(*this));
        return;
    }
    m_slashTailCount = static_cast<uint32_t>(count);
    char key[48];
    // Keys carry a two-digit index counted from zero: the first tail reads slash_tail_bone_00,
    // slash_tail_width_00 and so on.
    for (uint32_t i = 0; i < m_slashTailCount; ++i) {
        PieceSlashTail& slot = m_slashTails[i];
        std::snprintf(key, sizeof key, "slash_tail_bone_%02u", i);
        // Each tail without a bone key falls back to the same bone name. A result of -1 stays in
        // the slot and makes the frame commands and the sampling pass over it.
        slot.bone = FindBone(def.GetStringDefault(key, "SlashTail_01"));
        std::snprintf(key, sizeof key, "slash_tail_width_%02u", i);
        slot.width = def.GetFloatDefault(key, 1.0f);
        std::snprintf(key, sizeof key, "slash_tail_offset_%02u", i);
        Vec3 offset;
        if (def.GetVec3(key, offset))
            slot.offset = offset;
        std::snprintf(key, sizeof key, "slash_tail_length_%02u", i);
        const float length = def.GetFloatDefault(key, 1.0f);
        uint32_t colour = kDefaultSlashTailColour;
        std::snprintf(key, sizeof key, "slash_tail_color_%02u", i);
        const char* colourText = nullptr;
        // A missing colour takes the default silently, an unreadable one is logged. The default is
        // then set again, so that nothing a failed parse left in the variable is used.
        if (def.GetString(key, colourText) && !ParseColor(colourText, colour)) {
            VK2_ERROR("'%s': Can't read color", GetName());
            colour = kDefaultSlashTailColour;
        }
        std::snprintf(key, sizeof key, "slash_tail_diffuse_%02u", i);
        const char* diffuse = def.GetStringDefault(key, nullptr);
        std::snprintf(key, sizeof key, "slash_tail_normal_%02u", i);
        const char* normal = def.GetStringDefault(key, nullptr);
        slot.trail.Setup(diffuse, normal, colour, length);
    }

    ScriptDict occlusion;
    // A def with an occlusion table replaces the whole blob list; without one the list stays as it
    // was.
    if (def.IsValid() && def.GetDict(occlusion, "occlusion")) {
        for (PieceOcclusionBlob& blob : m_occlusion)
            blob = PieceOcclusionBlob{};
        m_occlusionCount = 0;
        ScriptDictIterator it(occlusion);
        if (it.Begin()) {
            do {
                ScriptDict entry;
                // In a do-while loop this jumps to the condition, so the iterator still advances
                // and an entry that is not a table uses up no slot.
                if (!it.GetValueDict(entry))
                    continue;
                PieceOcclusionBlob& blob = m_occlusion[m_occlusionCount];
                const char* boneName = nullptr;
                if (entry.GetString("bone_name", boneName)) {
                    const int bone = FindBone(boneName);
                    // An unknown bone name keeps bone 0, the value the slot was reset to.
                    if (bone >= 0)
                        blob.bone = bone;
                }
                blob.size = entry.GetFloatDefault("size", 0.0f);
                blob.baseHeight = entry.GetFloatDefault("base_height", 0.0f);
                ++m_occlusionCount;
            } while (m_occlusionCount < kMaxPieceOcclusionBlobs && it.Next());
            // The count is tested before Next, so a full array ends the walk without fetching a
            // fifth entry, and the index above stays within 0..3.
            it.End();
        }
    }
}

// Reads the def's own table and not the slots, so it does not depend on Spawn. The texture calls
// do not change the result, which is the base class's.
bool ChessPieceEntity::Precache()
{
    const bool ok = AnimatedEntity::Precache();
    const EntityDef* def = GetDef();
    if (!def || !def->table.IsValid())
        return ok;
    const int count = def->table.GetIntDefault("slash_tail_count", 0);
    char key[48];
    // Both limits matter: the def's count may be larger than the number of slots.
    for (int i = 0; i < count && i < kMaxPieceSlashTails; ++i) {
        for (const char* form : {"slash_tail_diffuse_%02d", "slash_tail_normal_%02d"}) {
            std::snprintf(key, sizeof key, form, i);
            if (const char* name = def->table.GetStringDefault(key, nullptr))
                rend::PrecacheTexture(name);
        }
    }
    return ok;
}

void ChessPieceEntity::HandleFrameCommand(const rend::FrameCommand& command, float offset)
{
    using namespace FrameCommandKind;
    // A hidden piece makes no sound or effect and starts no trail. A tail stop is not in the list,
    // so a trail that began while the piece was visible can still end.
    if (HasFlag(EntityFlags::kHidden)) {
        switch (command.command) {
        case kSound:
        case kEffect:
        case kEffectRotFree:
        case kEffectRotRoot:
        case kViolenceEffect:
        case kLoopEffect:
        case kChildSound:
        case kChildEffect:
        case kFrameCommandTailStart:
            return;
        default:
            break;
        }
    }
    AnimatedEntity::HandleFrameCommand(command, offset);

    if (command.command == kFrameCommandTailStart || command.command == kFrameCommandTailStop) {
        const bool start = command.command == kFrameCommandTailStart;
        uint32_t index = 0;
        if (!ParseTailIndex(command.text, index)) {
            VK2_ERROR("'%s' Bad slash tail index", DefNameOf(*this));
            return;
        }
        // Compared with the number of tails this def set up, not with the array size, so a slot
        // that Spawn did not fill is never used.
        if (index >= m_slashTailCount) {
            if (start)
                VK2_ERROR("'%s' Bad slash tail index %d", DefNameOf(*this), static_cast<int>(index));
            else
                VK2_ERROR("'%s' Bad slash tail index", DefNameOf(*this));
            return;
        }
        PieceSlashTail& slot = m_slashTails[index];
        if (slot.bone == -1)
            return;
        // Only a request is stored here, since the trail itself changes in SampleSlashTails. The
        // offset is how long before the end of the think's time step the command fell due, which
        // lets the stroke begin and end between two frames.
        if (start) {
            slot.timeLeftAtStart = GetTimeLeft();
            slot.startRequested = true;
            slot.startDelay = offset;
        } else {
            slot.stopRequested = true;
            slot.stopDelay = offset;
        }
        return;
    }

    if (command.command == kScriptRun && command.text) RunScriptFrameCommand(this, command.text);
}

void ChessPieceEntity::Think()
{
    // Sampling runs for a hidden piece too, so that a pending stop is carried out and the requests
    // are cleared.
    if (!HasFlag(EntityFlags::kHidden))
        AnimatedEntity::Think();
    SampleSlashTails(GameClock::delta);
}

void ChessPieceEntity::SampleSlashTails(float dt)
{
    const float now = GameClock::gameTime;
    for (uint32_t i = 0; i < m_slashTailCount; ++i) {
        PieceSlashTail& slot = m_slashTails[i];
        // A think of zero length leaves the requests set, and the next one with time in it handles
        // them.
        if (slot.bone == -1 || dt == 0.0f)
            continue;
        SlashTail& trail = slot.trail;
        if (slot.startRequested)
            trail.Start(now);
        if (trail.active) {
            // The span is the stretch of past time to sample: normally the whole think, from a
            // start only the time since it, and less the time after a stop. A start 0.012 s ago
            // and a stop 0.002 s ago leave 0.010 s.
            float span = std::fmin(dt, slot.timeLeftAtStart);
            if (slot.startRequested)
                span = slot.startDelay;
            if (slot.stopRequested)
                span -= slot.stopDelay;
            // A span of zero or less yields no samples; the test also guarantees that n is at
            // least 1 for the division.
            if (span > 0.0f) {
                // For 0.016 s, ceil(2.67) gives 3 samples 0.0053 s apart. With a stop 0.006 s ago
                // the span is 0.010 s: 2 samples, at 0.011 s and 0.006 s before now.
                const int n = static_cast<int>(std::ceil(span * kSlashTailSampleRate));
                const float step = span / float(n);
                const float end = slot.stopRequested ? -slot.stopDelay : 0.0f;
                // Runs from the oldest sample to the newest, so the trail receives its points in
                // time order and the last one falls exactly on the end.
                for (int k = n - 1; k >= 0; --k) {
                    const Matrix44 m = GetBoneTransformAtTime(slot.bone, end - float(k) * step);
                    const Vec3 base = m.TransformPoint(slot.offset);
                    // The outer edge lies width units along the bone's negative z axis from the
                    // inner one.
                    const Vec3 outer = m.TransformPoint(slot.offset + Vec3{0.0f, 0.0f, -slot.width});
                    trail.Update(outer, base, now - float(k) * step + end, step);
                }
            }
            // Stopping comes after sampling, or the last part of the stroke would be lost.
            if (slot.stopRequested)
                trail.Stop();
        }
        slot.startRequested = false;
        slot.stopRequested = false;
    }
}

// Acts at once, unlike the tail stop command, which waits for the next Think.
void ChessPieceEntity::StopSlashTails()
{
    for (uint32_t i = 0; i < m_slashTailCount; ++i)
        m_slashTails[i].trail.Stop();
}

void ChessPieceEntity::ComputeBlob(const PieceOcclusionBlob& blob, const Vec3& p, float param1, Vec3& centre,
                                   float& size, float& alpha)
{
    // Full strength up to baseHeight, then fading to nothing at twice that height. With size 2,
    // baseHeight 1, p.y 1.5 and param1 0 the ratio and alpha are 0.5 and the size is 2.5. A
    // baseHeight of 0 gives alpha 0 and avoids the division.
    float ratio = blob.baseHeight != 0.0f ? 2.0f - p.y / blob.baseHeight : 0.0f;
    if (ratio < 0.0f)
        ratio = 0.0f;
    alpha = (1.0f - param1) * std::fmin(ratio, 1.0f);
    // The blob spreads as it fades, up to one and a half times its size at alpha 0.
    size = blob.size * (1.0f + 0.5f * (1.0f - alpha));
    centre = {p.x, 0.0f, p.z};
}

void ChessPieceEntity::PrepareRender()
{
    AnimatedEntity::PrepareRender();
    // Trails and blobs are drawn only for a piece whose scene item is drawn this frame.
    if (IsRemoved() || !SceneItemDrawnThisFrame(GetSceneItem(), 0xFFFFFFFFu))
        return;
    if (g_drawHook) {
        std::vector<SlashTailVertex> vertices;
        for (uint32_t i = 0; i < m_slashTailCount; ++i) {
            m_slashTails[i].trail.BuildVertices(GameClock::gameTime, vertices);
            if (!vertices.empty())
                g_drawHook(m_slashTails[i].trail, vertices.data(), static_cast<int>(vertices.size()));
        }
    }
    for (uint32_t i = 0; i < m_occlusionCount; ++i) {
        const PieceOcclusionBlob& blob = m_occlusion[i];
        const Vec3 p = GetBoneTransform(blob.bone).GetTranslation();
        Vec3 centre;
        float size = 0.0f, alpha = 0.0f;
        // Material parameter 1 weakens the blob in step: at 1 the alpha is 0.
        ComputeBlob(blob, p, m_materialParams[1], centre, size, alpha);
        rend::Scene::AddOcclusionDecal(centre, size * 0.5f, size * 0.5f, alpha, alpha);
    }
}

bool ChessPieceEntity::SetPinValue(uint32_t pin, uint32_t value)
{
    if (pin >= kPiecePinCount) {
        VK2_ERROR("invalid Pin number %d", static_cast<int>(pin));
        return false;
    }
    EntityRenderInstance* instance = GetRenderInstance();
    // Without a render instance the value is not kept anywhere, yet the call counts as a success;
    // only a bad pin number returns false.
    if (!instance)
        return true;
    // Only the low 8 bits are used: 256 becomes 0.
    const uint8_t byte = static_cast<uint8_t>(value);
    // The word and its mask record the value on the instance; the hook below also passes it to a
    // render entity that already exists.
    instance->pinWord = rend::SetPinMasked(&instance->pinMask, byte, instance->pinWord, kFirstPiecePin + int(pin));
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin)
        hooks.setPin(instance->renderEntity, kFirstPiecePin + static_cast<int>(pin), byte);
    return true;
}

bool ChessPieceEntity::SetMaterialParamValue(uint32_t index, float value)
{
    if (index >= kMaterialParamCount) {
        VK2_ERROR("invalid material parameter index %d", static_cast<int>(index));
        return false;
    }
    // Stored before the instance is looked up, so GetMaterialParamValue and the blobs see the
    // value even when there is nothing to render yet.
    m_materialParams[index] = value;
    m_materialParamSet[index] = 1;
    EntityRenderInstance* instance = GetRenderInstance();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, static_cast<int>(index), value);
    return true;
}

void ChessPieceEntity::AddDecal(const char*, const Vec3& point, const Vec3&, const Vec3&, float size, int)
{
    // Only the point and the size count here; a size that is not finite or not above zero leaves
    // no mark.
    if (std::isfinite(size) && size > 0.0f)
        MarkEntity(this, point, size, 0.4f, 0);
}

void MarkBlow(BaseEntity* victim, const DamageInfo& info, const Vec3* at)
{
    EntityRenderInstance* instance = victim ? victim->GetRenderInstance() : nullptr;
    if (!instance || !instance->model)
        return;
    // The fighter's reach about its centre, from its model's box.
    const float* b = instance->model->bounds;
    // The bounds hold the minimum corner in 0..2 and the maximum in 3..5. The floor of 0.2 keeps
    // flat or empty boxes usable. A box 1 wide, 2 high and 0.6 deep gives half 0.5, height 2 and a
    // reach of 1.5.
    const float half = std::max({b[3] - b[0], b[5] - b[2], 0.2f}) * 0.5f;
    const float height = std::max(b[4] - b[1], 0.2f);
    const Vec3 centre = victim->GetCenter();
    Vec3 point = at ? *at : centre;
    const Vec3 off = point - centre;
    const float reach = half + height * 0.5f;
    const bool onVictim = at && std::isfinite(off.x) && std::isfinite(off.y) && std::isfinite(off.z) &&
                          off.LengthSq() <= reach * reach;
    if (!onVictim) {
        // The direction is tried in turn from the attacker, the victim's facing and plain +z. The
        // height is flattened each time, so the mark stays at mid height and the normalising has a
        // length to work with.
        Vec3 towards = info.attacker ? info.attacker->GetPos() - victim->GetPos() : Vec3{};
        towards.y = 0.0f;
        if (towards.LengthSq() < 1e-6f)
            towards = victim->GetDirection();
        towards.y = 0.0f;
        if (towards.LengthSq() < 1e-6f)
            towards = {0, 0, 1};
        point = Vec3{centre.x, victim->GetPos().y + height * 0.5f, centre.z} + towards.GetNormalized() * (half * 0.6f);
    }
    const int kind = (info.type & DamageType::kSword) ? 1 : 0;
    MarkEntity(victim, point, std::max(half * 0.6f, 0.3f), 0.8f, kind);
}

}  // namespace vk2::ai
