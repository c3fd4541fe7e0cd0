// Fuzzes the sprite effect reader from memory and the effects it makes: the
// input is read as an effect file (at 1024 x 768 or 1280 x 720, by its first
// byte) naming the textures "a" and "b"; a definition that loads becomes an
// EFFECT resource, and an effect of it runs every animation forwards and
// backwards over a few steps (odd, huge and non-finite ones among them), is
// moved, scaled and faded, and draws into the batch on the recording
// backend.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_ui_drawing_start.h"
#include "ui/widgets/effects/ui_effect.h"
#include "ui/widgets/resources/ui_resource_kinds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vk2::fuzz::MakePathArgumentsAbsolute(argc, argv);
    vk2::fuzz::StartUiDrawingFuzz("vk2_fuzz_ui_effects_", "");
    vk2::fuzz::PutFile("effects.txt", "Effect { name \"fx\" fileName \"fx.eff\" }\n");
    vk2::fuzz::PutFile("fxlist.txt", "Item { fileName \"effects.txt\" resourceType EFFECT loadingGroups \"E\" }\n");
    if (vk2::UiResourceStore* s = vk2::fuzz::DrawingStore()) {
        s->LoadGroup("F");
        s->LoadResourceListFile("fxlist.txt");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2;
    if (size == 0) return 0;
    const bool wide = data[0] & 1;
    cvars::r_width.SetInt(wide ? 1280 : 1024);
    cvars::r_height.SetInt(wide ? 720 : 768);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::PutFile("fx.eff", text);
    UiResourceStore* store = fuzz::DrawingStore();
    if (!store) return 0;
    {
        SpriteEffectDef d;
        d.SetName("memory");
        d.LoadFromMemory(text.data(), uint32_t(text.size()), "fuzz");
    }
    // Through the store: the reader, then the resource that owns the result.
    if (store->LoadGroup("E")) {
        UiEffectsPool pool;
        if (UiEffect* e = pool.AddEffect("fx", 0)) {
            const SpriteEffectDef* d = e->GetDef();
            static const float kSteps[] = {0.0f, 0.016f, 0.7f, -0.3f, 1e9f, -1e9f, NAN, INFINITY, 1.3f};
            for (uint32_t a = 0; d && a < d->animCount; ++a)
                for (float speed : {1.0f, -1.0f, 1e7f, -1e7f}) {
                    e->StartAnimation(d->anims[a].name.CStr(), speed);
                    for (float dt : kSteps) e->Update(dt);
                    e->SetAnimationTime(0.5f);
                    e->Update(0.1f);
                    e->RestartAnimation();
                }
            e->SetPos(100, 50);
            e->SetScale(2, -1);
            e->SetAlpha(300);
            e->Render();
            pool.Render();
        }
        store->UnloadGroup("E");
    }
    fuzz::ResetFrame();
    return 0;
}
