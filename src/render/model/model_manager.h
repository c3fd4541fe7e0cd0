#pragma once
// The registry of render models: every model in memory is listed once under
// its normalised name, loaded on first request, shared, counted by its users
// and destroyed when the last one lets go unless it was precached (kept).
// A default model stands in for models that cannot be loaded.
#include <cstdint>

#include "render/model/render_model.h"

namespace vk2::rend {

class ModelManagerInterface {
public:
    virtual ~ModelManagerInterface() = default;
    virtual void Init() = 0;
    virtual void UnloadAll() = 0;
    virtual void SetDefaultModelName(const char* name) = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual RenderModel* GetModel(const char* name) = 0;
    virtual bool WasDefaultModelUsed() const = 0;
    virtual bool Precache(const char* name, bool keep) = 0;
    virtual RenderModel* Find(const char* name) = 0;
    virtual RenderModel* GetDefaultModel() = 0;
    virtual int GetCount() const = 0;
    virtual RenderModel* GetByIndex(int index) const = 0;
    virtual int Reserved12() = 0;
    virtual void ReleaseModel(RenderModel* model) = 0;
    virtual void PurgeUnreferenced() = 0;
    virtual void OpenModelMenu() = 0;
};

class ModelManager final : public ModelManagerInterface {
public:
    static constexpr int kMaxModels = 512;

    ~ModelManager() override;

    // Creates the one manager (Init, and cl_listModels registered once).
    static ModelManager* Create();
    // Unloads and destroys the one manager.
    static void Destroy();

    void Init() override;
    void UnloadAll() override;
    void SetDefaultModelName(const char* name) override { m_defaultName = name; }
    void Reserved3() override {}
    void Reserved4() override {}
    RenderModel* GetModel(const char* name) override;
    bool WasDefaultModelUsed() const override { return m_defaultUsed; }
    bool Precache(const char* name, bool keep) override;
    RenderModel* Find(const char* name) override;
    RenderModel* GetDefaultModel() override;
    int GetCount() const override { return m_count; }
    RenderModel* GetByIndex(int index) const override {
        return index >= 0 && index < m_count ? m_models[index] : nullptr;
    }
    int Reserved12() override { return 0; }
    void ReleaseModel(RenderModel* model) override;
    void PurgeUnreferenced() override;
    // The developer menu of the loaded models on the on-screen selector.
    void OpenModelMenu() override;

    const char* GetDefaultModelName() const { return m_defaultName; }
    // Checks the files of the stand-ins for what cannot be loaded, the
    // default model and the default texture (their headers), so that a
    // damaged one is told at start rather than met when first needed; false,
    // logged, when one is damaged. A missing one is told when needed.
    bool CheckStandIns();

private:
    // Finds or loads; null when the model cannot be loaded.
    RenderModel* FindOrLoad(const char* name, bool load, bool keep);
    void Remove(int index);

    int32_t m_count = 0;
    RenderModel* m_models[kMaxModels] = {};
    RenderModel* m_default = nullptr;
    bool m_defaultUsed = false;
    const char* m_defaultName = "models/misc/no_model";
};

// The one manager, null before Create.
ModelManager* GetModelManager();

// Drops one user's reference and releases the model through the manager
// when none remains.
void ReleaseModelReference(RenderModel* model);

}  // namespace vk2::rend
