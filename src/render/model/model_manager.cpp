/*
 * Keeps the loaded models in a packed array that is searched in order by normalised name.
 * GetModel, Precache, Find and GetDefaultModel all go through FindOrLoad and differ in whether a
 * miss loads the file and whether the model is marked kept. A freshly loaded model has a count of
 * zero, so its users count their own references and give them back through ReleaseModelReference,
 * which ends in ReleaseModel. Records live in pool pages, so UnloadAll destroys the records first
 * and frees the pages after.
 */
#include "render/model/model_manager.h"
#include "render/model/model_menu.h"

#include <cstring>

#include "core/console/console_commands.h"
#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "render/model/model_format.h"
#include "render/model/model_pools.h"
#include "render/texture/dds.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

ModelManager* g_manager = nullptr;

void ListModelsCommand(const CommandArgs&) {
    // The command stays registered after Destroy, so a null manager must list as zero models.
    ModelManager* m = g_manager;
    const int count = m ? m->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const RenderModel* model = m->GetByIndex(i);
        ConsolePrintf("%2d %s", model->refCount, model->name.CStr());
    }
    ConsolePrintf("^5--------------------------------------------------------------------");
    ConsolePrintf("Total number of models:         %d", count);
}

void DestroyRecord(RenderModel* model) {
    // Destroy needs a constructed record; FreeModelRecord then runs the destructor and reuses the
    // memory for the free list, so the pointer is dead afterwards.
    model->Destroy();
    FreeModelRecord(model);
}

}  // namespace

ModelManager* GetModelManager() { return g_manager; }

ModelManager* ModelManager::Create() {
    if (!g_manager) {
        g_manager = new ModelManager();
        // Outlives the manager, so a Create after Destroy does not register the command twice; a
        // failed registration leaves it false and is tried again with the next new manager.
        static bool registered = false;
        if (!registered) registered = RegisterCommand("cl_listModels", ListModelsCommand) != nullptr;
    }
    // Runs for an existing manager too, which puts the default name back; SetDefaultModelName
    // therefore has to follow Create.
    g_manager->Init();
    return g_manager;
}

void ModelManager::Destroy() {
    if (!g_manager) return;
    g_manager->UnloadAll();
    delete g_manager;
    g_manager = nullptr;
}

ModelManager::~ModelManager() {
    // Nothing is left to do here after Destroy, because UnloadAll has already cleared m_default.
    if (m_default) {
        --m_default->refCount;
        m_default = nullptr;
    }
    m_count = 0;
}

void ModelManager::Init() {
    m_defaultUsed = false;
    m_defaultName = "models/misc/no_model";
    InitModelPools();
}

void ModelManager::UnloadAll() {
    // The manager's own reference goes first, or the default model would be reported below as
    // still in use.
    if (m_default) --m_default->refCount;
    m_default = nullptr;
    for (int i = 0; i < m_count; ++i) {
        RenderModel* model = m_models[i];
        // Reports but does not spare the model: pointers still held by users are stale after this
        // loop.
        if (model->refCount > 0) VK2_ERROR("Model '%s' has references (%d)", model->name.CStr(), model->refCount);
        DestroyRecord(model);
        m_models[i] = nullptr;
    }
    m_count = 0;
    FreeModelPools();
}

RenderModel* ModelManager::FindOrLoad(const char* requested, bool load, bool keep) {
    PathString key = requested ? requested : "";
    PathNormalize(key);
    for (int i = 0; i < m_count; ++i) {
        if (m_models[i]->name == key) {
            // Keep can be added to a model already loaded; a later request without it does not
            // take it away.
            if (keep) m_models[i]->kept = true;
            return m_models[i];
        }
    }
    if (!load) return nullptr;
    if (m_count >= kMaxModels) {
        VK2_ERROR("Model '%s' not loaded: the registry holds %d models already", key.CStr(), kMaxModels);
        return nullptr;
    }
    RenderModel* model = AllocModelRecord();
    model->Init(keep);
    if (!model->Load(requested ? requested : "")) {
        DestroyRecord(model);
        return nullptr;
    }
    // The model enters the list unowned. A second request finds it here only if its name equals
    // the normalised key.
    model->refCount = 0;
    m_models[m_count++] = model;
    return model;
}

RenderModel* ModelManager::GetModel(const char* name) {
    if (RenderModel* model = FindOrLoad(name, true, false)) {
        // The flag tells about the latest GetModel call alone, so it must be read before the next
        // one.
        m_defaultUsed = false;
        return model;
    }
    VK2_ERROR("Model '%s' not found - using default model", name ? name : "");
    m_defaultUsed = true;
    // May still be null, when the default model cannot be loaded either.
    return GetDefaultModel();
}

