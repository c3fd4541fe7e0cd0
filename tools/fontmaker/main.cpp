// fontmaker: rasterises a face at one or more sizes into a font file and
// its .tga pages, with font matching limited to one directory so that the
// result does not depend on the fonts installed on the machine.
//
//   fontmaker --fonts <dir> --out <file.fnt> --face <family> --size <points> [--size ...]
//             [--style NORMAL|BOLD|ITALIC|BOLD_ITALIC] [--code-page <n>] [--monospaced]
//             [--system] [--page <width>x<height>] [--margin <pixels>]
//
// The fonts are written as HOMEMADE fonts; the pages go beside the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "platform/fonts/font_face.h"
#include "platform/gpu/recording_device.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "ui/fonts/font_manager.h"

namespace {

// Prints the message text alone and drops the other arguments. Which levels arrive here is decided
// by the mask given to AddSink, not by this class.
class StderrSink : public vk2::LogSink {
public:
    void Write(uint32_t, const char*, int, const char* message) override { std::fprintf(stderr, "%s\n", message); }
};

// Returns 2 so that a caller can write "return Usage()"; a run that fails after its arguments were
// accepted returns 1 instead.
int Usage() {
    std::fprintf(stderr,
                 "usage: fontmaker --fonts <dir> --out <file.fnt> --face <family> --size <points> [--size ...]\n"
                 "       [--style NORMAL|BOLD|ITALIC|BOLD_ITALIC] [--code-page <n>] [--monospaced] [--system]\n"
                 "       [--page <width>x<height>] [--margin <pixels>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vk2;
    std::string fonts, out, face, style = "NORMAL";
    std::vector<float> sizes;
    // A page size of -1 x -1 is passed on unchanged to CreateFontFromTtf when --page is not given.
    int codePage = 1252, pageWidth = -1, pageHeight = -1, margin = 0;
    bool mono = false, system = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // The two flags without a value are tested before the check on next, so either may stand
        // last on the line. Any other option in last place has no value to take and ends in the
        // usage text.
        if (a == "--monospaced") mono = true;
        else if (a == "--system") system = true;
        else if (!next) return Usage();
        else if (a == "--fonts") fonts = argv[++i];
        else if (a == "--out") out = argv[++i];
        else if (a == "--face") face = argv[++i];
        else if (a == "--style") style = argv[++i];
        else if (a == "--size") sizes.push_back(std::strtof(argv[++i], nullptr));
        else if (a == "--code-page") codePage = std::atoi(argv[++i]);
        else if (a == "--margin") margin = std::atoi(argv[++i]);
        else if (a == "--page") {
            // Both numbers are required: "512x256" converts two fields and passes, "512" converts
            // one and is refused.
            if (std::sscanf(argv[++i], "%dx%d", &pageWidth, &pageHeight) != 2) return Usage();
        } else {
            return Usage();
        }
    }
    // The font directory is not among the required options; without --fonts the call to
    // UseFontDirectory below is skipped.
    if (out.empty() || face.empty() || sizes.empty()) return Usage();
    // Checked before the logger, file server or device is started, so a plain return is enough
    // here.
    if (face.size() > FontName::Capacity()) {
        std::fprintf(stderr, "fontmaker: face name longer than %u characters\n", FontName::Capacity());
        return 2;
    }

    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    StderrSink sink;
    // The mask joins the bits of two levels, so only errors and fatal messages reach stderr. The
    // sink lives on main's stack and the logger keeps its address, hence the RemoveSink at the
    // end.
    GetLogger()->AddSink(&sink, static_cast<uint32_t>(LogLevel::ERROR) | static_cast<uint32_t>(LogLevel::FATAL));
    CreateMessageBus();
    Lexan::InitPools();
    if (!fonts.empty() && !plat::UseFontDirectory(fonts.c_str())) {
        std::fprintf(stderr, "fontmaker: cannot read the font directory %s\n", fonts.c_str());
        return 1;
    }
    namespace fs = std::filesystem;
    // Made absolute so that parent_path() names a folder even for a bare "a.fnt"; the folder is
    // used below for the directories, the mount and the log.
    const fs::path target = fs::absolute(out);
    fs::create_directories(target.parent_path());
    const fs::path sources = target.parent_path() / ".fontmaker_sources.txt";
    // The file server takes its folders from a list file, so a list of one line, the output
    // folder, is written for it. The stream is a temporary that closes at the end of this
    // statement, which puts the text on disk before Init reads it.
    std::ofstream(sources) << target.parent_path().string() << "\n";
    const bool mounted = FileServer::Init(sources.c_str());
    // The list is needed only during Init, and is removed before the result is looked at so that a
    // failed mount does not leave it behind.
    fs::remove(sources);
    if (!mounted) {
        std::fprintf(stderr, "fontmaker: cannot mount %s\n", target.parent_path().c_str());
        return 1;
    }
    rend::SetDeviceCapsLogFolder(target.parent_path().c_str());
    // The factory has to be in place before the device is created below, since it supplies the GPU
    // system the device is built on.
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    if (!rend::InitDeviceGlobals() || !rend::CreateDevice(64, 64, false)) {
        std::fprintf(stderr, "fontmaker: cannot create the device\n");
        return 1;
    }
    // Fixed values, independent of the 64 x 64 device created above.
    cvars::r_width.SetInt(1024);
    cvars::r_height.SetInt(768);

    int result = 0;
    {
        // The manager sits in a block of its own so that it is destroyed before DestroyDevice
        // runs.
        FontManager manager;
        FontDesc desc;
        desc.fontName = face.c_str();
        desc.style = FontStyleFromName(style.c_str());
        desc.creationType = kFontHomemade;
        desc.codePage = codePage;
        desc.isMonospaced = mono;
        desc.isSystem = system;
        std::vector<int> handles;
        for (float size : sizes) {
            // One description serves every size; only the point size changes between calls. A
            // negative handle means failure.
            const int h = manager.CreateFontFromTtf(desc, size, pageWidth, pageHeight, margin, nullptr);
            if (h < 0) {
                std::fprintf(stderr, "fontmaker: cannot rasterise %s at %g points\n", face.c_str(), double(size));
                result = 1;
                // One failed size gives up the whole file: result is then 1 and SaveFonts below is
                // not called.
                break;
            }
            handles.push_back(h);
        }
        // All sizes go into the one file, their handles in the order of the --size options.
        if (result == 0 && !manager.SaveFonts(handles, target.c_str())) result = 1;
    }
    // Reached after a failed rasterisation or save too. The factory is cleared only once the
    // device is gone, and the sink is taken out before it goes out of scope.
    rend::DestroyDevice();
    rend::SetGpuSystemFactory(nullptr);
    FileServer::Shutdown();
    plat::UseFontDirectory(nullptr);
    GetLogger()->RemoveSink(&sink);
    return result;
}
