/*
 * Implements console commands as small handlers that take the typed words, where word 0 is the
 * command itself, check how many there are, and then act on the entity container, the view, the
 * message bus or the cinematics. The table near the end pairs command names with handlers and
 * optional completers, and RegisterGameCommands passes its rows to the console before letting the
 * character-control hook add more. The player, view and rumble are reached through pointers that
 * start as null, so they have to be set before a command can use them; view and rumble have
 * defaults instead. Entity listings share one filtered loop, and the three cheat flags are plain
 * globals that commands merely flip.
 */
#include "entity/game_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/cameras/cinematics.h"
#include "app/cameras/player_view.h"
#include "app/input/controller_rumble.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "core/text/text_parse.h"
#include "core/text/wildcard.h"
#include "entity/achievements.h"
#include "entity/action_events.h"
#include "entity/animated_entity.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/level_commands.h"
#include "entity/map_file_commands.h"
#include "entity/save_names.h"
#include "entity/traces.h"
#include "platform/random.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai {

bool godMode = false;
bool energizer = false;
bool undying = false;

namespace {

// Stays a macro so that __LINE__ records the line of the failing command. The leading :: lets it
// expand correctly inside any namespace.
#define COMMANDS_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "ConsoleCommands", __LINE__, __VA_ARGS__)

// Bus message ids. The render sync is passed to Send, while the test load and save are passed to
// Post.
constexpr int32_t kMsgRenderSync = 125;
constexpr int32_t kMsgTestLoad = 123;
constexpr int32_t kMsgTestSave = 124;

// Hooks filled by the setters at the end. They are raw pointers that nothing here deletes, and
// each is tested for null before use.
void (*g_characterControlCommands)() = nullptr;
BaseEntity* (*g_controlledCharacter)() = nullptr;
PlayerCharacterHooks* g_playerCharacter = nullptr;
PlayerViewInterface* g_view = nullptr;
RumbleFn g_rumble = nullptr;

// Chosen on each call rather than cached, so setting the hook back to null returns the effects to
// the default player view.
PlayerViewInterface& View() { return g_view ? *g_view : static_cast<PlayerViewInterface&>(GetPlayerView()); }

// The right motor comes before the duration and the left motor after it. Both strengths are
// floats, so swapping them compiles without complaint.
void Rumble(int id, float right, float duration, float left)
{
    (g_rumble ? g_rumble : AddPrimaryControllerRumble2)(id, right, duration, left);
}

// An entity may have no definition. The empty string keeps a null pointer out of the %s columns
// that print this name.
const char* DefNameOf(const BaseEntity* e) { return e->GetDef() ? e->GetDef()->name.CStr() : ""; }
const char* ClassNameOf(const BaseEntity* e) { return e->GetClassInfo() ? e->GetClassInfo()->name : ""; }

// Each completion is the whole command line, the command typed so far followed by one entity name,
// which is why typed[0] is repeated. Empty slots in the entity list are skipped.
void AddEntityNames(const CommandArgs& typed, CompletionList& list)
{
    EntityContainer* c = GetEntityContainer();
    if (!c) return;
    const EntityList& all = c->Entities();
    for (int i = 0; i < all.Count(); ++i)
        if (BaseEntity* e = all.At(i)) list.AddFormatted("%s %s", typed[0], e->GetName());
}

// --- Entities ------------------------------------------------------------------

void CmdEntityDump(const CommandArgs&)
{
    if (EntityContainer* c = GetEntityContainer()) c->DumpLists();
}

void CmdSetProperty(const CommandArgs& args)
{
    // Exactly four words: the command, the entity, the property and the value. Unlike most
    // commands here, extra words are refused too.
    if (args.Count() != 4) {
        COMMANDS_ERROR("e_setProperty: Bad args");
        return;
    }
    BaseEntity* e = ResolveEventTarget(args[1], nullptr, nullptr);
    if (!e) {
        COMMANDS_ERROR("e_setProperty: Bad entity name '%s'", args[1]);
        return;
    }
    if (!e->SetProperty(args[2], args[3]))
        COMMANDS_ERROR("e_setProperty: Failed to change property '%s' to '%s' for entity '%s'", args[2], args[3],
                       args[1]);
}

void CompleteSetProperty(const CommandArgs& typed, CompletionList& list)
{
    list.AddFormatted("%s !player", typed[0]);
    AddEntityNames(typed, list);
}

void CmdEvent(const CommandArgs& args)
{
    if (args.Count() < 3) {
        COMMANDS_ERROR("e_event: Bad args");
        return;
    }
    BaseEntity* e = ResolveEventTarget(args[1], nullptr, nullptr);
    if (!e) {
        COMMANDS_ERROR("e_event: Bad entity name '%s'", args[1]);
        return;
    }
    // The event has neither sender nor activator, since it comes from the console. The target is
    // filled in both as a handle and as a name.
    ActionEvent event;
    event.sender = kNoEntity;
    event.activator = kNoEntity;
    event.target = e->GetHandle();
    event.targetName = e->GetName();
    event.actionName = args[2];
    // The parameter is optional and becomes an empty string when left out. Words after the fourth
    // are ignored.
    event.param.SetString(args.Count() > 3 ? args[3] : "");
    event.Dispatch();
}

void CmdSpawn(const CommandArgs& args)
{
    if (args.Count() < 2) {
        COMMANDS_ERROR("e_spawn: Bad args");
        return;
    }
    // Workers finish before the world changes.
    if (MessageBus* bus = GetMessageBus()) bus->Send(BusMessage{kMsgRenderSync, 0, 0});
    EntityContainer* c = GetEntityContainer();
    EntityDefs* defs = GetEntityDefs();
    // A missing definition table and an unknown name both end as a null def, so the single test
    // below covers both.
    EntityDef* def = defs ? defs->Find(args[1]) : nullptr;
    if (!c || !def) {
        COMMANDS_ERROR("e_spawn: Bad EntityDef: '%s'", args[1]);
        return;
    }
    // Held in a std::string so that the c_str() passed to the spawn stays valid during the call,
    // whether the name was typed or generated.
    const std::string name = args.Count() > 2 ? args[2] : c->MakeUniqueName(def->name.CStr());
    BaseEntity* e = c->SpawnEntityByDefName(def->name.CStr(), name.c_str());
    if (!e) {
        COMMANDS_ERROR("e_spawn: Failed to spawn entity");
        return;
    }
    // The entity is moved to the camera before its physics is created, so the physics starts from
    // the final position. With no active camera it stays where the spawn put it.
    if (rend::Camera* camera = rend::GetActiveCamera()) e->SetPosition(camera->position);
    e->CreatePhysics();
}

void CompleteSpawn(const CommandArgs& typed, CompletionList& list)
{
    if (EntityDefs* defs = GetEntityDefs())
        for (int i = 0; i < defs->Count(); ++i) list.AddFormatted("%s %s", typed[0], defs->At(i)->name.CStr());
}

// The widths here (5, 20, 20) have to match the row format in ListEntities, or the columns no
// longer line up.
void ListHeader()
{
    ConsolePrintf("^5%-5s %-20s %-20s %s", " Id", "EntityDef", "Class", "Name");
    ConsolePrintf("^5--------------------------------------------------------------------");
}

// Prints one row for each entity that passes keep and then the optional name pattern, and returns
// the number of rows for the caller's footer. A null pattern accepts any name. Without a container
// it returns 0, so the caller still prints its header and a zero total.
template <typename Keep>
int ListEntities(const char* pattern, Keep keep)
{
    int rows = 0;
    EntityContainer* c = GetEntityContainer();
    if (!c) return 0;
    const EntityList& all = c->Entities();
    for (int i = 0; i < all.Count(); ++i) {
        BaseEntity* e = all.At(i);
        if (!e || !keep(e)) continue;
        if (pattern && !WildcardMatch(pattern, e->GetName())) continue;
        ConsolePrintf("%5i %-20s %-20s %s", int(e->GetHandle()), DefNameOf(e), ClassNameOf(e), e->GetName());
        ++rows;
    }
    return rows;
}

void CmdList(const CommandArgs& args)
{
    ListHeader();
    const int n = ListEntities(args.Count() > 1 ? args[1] : nullptr, [](BaseEntity*) { return true; });
    ConsolePrintf("...%d entities total", n);
}

void CmdListUpdating(const CommandArgs& args)
{
    ListHeader();
    const int n = ListEntities(args.Count() > 1 ? args[1] : nullptr,
                               [](BaseEntity* e) { return e->HasFlag(EntityFlags::kUpdating); });
    ConsolePrintf("...%d entities updating", n);
}

void CmdListRenderable(const CommandArgs& args)
{
    ListHeader();
    // Renderable is the absence of a flag: an entity counts unless it is marked as having nothing
    // to render.
    const int n = ListEntities(args.Count() > 1 ? args[1] : nullptr,
                               [](BaseEntity* e) { return !e->HasFlag(EntityFlags::kNothingToRender); });
    ConsolePrintf("...%d entities renderable", n);
}

// IsKindOf also accepts derived classes, so naming a base class lists its whole family. The class
// takes word 1, which moves the name pattern to word 2.
void CmdListByClass(const CommandArgs& args)
{
    if (args.Count() < 2) {
        COMMANDS_ERROR("e_listByClass: Bad args");
        return;
    }
    const ClassInfo* info = FindClassInfo(args[1]);
    if (!info) {
        COMMANDS_ERROR("Bad class");
        return;
    }
    ListHeader();
    const int n = ListEntities(args.Count() > 2 ? args[2] : nullptr,
                               [info](BaseEntity* e) { return IsKindOf(e->GetClassInfo(), info); });
    ConsolePrintf("...%d entities", n);
}

// Compares class info pointers, so derived classes are left out. Every row would show the same
// class, so that column is dropped, and the command has its own header and loop instead of using
// ListEntities.
void CmdListByClassExact(const CommandArgs& args)
{
    if (args.Count() < 2) {
        COMMANDS_ERROR("e_listByClassExact: Bad args");
        return;
    }
    const ClassInfo* info = FindClassInfo(args[1]);
    if (!info) {
        COMMANDS_ERROR("Bad class");
        return;
    }
    ConsolePrintf("^5%-5s %-20s %s", " Id", "EntityDef", "Name");
    ConsolePrintf("^5-----------------------------------------------");
    int rows = 0;
    const char* pattern = args.Count() > 2 ? args[2] : nullptr;
    if (EntityContainer* c = GetEntityContainer()) {
        const EntityList& all = c->Entities();
        for (int i = 0; i < all.Count(); ++i) {
            BaseEntity* e = all.At(i);
            if (!e || e->GetClassInfo() != info) continue;
            if (pattern && !WildcardMatch(pattern, e->GetName())) continue;
            ConsolePrintf("%5i %-20s %s", int(e->GetHandle()), DefNameOf(e), e->GetName());
            ++rows;
        }
    }
    ConsolePrintf("...%d entities", rows);
}

// The registry can hold classes that are not entities, so just those descending from BaseEntity
// are offered.
void CompleteClasses(const CommandArgs& typed, CompletionList& list)
{
    for (int i = 0; i < ClassRegistryCount(); ++i)
        if (ClassInfo* info = ClassRegistryAt(i); info && IsKindOf(info, &BaseEntity::s_classInfo))
            list.AddFormatted("%s %s", typed[0], info->name);
}

void CmdReportSize(const CommandArgs&)
{
    static const char kDivider[] = "^5--------------------------------------------------------------------";
    ConsolePrintf("^5Aux classes");
    ConsolePrintf("%s", kDivider);
    ConsolePrintf("Sizeof( vk2Unk ):                  %u", unsigned(sizeof(vk2Unk)));
    ConsolePrintf("Sizeof( RenderEntity ):            %u", unsigned(sizeof(BaseEntity)));
    ConsolePrintf("Sizeof( BaseEntity ):              %u", unsigned(sizeof(BaseEntity)));
    ConsolePrintf("Sizeof( AnimatedEntity ):          %u", unsigned(sizeof(AnimatedEntity)));
    EntityContainer* c = GetEntityContainer();
    if (!c) return;
    ConsolePrintf("\n");
    ConsolePrintf("^5%-20s %-15s %-8s %s", "Class", "Class size", "Num", "Total memory");
    ConsolePrintf("%s", kDivider);
    unsigned total = 0;
    const EntityList& all = c->Entities();
    // Walks all entities once per registered entity class. Matching the exact class counts an
    // entity under its own class and not again under its bases, so the sums can be added up.
    for (int k = 0; k < ClassRegistryCount(); ++k) {
        const ClassInfo* info = ClassRegistryAt(k);
        if (!info || !IsKindOf(info, &BaseEntity::s_classInfo)) continue;
        unsigned count = 0;
        for (int i = 0; i < all.Count(); ++i)
            if (BaseEntity* e = all.At(i); e && e->GetClassInfo() == info) ++count;
        // Classes without a live instance get no row.
        if (!count) continue;
        // Covers the objects themselves, not memory they allocate separately. For example, 3
        // entities of a class with an instance size of 400 add 1200 bytes.
        const unsigned sum = count * info->instanceSize;
        ConsolePrintf("%-20s %-15u %-8u %u", info->name, info->instanceSize, count, sum);
        total += sum;
    }
    ConsolePrintf("%s", kDivider);
    ConsolePrintf("Total number of entities:       %u", unsigned(c->GetNumEntities()));
    ConsolePrintf("Total memory size:              %u", total);
}

void CmdJump(const CommandArgs& args)
{
    EntityContainer* c = GetEntityContainer();
    if (!c) return;
    if (args.Count() < 2) {
        COMMANDS_ERROR("usage: <entity name or id>");
        return;
    }
    BaseEntity* e = ResolveEventTarget(args[1], nullptr, nullptr);
    if (!e) {
        // Names are tried first, so an entity named "12" wins over handle 12. atoi returns 0 for
        // text that does not start with a number, and 0 is treated as no handle.
        const int handle = std::atoi(args[1]);
        if (handle != 0) e = c->GetEntity(EntityHandle(handle));
    }
    if (!e) {
        COMMANDS_ERROR("e_jump: Bad entity name or id '%s'", args[1]);
        return;
    }
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return;
    const Vec3 centre = e->GetBoundsCenter();
    Vec3 min, max;
    e->GetLocalBounds(min, max);
    // Only the size of the local box matters here, so it needs no move into world space; the point
    // to look at comes from GetBoundsCenter.
    const Vec3 half = (max - min) * 0.5f;
    // Backs off by the largest half extent plus a margin of 1.5. A 2 x 2 x 4 box has half extents
    // 1, 1 and 2, giving r = 3.5.
    const float r = std::max({half.x, half.y, half.z}) + 1.5f;
    const Vec3 d = camera->GetViewDirection();
    camera->target = centre;
    // Stepping back along the current view direction keeps the camera's orientation and puts the
    // entity in the middle of the view.
    camera->position = centre - d * r;
    camera->dirty = 1;
}

// --- Cheats and effects -----------------------------------------------------------

void Toggle(bool& flag, const CommandArgs& args, const char* format)
{
    flag = args.Count() > 1 ? StrToBool(args[1]) : !flag;
    ConsolePrintf(format, flag ? "ON" : "OFF");
}

void CmdGod(const CommandArgs& args) { Toggle(godMode, args, "godmode %s"); }
void CmdEnergizer(const CommandArgs& args) { Toggle(energizer, args, "Unlimit energy mode %s"); }
void CmdUndying(const CommandArgs& args) { Toggle(undying, args, "undying %s"); }

void CmdNoTarget(const CommandArgs& args)
{
    BaseEntity* e = g_controlledCharacter ? g_controlledCharacter() : nullptr;
    if (!e) return;
    // Bit 1 of the first flags byte.
    constexpr uint16_t kNoTarget = 1u << 1;
    // With no argument the new state is the inverse of the entity's own flag, not of a global, so
    // it follows whichever entity is controlled at the moment.
    const bool on = args.Count() > 1 ? StrToBool(args[1]) : !e->HasFlag(kNoTarget);
    e->SetFlag(kNoTarget, on);
    ConsolePrintf("notarget %s", on ? "ON" : "OFF");
}

// The tests are independent ifs rather than an else chain, so that "all" can pass through several
// of them. Names match in any letter case, and an unknown item does nothing. A dead player gets
// nothing.
void CmdGive(const CommandArgs& args)
{
    PlayerCharacterHooks* pc = g_playerCharacter;
    if (!pc || !pc->Entity() || pc->IsDead() || args.Count() < 2) return;
    const char* item = args[1];
    auto is = [item](const char* word) { return strcasecmp(item, word) == 0; };
    const bool all = is("all");
    // Asking by name gives the weapon regardless, while "all" gives it just when the player has no
    // weapon of that kind. The shotgun is not part of "all".
    if (is("sword") || (all && !pc->HasMeleeWeapon())) pc->GiveWeapon("Weapons_Sword");
    if (is("akm") || (all && !pc->HasRangedWeapon())) pc->GiveWeapon("Weapons_AKM");
    if (is("shotgun")) pc->GiveWeapon("Weapons_Shotgun");
    // Runs after the weapon lines, so with "all" any weapon just given is already there when the
    // ammo is filled.
    if (is("ammo") || all) pc->FillAmmo();
    // Adds a full bar and clamps it to the maximum: 30 of 100 becomes 130, then 100. std::clamp
    // needs MaxEnergy() to be at least 0.
    if (is("energy") || all) pc->SetEnergy(std::clamp(pc->Energy() + pc->MaxEnergy(), 0.0f, pc->MaxEnergy()));
    if (is("grenades") || all) pc->AddGrenades(50);
    // The upper bound is inclusive, so abilities 0 to 6 are enabled, seven in all.
    if (is("abilities") || all)
        for (int i = 0; i <= 6; ++i) pc->SetAbility(i, true);
}

void CompleteGive(const CommandArgs& typed, CompletionList& list)
{
    for (const char* w : {"ammo", "akm", "shotgun", "all", "energy", "sword", "grenades", "abilities"})
        list.AddFormatted("%s %s", typed[0], w);
}

// Unpacks 8-bit channels into 0 to 1 floats. Alpha sits in the top byte but goes last in the
// result: 0x80FF0000 gives 1, 0, 0 and an alpha of 128 / 255, about 0.5.
FadeColor ColorOf(uint32_t packed)
{
    constexpr float k = 1.0f / 255.0f;
    return {float((packed >> 16) & 0xFF) * k, float((packed >> 8) & 0xFF) * k, float(packed & 0xFF) * k,
            float((packed >> 24) & 0xFF) * k};
}

void Fade(const CommandArgs& args, CVar& colour)
{
    // This switch silences cl_fadeout and cl_fadein; screenFade does not look at it.
    if (cvars::isFadeShow.GetInt() == 0) return;
    const float seconds = args.Count() > 1 ? float(std::atof(args[1])) : 1.0f;
    // The colour variable is read at each fade, so a changed value shows from the next fade on.
    // The duration defaults to one second.
    View().FadeScreen(ColorOf(colour.GetUInt()), seconds);
}

void CmdFadeOut(const CommandArgs& args) { Fade(args, cvars::fadeOutColor); }
void CmdFadeIn(const CommandArgs& args) { Fade(args, cvars::fadeInColor); }

void CmdScreenFlash(const CommandArgs& args)
{
    if (args.Count() < 2) return;
    View().FlashScreen(FadeColor{1, 1, 1, 1}, float(std::atof(args[1])));
}

// Needs all four colour components, given directly as floats rather than as a packed value. The
// fifth argument, the duration, is optional and defaults to one second.
void CmdScreenFade(const CommandArgs& args)
{
    if (args.Count() < 5) return;
    const FadeColor c{float(std::atof(args[1])), float(std::atof(args[2])), float(std::atof(args[3])),
                      float(std::atof(args[4]))};
    View().FadeScreen(c, args.Count() > 5 ? float(std::atof(args[5])) : 1.0f);
}

void CmdShakeView(const CommandArgs& args)
{
    float v[4] = {200.0f, 5.0f, 50.0f, 2.0f};
    // Arguments replace the defaults from left to right, so "shakeView 100" changes the first
    // value and keeps 5, 50 and 2. The i + 1 skips the command word.
    for (int i = 0; i < 4 && i + 1 < args.Count(); ++i) v[i] = float(std::atof(args[i + 1]));
    const rend::Camera* camera = rend::GetActiveCamera();
    const Vec3 origin = camera ? camera->position : Vec3{0, 0, 0};
    View().AddShake(origin, v[0], v[1], v[2], v[3], -1);
}

void CmdXInputVibration(const CommandArgs& args)
{
    if (args.Count() < 4) {
        COMMANDS_ERROR("usage: /xinput_vibration <time> <left motor speed> <right motor speed>");
        return;
    }
    const float seconds = float(std::atof(args[1]));
    const long left = std::atol(args[2]);
    const long right = std::atol(args[3]);
    // Checking the range before the division keeps both strengths between 0 and 1.
    if (left < 0 || right < 0 || left > 65535 || right > 65535) {
        COMMANDS_ERROR("XInput device motor speed range = [0, 65535]");
        return;
    }
    if (left == 0 && right == 0) return;
    // The command takes the left speed before the right, but Rumble wants the right one first. A
    // speed of 32768 becomes about 0.5.
    Rumble(-1, float(right) / 65535.0f, seconds, float(left) / 65535.0f);
}

void CmdUnlockAchievement(const CommandArgs& args)
{
    if (args.Count() < 2) {
        ConsolePrintf("Specify achievement name");
        return;
    }
    const int32_t id = Achievements_FindByName(args[1]);
    // An id of -1 means the name was not found, and the command then ends without a message.
    if (id != -1) Achievements_Unlock(id);
}

// --- Debugging --------------------------------------------------------------------

void CmdForceWakeUp(const CommandArgs&) { COMMANDS_ERROR("Command not implemented yet!"); }

void PostSaveName(const CommandArgs& args, int32_t id)
{
    // One byte more than strncpy may copy. The zero fill leaves a terminator in place even when a
    // longer name is cut at 32 characters; with no argument the name is empty.
    char name[33] = {};
    if (args.Count() > 1) std::strncpy(name, args[1], 32);
    // The message carries the result of RegisterSaveName instead of the text, because the local
    // buffer is gone once this function returns.
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{id, RegisterSaveName(name), 0});
}