bool ModelManager::Precache(const char* name, bool keep) { return FindOrLoad(name, true, keep) != nullptr; }

RenderModel* ModelManager::Find(const char* name) { return FindOrLoad(name, false, false); }

RenderModel* ModelManager::GetDefaultModel() {
    if (!m_default) {
        m_default = FindOrLoad(m_defaultName, true, false);
        // This reference keeps the count at one or more while users come and go: one user makes it
        // 2, and their release brings it back to 1, short of ReleaseModel. A failed load is tried
        // again on the next call.
        if (m_default) ++m_default->refCount;
    }
    return m_default;
}

bool ModelManager::CheckStandIns() {
    bool ok = true;
    // The model's mesh file is checked, not loaded: its materials need not
    // exist until a model is missing.
    PathString mesh = m_defaultName;
    PathNormalize(mesh);
    mesh.Append(".mdl");
    void* buffer = nullptr;
    uint32_t size = 0;
    const char* fault = nullptr;
    // A missing one is told when it is first needed, as before.
    if (FileServer::FileExists(mesh.CStr())) {
        if (!FileServer::LoadFile(mesh.CStr(), &buffer, &size)) {
            fault = "it cannot be read";
        } else {
            ChunkFile file;
            if (ChunkFile::Open(mesh.CStr(), &file, buffer, size) != 0)
                fault = "it is not a chunk file";
            else if (!(file.GetTypeName() == kModelChunkTypeName) || file.GetVersion() != kModelFileVersion)
                fault = "it is not a model file of this version";
            ReleaseTempBuffer(buffer);
        }
    }
    if (fault) {
        VK2_ERROR("Default model '%s' is damaged: %s; missing models will not be drawn", mesh.CStr(), fault);
        ok = false;
    }
    // The texture's header is checked by the texture loader's own reader.
    PathString image = kDefaultTextureName;
    image.Append(".dds");
    if (FileServer::FileExists(image.CStr())) {
        // Cleared so that a fault found in the model is not reported again for the texture.
        fault = nullptr;
        if (!FileServer::LoadFile(image.CStr(), &buffer, &size)) {
            fault = "it cannot be read";
        } else {
            DdsInfo info;
            // Data shorter than a header is called not DDS without being handed to the parser.
            const DdsStatus status = size < kDdsHeaderSize
                                         ? DdsStatus::kNotDds
                                         : ParseDdsHeader(static_cast<const uint8_t*>(buffer), size, &info);
            if (status == DdsStatus::kNotDds)
                fault = "it is not a DDS file";
            else if (status != DdsStatus::kOk)
                fault = "its header does not fit its data";
            ReleaseTempBuffer(buffer);
        }
        if (fault) {
            VK2_ERROR("Default texture '%s' is damaged: %s; missing textures will show nothing", image.CStr(), fault);
            ok = false;
        }
    }
    return ok;
}

void ModelManager::Remove(int index) {
    // Closes the gap and keeps the order: with 4 models, removing index 1 moves 2 and 3 down,
    // clears slot 3 and leaves a count of 3. The index must be that of a listed model.
    for (int i = index; i + 1 < m_count; ++i) m_models[i] = m_models[i + 1];
    m_models[--m_count] = nullptr;
}

void ModelManager::ReleaseModel(RenderModel* model) {
    // Does not look at the count itself; a kept model stays loaded at zero until PurgeUnreferenced
    // or UnloadAll.
    if (!model || model->kept) return;
    for (int i = 0; i < m_count; ++i) {
        if (m_models[i] == model) {
            Remove(i);
            DestroyRecord(model);
            return;
        }
    }
}

void ModelManager::PurgeUnreferenced() {
    for (int i = 0; i < m_count;) {
        RenderModel* model = m_models[i];
        // Models that are not kept are passed over even at zero, such as one just loaded whose
        // user has not yet counted itself.
        if (model->kept && model->refCount == 0) {
            // The next model slides into slot i, so i must not advance on this branch.
            Remove(i);
            DestroyRecord(model);
        } else {
            ++i;
        }
    }
}

// The qualifier picks the free function; without it the member would call itself.
void ModelManager::OpenModelMenu() { rend::OpenModelMenu(); }

void ReleaseModelReference(RenderModel* model) {
    if (!model) return;
    if (--model->refCount <= 0 && g_manager) g_manager->ReleaseModel(model);
}

}  // namespace vk2::rend
