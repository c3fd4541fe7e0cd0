// Fuzzes the font pattern reader: the input is a pattern file; every pattern
// read is asked for its entries, heights and spacings at a few code pages.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_ui_start.h"
#include "ui/fonts/font_manager.h"

namespace {
std::filesystem::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace vk2;
    fuzz::MakePathArgumentsAbsolute(argc, argv);
    g_dir = fuzz::StartUiFuzzEngine("vk2_fuzz_pattern_");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2;
    const std::filesystem::path file = g_dir / "p.ptr";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    FontManager manager;
    manager.LoadFontPatterns(file.c_str());
    for (FontPattern* p : manager.Patterns())
        for (int cp : {-1, 0, 932, 1251, 1252}) {
            float h = 0;
            p->FindPredefinedFontHeightForResolution(1024, 768, h, cp);
            p->GetFontDesc(cp);
            p->GetDefaultCharSpacing(cp);
            p->GetFontHeightForScreen();
        }
    return 0;
}
