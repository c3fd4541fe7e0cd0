/*
 * Supplies the material manager's side of the hook table that models use. Materials and instances
 * are handed out with one reference already counted, so each one taken must be matched by a call
 * to its release hook. The caller gets the table by value.
 */
#include "render/model/model_materials.h"

#include "core/lexan/lexan.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/model/sequence.h"

namespace vk2::rend {

namespace {

Material* Referenced(Material* m) {
    if (m) m->refCount.fetch_add(1);
    return m;
}

Material* CreateDefault() {
    MaterialManager* manager = GetMaterialManager();
    MaterialPattern* pattern = manager ? manager->CreateDefaultPattern() : nullptr;
    return Referenced(CreateMaterialFromPattern(pattern));
}

Material* CreateFromPattern(const char* patternName, Lexan& lexer) {
    Material* m = CreateMaterialFromPattern(FindMaterialPattern(patternName));
    if (!m) m = CreateMaterialFromPattern(GetMaterialManager() ? GetMaterialManager()->CreateDefaultPattern() : nullptr);
    if (m)
        m->ParseDefaults(lexer);
    else
        SkipBlockIfAny(lexer);
    return Referenced(m);
}

void Release(Material* m) {
    // fetch_sub returns the count before the drop, hence the extra 1: an old count of 1 gives 0
    // and destroys the material.
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
}

MaterialInstance* TakeInstance(Material* m) {
    MaterialInstance* instance = CreateMaterialInstance(m);
    AddInstanceRef(instance);
    return instance;
}

}  // namespace

ModelMaterialHooks EngineMaterialHooks() {
    ModelMaterialHooks h;
    h.createFromPattern = CreateFromPattern;
    h.createDefault = CreateDefault;
    h.prepare = [](Material* m) { m->Prepare(); };
    h.release = Release;
    h.takeInstance = TakeInstance;
    h.releaseInstance = ReleaseInstanceRef;
    h.instanceParam = [](MaterialInstance* i, uint32_t id) { return i->GetParam(id); };
    return h;
}

}  // namespace vk2::rend
