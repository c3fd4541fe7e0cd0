/*
 * Writes the level's entities back to XML in three ways: patching the placement of living entities
 * into a copy of the level file, updating the environment settings in that file itself, or writing
 * the living entities into a new document. The first two load the level file and pair its elements
 * with living entities by name. Edits stay in memory until SaveReport at the end, so an earlier
 * return leaves the files on disk as they were. A name given by the user goes through SafeOutput
 * and lands beside the level file.
 */
#include "entity/map_file_commands.h"

#include <cstdio>
#include <string>

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "core/text/path.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/environment_settings.h"
#include "entity/game_logic.h"
#include "physics/physics_object.h"

namespace vk2::ai {

namespace {

#define COMMANDS_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "ConsoleCommands", __LINE__, __VA_ARGS__)

std::string Format(const char* format, double a, double b, double c)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Three decimals are kept, so 1.23456 is saved as 1.235 and a reloaded entity can sit slightly
// off.
std::string VecText(const Vec3& v) { return Format("%.3f %.3f %.3f", v.x, v.y, v.z); }

// The order is x, y, z, w, with the scalar part last.
std::string QuatText(const Quat& q)
{
    char text[160];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f", double(q.x), double(q.y), double(q.z), double(q.w));
    return text;
}

// The level folder's entity file, and where a named output goes beside it.
std::string LevelFile()
{
    // Without a game logic the path is just "Scene.xml".
    GameLogic* logic = GetGameLogic();
    PathString path(logic ? logic->levelPath.CStr() : "");
    PathAppendCStr(path, "Scene.xml");
    return path.CStr();
}

std::string BesideLevelFile(const char* name)
{
    // The full path is found for the level file first, then its last part gives way to the new
    // name.
    PathString full;
    FileServer::GetFullPath(LevelFile().c_str(), full);
    PathString folder = PathGetDirectory(full);
    PathAppendCStr(folder, name);
    return folder.CStr();
}

bool IsKind(BaseEntity* e, const char* className)
{
    // A class name that is not registered matches nothing.
    const ClassInfo* info = FindClassInfo(className);
    return info && IsKindOf(e->GetClassInfo(), info);
}

// Loads the level's entity file and finds its container element.
bool OpenLevelFile(xml::Document& doc, xml::Node& container)
{
    const std::string file = LevelFile();
    if (!doc.Load(file.c_str())) {
        COMMANDS_ERROR("Failed to read original map file '%s'", file.c_str());
        return false;
    }
    xml::Node scene = doc.Pugi().child("Scene");
    container = scene ? scene.child("EntityContainer") : xml::Node();
    if (!container) {
        COMMANDS_ERROR("Bad map file '%s'", file.c_str());
        return false;
    }
    return true;
}

// Every element child is an "Entity"; a foreign tag ends the command.
bool OnlyEntities(xml::Node container)
{
    for (xml::Node n = container.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (std::string(n.name()) != "Entity") {
            COMMANDS_ERROR("Unknown tag: '<%s>'", n.name());
            return false;
        }
    }
    return true;
}

bool SaveReport(const xml::Document& doc, const std::string& path)
{
    if (doc.Save(path.c_str())) {
        ConsolePrintf("Saved ok to '%s'", path.c_str());
        return true;
    }
    COMMANDS_ERROR("Failed to save map to '%s'", path.c_str());
    return false;
}

// An output name stays beside the level's file.
bool SafeOutput(const CommandArgs& args)
{
    // With no name given the command ends without a message.
    if (args.Count() < 2) return false;
    if (!PathIsSafeName(args[1])) {
        COMMANDS_ERROR("Failed to save map to '%s'", args[1]);
        return false;
    }
    return true;
}

}  // namespace

// An existing attribute is overwritten, so saving over a loaded element does not give it the same
// attribute twice.
void SetXmlAttribute(xml::Node node, const char* name, const char* text)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(text);
}

