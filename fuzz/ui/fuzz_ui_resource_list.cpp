// Fuzzes the UI resource list reader: the input is a list file read into a
// fresh store; every group it names is then loaded (the named definition
// files do not exist) and unloaded again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_ui_start.h"
#include "ui/widgets/resources/ui_resource_store.h"

namespace {
std::filesystem::path g_dir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vk2::fuzz::MakePathArgumentsAbsolute(argc, argv);
    g_dir = vk2::fuzz::StartUiFuzzEngine("vk2_fuzz_ui_list_");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2;
    std::ofstream(g_dir / "list.txt", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                               std::streamsize(size));
    FileServer::AddFile((g_dir / "list.txt").c_str());
    UiResourceStore store;
    store.Init();
    store.LoadResourceListFile("list.txt");
    for (uint32_t type = 1; type <= kResEffect; type <<= 1) {
        if (type == kResScript) continue;  // no scripts run here
        for (int32_t i = 0; i < store.ListItemCount(type); ++i) {
            const ResourceListItem* item = store.GetListItem(type, i);
            for (uint32_t g = 0; item && g < item->groupCount; ++g) store.LoadGroup(item->groups[g].CStr());
        }
    }
    store.UnloadGroupEx(nullptr, false);
    store.Shutdown();
    return 0;
}