void CmdTestSave(const CommandArgs& args) { PostSaveName(args, kMsgTestSave); }
void CmdTestLoad(const CommandArgs& args) { PostSaveName(args, kMsgTestLoad); }

int CountArgument(const CommandArgs& args)
{
    // Base 0 lets strtol accept prefixes: "0x10" is 16 and "010" is 8. Text without a number gives
    // 0, and the timing loops then run no traces.
    return args.Count() > 1 ? int(std::strtol(args[1], nullptr, 0)) : 1000;
}

// A steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only the difference between two readings means anything.
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CmdTestTraceLines(const CommandArgs& args)
{
    PlayerCharacterHooks* pc = g_playerCharacter;
    BaseEntity* player = pc ? pc->Entity() : nullptr;
    if (!player) return;
    const int count = CountArgument(args);
    const Vec3 origin = player->GetPos();
    const double start = Seconds();
    const IgnoreEntityFilter filter(nullptr);
    for (int i = 0; i < count; ++i) {
        // Each component runs from 1, for a random value of 0, to 10, for kRandMax. The sign is
        // drawn separately below, so no component falls between -1 and 1 and no trace is close to
        // zero length.
        Vec3 offset{float(plat::Random()) * 9.0f / float(plat::kRandMax) + 1.0f, float(plat::Random()) * 9.0f / float(plat::kRandMax) + 1.0f,
                    float(plat::Random()) * 9.0f / float(plat::kRandMax) + 1.0f};
        if (plat::Random() & 1) offset.x = -offset.x;
        if (plat::Random() & 1) offset.y = -offset.y;
        if (plat::Random() & 1) offset.z = -offset.z;
        TraceResult result;
        TraceLine(&filter, origin, origin + offset, result, 1, 3);
    }
    // The measured time includes drawing the random offsets, not just the traces.
    ConsolePrintf("Total time for %d trace lines: %.5f", count, Seconds() - start);
}

