#pragma once
// Start-up shared by the UI drawing fuzz targets: the recording render
// device with the 2D quad buffer, a running script server, the widget
// library registered, and a UI manager over the real resource store whose
// group "F" holds two textures ("a", clamped, and "b", wrapping) beside the
// files the target writes.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/registry/class_registry.h"
#include "fuzz_ui_start.h"
#include "platform/gpu/recording_device.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/texture/dds.h"
#include "script/script_server.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_obj.h"
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/resources/ui_resource_store.h"
#include "ui/widgets/ui_widgets.h"
#include "ui/window/wnd.h"

namespace vk2::fuzz {

inline std::filesystem::path g_drawDir;

inline void PutFile(const std::string& name, const std::string& bytes) {
    std::ofstream(g_drawDir / name, std::ios::binary) << bytes;
    FileServer::AddFile((g_drawDir / name).c_str());
}

inline std::string SolidDds(uint32_t w, uint32_t h) {
    std::vector<uint8_t> file = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, w, h, 1, 1, false);
    file.resize(file.size() + size_t(w) * h * 4, 0xC0);
    return std::string(file.begin(), file.end());
}

// The manager's store, after the start.
inline UiResourceStore* DrawingStore() {
    return g_uiManager ? static_cast<UiResourceStore*>(g_uiManager->Resources()) : nullptr;
}

inline void StartUiDrawingFuzz(const char* prefix, const std::string& extraList) {
    g_drawDir = StartUiFuzzEngine(prefix);
    std::filesystem::create_directories(g_drawDir / "textures" / "misc");
    PutFile("textures/misc/no_texture.dds", SolidDds(4, 4));
    PutFile("t.dds", SolidDds(16, 16));
    PutFile("textures.txt", "Texture { name \"a\" fileName \"t.dds\" }\n"
                            "Texture { name \"b\" fileName \"t.dds\" wrapHorz 1 wrapVert 1 }\n");
    PutFile("list.txt", "Item { fileName \"textures.txt\" resourceType TEXTURE loadingGroups \"F\" }\n" + extraList);
    PutFile("empty.txt", "");
    rend::SetDeviceCapsLogFolder(g_drawDir.c_str());
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    rend::InitDeviceGlobals();
    rend::CreateDevice(64, 64, false);
    DebugText::CreateBuffers();
    ResetClassRegistry();
    for (ClassInfo* c : {&UiObj::s_classInfo, &Wnd::s_classInfo, &WStr::s_classInfo, &WndFrame::s_classInfo,
                         &UiManager::s_classInfo})
        RegisterClassInfo(*c);
    g_scriptServer.Init();
    RegisterUiWidgets();
    cvars::ui_enableStatus.SetInt(4);
    cvars::ui_pathToSysUiResources.SetString("list.txt");
    cvars::ui_pathToUiResources.SetString("empty.txt");
    cvars::ui_pathToUiBase.SetString("none.lua");
    g_uiManager = UiManager::Create();
    g_uiManager->Init(-1, -1, nullptr, nullptr);
}

// The quad buffer and the command list emptied between inputs.
inline void ResetFrame() {
    DebugText::UploadVertices();
    rend::SwapRenderCommandLists();
    rend::SwapRenderCommandLists();
}

}  // namespace vk2::fuzz
