// Fuzzes the font file reader: the input is cut at its first 0xFF byte into
// two font files read into one manager (so blocks of equal description
// merge and derived fonts are made again), each text over all code pages,
// with a valid page "p.tga" and a broken page "bad.tga" beside them. Every
// loaded font then lays out and draws the input's tail as text into the
// batch on the recording backend.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "platform/gpu/recording_device.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "fuzz_ui_start.h"
#include "ui/fonts/font_manager.h"

namespace {

std::filesystem::path g_dir;

void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(g_dir / name, std::ios::binary) << bytes;
    vk2::FileServer::AddFile((g_dir / name).c_str());
}

std::string Tga(int w, int h) {
    std::string t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(w), char(w >> 8), char(h), char(h >> 8), 32, 0x28};
    t.append(size_t(w) * size_t(h) * 4, char(0x80));
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace vk2;
    fuzz::MakePathArgumentsAbsolute(argc, argv);
    g_dir = fuzz::StartUiFuzzEngine("vk2_fuzz_font_");
    rend::SetDeviceCapsLogFolder(g_dir.c_str());
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    rend::InitDeviceGlobals();
    rend::CreateDevice(64, 64, false);
    DebugText::CreateBuffers();
    cvars::r_width.SetInt(1024);
    cvars::r_height.SetInt(768);
    Put("p.tga", Tga(16, 8));
    Put("bad.tga", "not an image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\xFF');
    const std::string first = input.substr(0, cut);
    const std::string second = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    Put("a.fnt", first);
    Put("b.fnt", second);
    FontManager manager;
    manager.LoadFontsFromFile((g_dir / "a.fnt").c_str(), true);
    manager.LoadFontsFromFile((g_dir / "b.fnt").c_str(), true);

    std::u16string text;
    for (size_t i = 0; i < size && text.size() < 200; i += 2)
        text.push_back(char16_t(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0)));
    for (char16_t& c : text)
        if (c == 0) c = u' ';
    const std::vector<FontInternal*> fonts = manager.InternalFonts();
    for (FontInternal* f : fonts) {
        const int h = manager.ObtainFontHandleByFontDesc(f->fontDesc, f->height * 1.5f, false);
        for (int handle : {h, manager.ObtainFontHandleByFontDesc(f->fontDesc, f->height, false)}) {
            const TextRect clip{5, 3, 100, 30};
            manager.DrawText(text.c_str(), handle, {0, 0, 120, 60}, ~0u, TF_WORDBREAK | TF_FULL, &clip, 10, 20, 30);
            manager.DrawText(text.c_str(), handle, {-20, 0, 0, 60}, ~0u, TF_VCENTER | TF_RIGHT, nullptr, -50, 0, 0);
            manager.GetSubstringRect(text.c_str(), 0, int(text.size()), handle, {0, 0, 120, 60}, TF_HCENTER, &clip,
                                     0, 0, 0);
        }
    }
    DebugText::UploadVertices();
    return 0;
}