void CmdTestEntityVisible(const CommandArgs& args)
{
    PlayerCharacterHooks* pc = g_playerCharacter;
    BaseEntity* player = pc ? pc->Entity() : nullptr;
    rend::Camera* camera = rend::GetActiveCamera();
    if (!player || !camera) return;
    const int count = CountArgument(args);
    const Vec3 to = player->GetBoundsCenter();
    const double start = Seconds();
    bool visible = false;
    for (int i = 0; i < count; ++i) {
        TraceResult result;
        // Repeats the same line from camera to player, so the runs differ only in timing. The last
        // result is the one reported.
        visible = TraceLineOfSight(camera->position, to, result);
    }
    ConsolePrintf("Total time for %d trace lines: %.5f", count, Seconds() - start);
    ConsolePrintf("Result: %s", visible ? "visible" : "not visible");
}

void CmdCinematicsPlay(const CommandArgs& args)
{
    Cinematics* c = GetCinematics();
    if (!c) return;
    if (args.Count() < 2) {
        COMMANDS_ERROR("Specify cinematic sequence name (listed in GameData/Cinematics.lua)");
        return;
    }
    if (!c->PlaySequence(args[1])) COMMANDS_ERROR("Failed to play sequence '%s'", args[1]);
}

void CompleteCinematics(const CommandArgs& typed, CompletionList& list)
{
    // The list may hold null entries, which are skipped.
    if (Cinematics* c = GetCinematics())
        for (const auto& sequence : c->sequences)
            if (sequence) list.AddFormatted("%s %s", typed[0], sequence->name.CStr());
}