void CmdSaveMap(const CommandArgs& args)
{
    if (!SafeOutput(args)) return;
    xml::Document doc;
    xml::Node container;
    // The order matters: container is valid only once OpenLevelFile has returned true.
    if (!OpenLevelFile(doc, container) || !OnlyEntities(container)) return;
    EntityContainer* entities = GetEntityContainer();
    for (xml::Node n = container.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        BaseEntity* e = entities ? entities->GetEntityByName(n.attribute("Name").value()) : nullptr;
        // Skipped elements are not removed; they go into the output with the values they had in
        // the file. Living entities that have no element there are not added.
        if (!e || !e->GetPhysicsObject() || IsKind(e, "BaseCharacter") || IsKind(e, "Elevator")) continue;
        SetXmlAttribute(n, "Pos", VecText(e->GetPos()).c_str());
        SetXmlAttribute(n, "Rot", QuatText(e->GetRot()).c_str());
        // The children are removed before the bones are written, otherwise Bone elements loaded
        // from the file would remain beside the new ones. This clears children of any kind, not
        // just bones.
        if (e->GetPhysicsObject()->GetFlags() & 1u) {
            while (n.first_child()) n.remove_child(n.first_child());
            for (uint32_t bone = 0; bone < e->GetBoneCount(); ++bone) {
                const Matrix44 m = e->GetBoneTransform(int(bone));
                xml::Node b = xml::AppendChild(n, "Bone");
                SetXmlAttribute(b, "idx", std::to_string(bone).c_str());
                SetXmlAttribute(b, "pos", VecText(m.GetTranslation()).c_str());
                SetXmlAttribute(b, "rot", QuatText(m.GetQuat()).c_str());
            }
        }
    }
    SaveReport(doc, BesideLevelFile(args[1]));
}

void CmdSaveEnvSets(const CommandArgs&)
{
    xml::Document doc;
    xml::Node container;
    if (!OpenLevelFile(doc, container) || !OnlyEntities(container)) return;
    EntityContainer* entities = GetEntityContainer();
    if (!entities) return;
    // Stays null when the settings entity already exists, which is how the last line knows whether
    // there is something to undo.
    BaseEntity* spawned = nullptr;
    // If the entity is alive, the elements whose entities are environment settings are rewritten
    // in place. If not, one is spawned and a new element is appended for it.
    if (entities->GetEntityByName("map_env_settings")) {
        for (xml::Node n = container.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element) continue;
            EnvironmentSettings* env = CastToEnvironmentSettings(entities->GetEntityByName(n.attribute("Name").value()));
            if (!env) continue;
            env->ReadPostEffectParams();
            env->Save(n);
        }
    } else {
        spawned = entities->SpawnEntityByDefName("EnvironmentSettings", "map_env_settings");
        EnvironmentSettings* env = CastToEnvironmentSettings(spawned);
        if (!env) {
            // An entity that was spawned but is not of the expected kind is taken out again, and
            // the file is not written.
            if (spawned) spawned->Remove();
            return;
        }
        xml::Node n = xml::AppendChild(container, "Entity");
        env->ReadPostEffectParams();
        env->Save(n);
    }
    PathString full;
    FileServer::GetFullPath(LevelFile().c_str(), full);
    // When the save fails, an entity spawned above is removed, so the world does not hold settings
    // the file lacks and the next call starts from the same state. One that existed before is
    // kept.
    if (!SaveReport(doc, full.CStr()) && spawned) spawned->Remove();
}

void CmdTestMapSave(const CommandArgs& args)
{
    if (!SafeOutput(args)) return;
    EntityContainer* entities = GetEntityContainer();
    if (!entities) return;
    xml::Document doc;
    // Builds the same Scene and EntityContainer nesting that OpenLevelFile looks for. The level
    // file is not read, so the output holds only what WriteEntities puts there.
    xml::Node scene = xml::AppendChild(doc.Pugi(), "Scene");
    xml::Node container = xml::AppendChild(scene, "EntityContainer");
    entities->WriteEntities(container);
    SaveReport(doc, BesideLevelFile(args[1]));
}

}  // namespace vk2::ai
