/*
 * Keeps textures and models loaded by holding one reference to each. Init registers two script
 * natives and runs a script whose calls go through PrepareName to RequestTexture or RequestModel,
 * where a new name is loaded and entered in its list. Loading and releasing go through the
 * function pointers in loaders_, so loaders must not be swapped while the lists hold entries.
 * ReleaseAll gives the references back.
 */
#include "app/devtools/data_precacher.h"

#include <cstring>

#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "script/native_args.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Takes the caller's reference by raising refCount by hand after the lookup; ReleaseModelReference
// in RenderLoaders is its counterpart.
rend::RenderModel* LoadModelReference(const char* name)
{
    rend::ModelManager* manager = rend::GetModelManager();
    if (!manager || !manager->Precache(name, false))
        return nullptr;
    rend::RenderModel* model = manager->Find(name);
    if (model)
        ++model->refCount;
    return model;
}

}  // namespace

DataPrecacher::Loaders DataPrecacher::RenderLoaders()
{
    return Loaders{rend::LoadTextureFromFile, rend::AddTextureRef, rend::ReleaseTexture, LoadModelReference,
                   rend::ReleaseModelReference};
}

DataPrecacher& DataPrecacher::Get()
{
    static DataPrecacher precacher;
    return precacher;
}

void DataPrecacher::Init()
{
    if (!g_scriptServer.IsRunning())
        return;
    // Both natives must exist before the script below runs, since its calls are what fill the
    // lists.
    g_scriptServer.RegisterNative("Script_DataPrecache_Texture", "void Script_DataPrecache_Texture( textureName )",
                                  "precache specified texture", NativeTexture);
    g_scriptServer.RegisterNative("Script_DataPrecache_Model", "void Script_DataPrecache_Model( modelName )",
                                  "precache specified model", NativeModel);
    g_scriptServer.ExecFile("scripts/DataPrecache.lua");
}

// Scans back from the end and cuts at the first dot met, stopping at a slash of either kind:
// "a/wall.dds" gives "a/wall", while "a.b/wall" stays whole. Null is treated as an empty name.
PathString DataPrecacher::PrepareName(const char* name)
{
    PathString path = name ? name : "";
    const char* text = path.CStr();
    for (int i = int(std::strlen(text)) - 1; i >= 0; --i) {
        const char c = text[i];
        if (c == '/' || c == '\\')
            break;
        if (c == '.') {
            path = PathString(text, text + i);
            break;
        }
    }
    PathNormalize(path);
    return path;
}

void DataPrecacher::RequestTexture(const char* name)
{
    // A leading '!' is not part of the name; it only switches the load flags from 2 to 0. The
    // duplicate test below compares names alone, so "!a" after "a" loads nothing and the first
    // request's flags stand.
    uint32_t flags = 2;
    if (name && name[0] == '!') {
        ++name;
        flags = 0;
    }
    const PathString prepared = PrepareName(name);
    if (prepared.IsEmpty()) {
        VK2_ERROR("DataPrecache_Texture: empty texture name specified");
        return;
    }
    for (int i = 0; i < textureCount_; ++i)
        if (std::strcmp(textures_[i].name.CStr(), prepared.CStr()) == 0)
            return;
    // Tested after the duplicate search and before the load, so a full list never loads a texture
    // it could not keep.
    if (textureCount_ >= kCapacity)
        return;
    rend::Texture* texture = loaders_.loadTexture(prepared.CStr(), flags);
    // A failed load takes no slot, so a later request for the same name tries again.
    if (!texture)
        return;
    loaders_.addTextureRef(texture);
    textures_[textureCount_].name = prepared;
    textures_[textureCount_].texture = texture;
    ++textureCount_;
}

void DataPrecacher::RequestModel(const char* name)
{
    const PathString prepared = PrepareName(name);
    for (int i = 0; i < modelCount_; ++i)
        if (std::strcmp(models_[i].name.CStr(), prepared.CStr()) == 0)
            return;
    if (modelCount_ >= kCapacity)
        return;
    rend::RenderModel* model = loaders_.loadModel(prepared.CStr());
    if (!model)
        return;
    // The load's own reference is the one the list keeps.
    models_[modelCount_].name = prepared;
    models_[modelCount_].model = model;
    ++modelCount_;
}

// Resetting the entries and counts makes a second call harmless and lets the lists be filled anew.
void DataPrecacher::ReleaseAll()
{
    for (int i = 0; i < textureCount_; ++i) {
        loaders_.releaseTexture(textures_[i].texture);
        textures_[i] = TextureEntry{};
    }
    textureCount_ = 0;
    for (int i = 0; i < modelCount_; ++i) {
        loaders_.releaseModel(models_[i].model);
        models_[i] = ModelEntry{};
    }
    modelCount_ = 0;
}

int DataPrecacher::NativeTexture(NativeArgs* args)
{
    if (args->count != 1)
        return args->Fail("DataPrecache_Texture: empty texture name");
    Get().RequestTexture(args->GetString(0));
    return 0;
}

int DataPrecacher::NativeModel(NativeArgs* args)
{
    if (args->count != 1)
        return args->Fail("DataPrecache_Model: empty model name");
    Get().RequestModel(args->GetString(0));
    return 0;
}

}  // namespace vk2