void CmdCinematicsStop(const CommandArgs&)
{
    if (Cinematics* c = GetCinematics()) c->Skip();
}

void CmdCinematicsReload(const CommandArgs&)
{
    if (Cinematics* c = GetCinematics()) {
        // Reset comes before Init, so initialisation starts from the reset state rather than on
        // top of the current one.
        c->Reset();
        c->Init();
    }
}

// One console command. A null complete means the command offers no argument completion.
struct CommandRow {
    const char* name;
    CommandHandler handler;
    CommandCompleter complete;
};

// Row order is both the registration order and the order of GameCommandNames. The array size is
// fixed by kGameCommandCount: one row too many fails to compile, while one too few leaves a final
// row with a null name, so change the constant along with the table.
const CommandRow kCommands[kGameCommandCount] = {
    {"e_dump", CmdEntityDump, nullptr},
    {"e_setProperty", CmdSetProperty, CompleteSetProperty},
    {"e_event", CmdEvent, AddEntityNames},
    {"e_spawn", CmdSpawn, CompleteSpawn},
    {"e_list", CmdList, nullptr},
    {"e_listUpdating", CmdListUpdating, nullptr},
    {"e_listRenderable", CmdListRenderable, nullptr},
    {"e_listByClass", CmdListByClass, CompleteClasses},
    {"e_listByClassExact", CmdListByClassExact, CompleteClasses},
    {"e_reportSize", CmdReportSize, nullptr},
    {"e_jump", CmdJump, AddEntityNames},
    {"cl_fadeout", CmdFadeOut, nullptr},
    {"cl_fadein", CmdFadeIn, nullptr},
    {"god", CmdGod, nullptr},
    {"energizer", CmdEnergizer, nullptr},
    {"undying", CmdUndying, nullptr},
    {"notarget", CmdNoTarget, nullptr},
    {"give", CmdGive, CompleteGive},
    {"dbg_saveMap", CmdSaveMap, nullptr},
    {"dbg_saveEnvSets", CmdSaveEnvSets, nullptr},
    {"dbg_forceWakeUp", CmdForceWakeUp, nullptr},
    {"testSave", CmdTestSave, nullptr},
    {"testLoad", CmdTestLoad, nullptr},
    {"testMapSave", CmdTestMapSave, nullptr},
    {"shakeView", CmdShakeView, nullptr},
    {"screenFlash", CmdScreenFlash, nullptr},
    {"screenFade", CmdScreenFade, nullptr},
    {"testTraceLines", CmdTestTraceLines, nullptr},
    {"testEntityVisible", CmdTestEntityVisible, nullptr},
    {"cinematics_play", CmdCinematicsPlay, CompleteCinematics},
    {"cinematics_stop", CmdCinematicsStop, nullptr},
    {"cinematics_reload", CmdCinematicsReload, nullptr},
    {"xinput_vibration", CmdXInputVibration, nullptr},
    {"unlockAchievement", CmdUnlockAchievement, nullptr},
    {"map_reload", CmdMapReload, nullptr},
    {"map", CmdMap, CompleteLevels},
    {"game", CmdGame, CompleteGame},
    {"load_maps", CmdLoadMaps, nullptr},
    {"test_gameplays", CmdTestGameplays, nullptr},
    {"test_gameplaysNext", CmdTestGameplaysNext, nullptr},
    {"sv_start", CmdServerStart, CompleteLevels},
    {"sv_stop", CmdServerStop, nullptr},
    {"sv_addBot", CmdAddBot, nullptr},
    {"kick", CmdKick, nullptr},
    {"findLanGames", CmdFindLanGames, nullptr},
    {"connect", CmdConnect, CompleteConnect},
    {"disconnect", CmdDisconnect, nullptr},
    {"say", CmdSay, nullptr},
    {"net_dumpByteFreq", CmdDumpByteFreq, nullptr},
    {"net_dumpSnapshots", CmdDumpSnapshots, nullptr},
    {"dlc_load", CmdContentLoad, nullptr},
    {"dlc_unload", CmdContentUnload, nullptr},
};

