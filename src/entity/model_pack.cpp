/*
 * Loads the resources an XML pack lists and holds a reference on each until Unload. Load walks the
 * child elements in document order and hands them to LoadModel, LoadTexture and LoadBank, which
 * add to the pack's arrays and bank name only on success. Unload walks the same arrays and gives
 * back one reference per entry. Banks are counted in a map shared by all packs. The destructor
 * releases nothing, so the owner must call Unload before the pack goes away.
 */
#include "entity/model_pack.h"

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "audio/audio_banks.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "core/xml/xml_document.h"
#include "entity/entity_defs.h"
#include "render/model/model_manager.h"
#include "render/texture/texture.h"

namespace vk2::ai {

namespace {

// The key form of a listed file: no extension, lower case, backslashes.
PathString ResourceName(const char* file)
{
    // For example, "Models/Box.CGF" becomes "models\box".
    PathString name(file);
    PathSetExtension(name, nullptr);
    PathNormalize(name);
    return name;
}

// Checked before a name is copied into a fixed string, where a longer one would be cut and could
// then name something else.
bool FitsField(const char* text)
{
    return std::strlen(text) <= PathString::kCapacity;
}

// How many loaded packs hold each bank (by its stored name): two packs may
// name one bank, which must stay until the last of them is unloaded.
std::map<std::string, int>& BankHolders()
{
    static std::map<std::string, int> holders;
    return holders;
}

// Uses the stored name of a loaded bank, so that different spellings which find the same bank
// share one count. An unknown bank is counted under the name given.
std::string BankKey(const char* name)
{
    const AudioProject* bank = Fmod_FindBank(name);
    return bank ? std::string(bank->name.CStr()) : std::string(name);
}

}  // namespace

bool ModelPack::Load(const char* file)
{
    path = file ? file : "";
    xml::Document document;
    if (!file || !document.Load(file)) {
        VK2_ERROR("ModelPack::Load: failed to read file '%s'", file ? file : "");
        return false;
    }
    xml::Node pack = document.Pugi().child("model_pack");
    if (!pack) {
        VK2_ERROR("ModelPack::Load: could not find <model_pack> tag");
        return false;
    }
    for (xml::Node node = pack.first_child(); node; node = node.next_sibling()) {
        const char* tag = node.name();
        if (std::strcmp(tag, "model") == 0) {
            // The break ends the walk of the whole pack: a 257th model also stops the textures and
            // bank listed after it from loading, and Load still returns true. The texture limit
            // works the same way.
            if (modelCount >= kMaxModels) {
                VK2_ERROR("ModelPack::Load: too many models in pack '%s'", path.CStr());
                break;
            }
            if (pugi::xml_attribute f = node.attribute("f"))
                LoadModel(f.value());
        } else if (std::strcmp(tag, "texture") == 0) {
            if (textureCount >= kMaxTextures) {
                VK2_ERROR("ModelPack::Load: too many texture in pack '%s'", path.CStr());
                break;
            }
            if (pugi::xml_attribute f = node.attribute("f"))
                LoadTexture(f.value());
        } else if (std::strcmp(tag, "sound_project") == 0) {
            // bankName is set only after a successful load, so when the first bank fails, a later
            // <sound_project> element still gets its turn.
            if (!bankName.IsEmpty()) {
                VK2_ERROR("ModelPack::Load: too many <sound_project> tags, only one allowed");
                continue;
            }
            pugi::xml_attribute bank = node.attribute("bank"), f = node.attribute("f");
            if (!bank || !f) {
                VK2_ERROR("ModelPack::Load: empty <sound_project> tag");
                continue;
            }
            LoadBank(bank.value(), f.value());
        }
    }
    return true;
}

void ModelPack::LoadModel(const char* file)
{
    if (!FitsField(file)) {
        VK2_ERROR("ModelPack::Load: model name too long: '%.64s...'", file);
        return;
    }
    const PathString name = ResourceName(file);
    rend::ModelManager* manager = rend::GetModelManager();
    rend::RenderModel* model = manager ? manager->Find(name.CStr()) : nullptr;
    // A model that is already loaded is logged but still taken, so the pack holds its own
    // reference to it.
    if (model)
        VK2_ERROR("ModelPack::Load: model '%s' already loaded", name.CStr());
    else if (manager)
        model = manager->GetModel(name.CStr());
    if (!model) {
        VK2_ERROR("ModelPack::Load: could not find model '%s'", name.CStr());
        return;
    }
    // This reference is what keeps the model loaded; Unload takes it back.
    ++model->refCount;
    models[modelCount++] = model;
}

void ModelPack::LoadTexture(const char* file)
{
    if (!FitsField(file)) {
        VK2_ERROR("ModelPack::Load: texture name too long: '%.64s...'", file);
        return;
    }
    const PathString name = ResourceName(file);
    rend::Texture* texture = rend::LoadTextureFromFile(name.CStr(), 2);
    if (!texture)
        return;
    // Paired with the ReleaseTexture call in Unload.
    rend::AddTextureRef(texture);
    textures[textureCount++] = texture;
}

void ModelPack::LoadBank(const char* bank, const char* file)
{
    // A cut name would free another bank on unload.
    if (!FitsField(bank)) {
        VK2_ERROR("ModelPack::Load: bank name too long: '%.64s...'", bank);
        return;
    }
    if (!Fmod_LoadBankOnce(bank, file)) {
        VK2_ERROR("ModelPack::Load: Async_LoadAudioProject() for '%s' failed", file);
        return;
    }
    // Blocks until the bank updates report completion, calling the loading hook about every 30 ms
    // in the meantime.
    while (!Fmod_UpdateBanks()) {
        CallLoadingHook(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    bankName = bank;
    // The key is built after loading, when the bank can be found under its stored name; Unload has
    // to arrive at the same key.
    ++BankHolders()[BankKey(bank)];
}

void ModelPack::Unload()
{
    rend::ModelManager* manager = rend::GetModelManager();
    for (int32_t i = 0; i < modelCount; ++i) {
        rend::RenderModel* model = models[i];
        // The pack expects to be the last holder. With a count of 2 it logs an error, drops its
        // own reference to leave 1, and the model stays loaded.
        if (model->refCount != 1)
            VK2_ERROR("ModelPack::Unload: model '%s' is still referenced", model->name.CStr());
        if (--model->refCount < 1 && manager)
            manager->ReleaseModel(model);
        models[i] = nullptr;
    }
    modelCount = 0;
    for (int32_t i = 0; i < textureCount; ++i) {
        rend::ReleaseTexture(textures[i]);
        textures[i] = nullptr;
    }
    textureCount = 0;
    if (!bankName.IsEmpty()) {
        auto& holders = BankHolders();
        // The key is looked up before the bank is freed, while its stored name can still be found.
        // With two packs on one bank, the first Unload takes the count from 2 to 1 and keeps it;
        // the second reaches 0 and frees it.
        auto it = holders.find(BankKey(bankName.CStr()));
        if (it == holders.end() || --it->second <= 0) {
            if (it != holders.end()) holders.erase(it);
            Fmod_FreeBank(bankName.CStr());
        }
        // With the name cleared and both counts at zero, a second Unload does nothing.
        bankName.Clear();
    }
}

}  // namespace vk2::ai
