// Fuzzes the UI resource definition readers into one store: the input is
// cut at 0xFF bytes into the definition files of STRING, TEXTURE,
// DYN_TEXTURE, FRAME, CURSOR, COLOR and EFFECT, listed in two groups. The
// store loads the first group, reloads everything, switches to the second
// group, unloads and shuts down, on the recording render device with a
// valid texture "t.dds" beside the files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_ui_start.h"
#include "platform/gpu/recording_device.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/texture/dds.h"
#include "core/registry/class_registry.h"
#include "ui/widgets/effects/sprite_effect_def.h"
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/resources/ui_resource_store.h"

namespace {

std::filesystem::path g_dir;

void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(g_dir / name, std::ios::binary) << bytes;
    vk2::FileServer::AddFile((g_dir / name).c_str());
}

std::string Dds(uint32_t w, uint32_t h) {
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, w, h, 1, 1, false);
    file.resize(file.size() + size_t(w) * h * 4, 0x80);
    return std::string(file.begin(), file.end());
}

const char* const kTypes[] = {"STRING", "TEXTURE", "DYN_TEXTURE", "FRAME", "CURSOR", "COLOR", "EFFECT"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace vk2;
    fuzz::MakePathArgumentsAbsolute(argc, argv);
    g_dir = fuzz::StartUiFuzzEngine("vk2_fuzz_ui_defs_");
    std::filesystem::create_directories(g_dir / "textures" / "misc");
    Put("textures/misc/no_texture.dds", Dds(4, 4));
    Put("t.dds", Dds(16, 16));
    rend::SetDeviceCapsLogFolder(g_dir.c_str());
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    rend::InitDeviceGlobals();
    rend::CreateDevice(64, 64, false);
    RegisterClassInfo(WndFrame::s_classInfo);
    // Effects of names holding "bad" do not load.
    SpriteEffectDef::SetLoadHook(
        [](SpriteEffectDef&, const char* path) { return std::string(path).find("bad") == std::string::npos; });
    std::string list;
    for (const char* type : kTypes)
        list += std::string("Item { fileName \"") + type + ".txt\" resourceType " + type +
                " loadingGroups \"A 'B C'\" }\n";
    Put("list.txt", list);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (const char* type : kTypes) {
        const size_t cut = from <= input.size() ? input.find('\xFF', from) : std::string::npos;
        Put(std::string(type) + ".txt", from <= input.size() ? input.substr(from, cut - from) : std::string());
        from = cut == std::string::npos ? input.size() + 1 : cut + 1;
    }
    UiResourceStore store;
    store.Init();
    store.LoadResourceListFile("list.txt");
    store.LoadGroup("A");
    store.ReloadResources(0x7FF & ~uint32_t(kResScript), "", "");
    store.ReloadResources(0x7FF & ~uint32_t(kResScript), "A", "B C");
    store.LoadGroup("A");
    store.UnloadGroup("B C");
    store.UnloadGroupEx("A", true);
    store.Shutdown();
    return 0;
}