// Fills one shared static array, writing the same pointers on each call, so the result stays valid
// and must not be freed. It has no null terminator; loop up to kGameCommandCount.
const char* const* Names()
{
    static const char* names[kGameCommandCount];
    for (int i = 0; i < kGameCommandCount; ++i) names[i] = kCommands[i].name;
    return names;
}

}  // namespace

void RegisterGameCommands()
{
    // Once: the registry keeps them from then on.
    if (FindCommand(kCommands[0].name)) return;
    for (const CommandRow& row : kCommands) RegisterCommand(row.name, row.handler, row.complete);
    // Called just once, after the table. A hook set after registration is not run by a later call,
    // because of the early return above, so it has to be set first.
    if (g_characterControlCommands) g_characterControlCommands();
}

const char* const* GameCommandNames() { return Names(); }

// The setters store the pointer and nothing more, so hook objects have to outlive their use or be
// cleared with null first. For the view and the rumble, null brings back the defaults.
void SetCharacterControlCommandsHook(void (*registerCommands)()) { g_characterControlCommands = registerCommands; }
void SetControlledCharacterHook(BaseEntity* (*controlled)()) { g_controlledCharacter = controlled; }
void SetPlayerCharacterHooks(PlayerCharacterHooks* hooks) { g_playerCharacter = hooks; }
PlayerCharacterHooks* GetPlayerCharacterHooks() { return g_playerCharacter; }
void SetCommandPlayerView(PlayerViewInterface* view) { g_view = view; }
void SetCommandRumble(RumbleFn rumble) { g_rumble = rumble; }

}  // namespace vk2::ai
