// Fuzzes window frame blocks: the input is a FRAME definition file read by
// the store's FRAME reader (group "F", beside the textures "a" and "b"),
// every frame it made is drawn into a few rectangles through the drawer on
// the recording backend, and the group is unloaded again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_ui_drawing_start.h"
#include "ui/widgets/frames/wnd_frame.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace vk2;
    fuzz::MakePathArgumentsAbsolute(argc, argv);
    fuzz::StartUiDrawingFuzz("vk2_fuzz_ui_frames_",
                             "Item { fileName \"frames.txt\" resourceType FRAME loadingGroups \"F\" }\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2;
    fuzz::PutFile("frames.txt", std::string(reinterpret_cast<const char*>(data), size));
    UiResourceStore* store = fuzz::DrawingStore();
    if (!store || !g_uiManager->LoadResourcesByGroup("F")) {
        if (store) store->UnloadGroup("F");
        return 0;
    }
    const UiRect rects[] = {{100, 50, 200, 100}, {0, 0, 4, 4}, {-50, -50, 2000, 10}};
    const UiRect clip{0, 0, 1024, 768};
    const int32_t frameType = 2;
    for (int32_t slot = 0; slot < store->SlotCount(frameType); ++slot)
        for (int32_t generation = 0; generation <= UiResourceStore::kMaxGeneration; ++generation) {
            const UiResourceHandle h = MakeUiResourceHandle(frameType, generation, slot);
            auto* frame = static_cast<WndFrame*>(g_uiManager->GetWndFrameByHandle(h));
            if (!frame) continue;
            for (const UiRect& r : rects) frame->Draw(r, clip, 0xFFFFFFFFu);
        }
    if (UiDrawer* d = g_uiManager->Drawer()) d->EndUiDrawing();
    store->UnloadGroup("F");
    fuzz::ResetFrame();
    return 0;
}
