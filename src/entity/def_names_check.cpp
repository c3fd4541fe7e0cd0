/*
 * Checks that the models, effects, sounds, bones and animations named in an entity's definition
 * can be found, and logs those that cannot. CheckDefinitionNames walks the table once per
 * definition, chooses the check by key or value and hands misses to TellMissingName. Two sets
 * record the misses: one keeps a line from being logged twice, the other answers
 * IsMissingNameTold. All of this lasts until ResetDefinitionNameChecks.
 */
#include "entity/def_names_check.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "audio/sound_system.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/entity_defs.h"
#include "entity/particle_effect.h"
#include "platform/audio/sound_events.h"
#include "render/model/anim_names.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"

namespace vk2::ai {
namespace {

std::set<std::string> g_checkedDefs;
std::set<std::string> g_told;      // kind + ':' + name
std::set<std::string> g_toldLines;  // def + kind + name

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length test comes first, because s.size() - n would wrap around for a shorter string.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The key without a trailing number ("hit_bone2", "model3").
std::string Stem(const char* key) {
    // A key made up of digits alone ends up empty and matches no kind. isdigit needs the unsigned
    // char cast, as negative values are not allowed.
    std::string s = key ? key : "";
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

bool IsModelKey(const std::string& k) { return k == "model" || EndsWith(k, "_model"); }
// Bones of the entity's own model. "bind_bone" names the carrier's bone,
// not one of the entity's, so it is left to the carrier.
bool IsBoneKey(const std::string& k) {
    return k != "bind_bone" && (EndsWith(k, "_bone") || EndsWith(k, "_joint") || k == "bone");
}
bool IsAnimationKey(const std::string& k) {
    return EndsWith(k, "_anim") || EndsWith(k, "_animation") || EndsWith(k, "_activity") || k == "activity";
}
bool IsSoundKey(const std::string& k) { return k == "sound" || EndsWith(k, "_sound"); }
// Goes by the value, not the key; 10 is the length of "particles/".
bool IsEffectName(const char* value) { return std::strncmp(value, "particles/", 10) == 0; }

bool SoundEventExists(const char* name) {
    plat::sound::EventSystem* events = SoundSystem::GetEventSystem();
    // Without a loaded project nothing can be told either way.
    return !events || events->GetEventInfo(name) == plat::sound::kOk;
}

bool EffectExists(const char* name) {
    ParticleBackend* backend = GetParticleBackend();
    return !backend || backend->HasEffect(name);
}

}  // namespace

bool ModelFileExists(const char* name) {
    if (!name || !*name) return false;
    // Without a file server nothing can be told either way.
    if (!FileServer::IsInitialised()) return true;
    // A model the manager already holds counts as present without a look at the files.
    if (rend::ModelManager* models = rend::GetModelManager())
        if (models->Find(name)) return true;
    const std::string base = name;
    return FileServer::FileExists((base + ".model").c_str()) || FileServer::FileExists((base + ".mdl").c_str());
}

void TellMissingName(const EntityDef* def, const char* key, const char* kind, const char* name) {
    const char* defName = def ? def->name.CStr() : "";
    const std::string n = name ? name : "";
    // Recorded before the repeat test, and without the definition, so IsMissingNameTold answers
    // for a name whichever definition it came from.
    g_told.insert(std::string(kind) + ":" + n);
    // The key is not part of the entry: one name missing under two keys of a definition is logged
    // once, with the first key.
    if (!g_toldLines.insert(std::string(defName) + "\n" + kind + "\n" + n).second) return;
    VK2_ERROR("Definition '%s': %s '%s' (key '%s') is missing; its entities go on without it", defName, kind,
              n.c_str(), key ? key : "");
}

bool IsMissingNameTold(const char* kind, const char* name) {
    return g_told.count(std::string(kind ? kind : "") + ":" + (name ? name : "")) != 0;
}

// The sets are cleared together; if g_checkedDefs stayed, definitions already seen would not be
// checked again.
void ResetDefinitionNameChecks() {
    g_checkedDefs.clear();
    g_told.clear();
    g_toldLines.clear();
}

void CheckDefinitionNames(BaseEntity& entity) {
    const EntityDef* def = entity.GetDef();
    if (!def || !def->table.IsValid()) return;
    // Marked before the walk, so later entities of the same definition return here.
    if (!g_checkedDefs.insert(def->name.CStr()).second) return;
    const rend::RenderModel* model = entity.GetModel();
    // Bones and animations are checked only on the definition's own model.
    const bool ownModel = model && !def->model.IsEmpty() && ModelFileExists(def->model.CStr());
    ScriptDictIterator it(def->table);
    if (!it.Begin()) return;
    do {
        const char* key = nullptr;
        const char* value = nullptr;
        // In a do-while loop, continue goes to the condition, so it.Next() still moves on.
        if (!it.GetKeyString(key) || !key || !it.GetValueString(value) || !value || !*value) continue;
        const std::string k = Stem(key);
        // The order decides: a "particles/" value under a sound key is checked as an effect, but
        // under a model key as a model.
        if (IsModelKey(k)) {
            if (!ModelFileExists(value)) TellMissingName(def, key, kMissingModel, value);
        } else if (IsEffectName(value)) {
            if (!EffectExists(value)) TellMissingName(def, key, kMissingEffect, value);
        } else if (IsSoundKey(k)) {
            if (!SoundEventExists(value)) TellMissingName(def, key, kMissingSound, value);
        } else if (IsBoneKey(k)) {
            if (ownModel && model->GetBoneIndex(value) < 0) TellMissingName(def, key, kMissingBone, value);
        } else if (IsAnimationKey(k)) {
            const int id = rend::GetActivityId(value);
            // Missing means either that the name is no known activity or that the model has no
            // sequence for it.
            if (ownModel && (id >= rend::kActivityCount || !model->FindSequenceForActivity(id, nullptr)))
                TellMissingName(def, key, kMissingAnimation, value);
        }
    } while (it.Next());
    it.End();
}

}  // namespace vk2::ai
