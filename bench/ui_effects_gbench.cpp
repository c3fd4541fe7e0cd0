// ui_effects_gbench: the UI sprite effects' frame, 100 effects of 4 sprites
// of 4 x 4 vertices each, every sprite with interpolated position,
// texture-coordinate and colour tracks, advanced by 1/60 s and drawn into
// the 2D quad batch (recording render device, a UI manager over the real
// resource store). The "allocs" counter is the heap allocations of the
// timed loop; it must be 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "core/registry/class_registry.h"
#include "platform/gpu/recording_device.h"
#include "render/device/render_device.h"
#include "render/texture/dds.h"
#include "script/script_server.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_obj.h"
#include "ui/widgets/effects/ui_effect.h"
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/resources/ui_resource_store.h"
#include "ui/widgets/ui_widgets.h"
#include "ui/window/wnd.h"

#include "counting_new.h"

namespace {

using namespace vk2;
namespace fs = std::filesystem;

// A 4 x 4 grid with four keys of each component.
std::string EffectText() {
    std::string grid, keys;
    // Row by row, x is the column and y the row times 10: row 1, column 2 gives "20 10 ".
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) grid += std::to_string(c * 10) + " " + std::to_string(r * 10) + " ";
    // Divided by 3, not 4, so that the last column and row land on 1: the columns get 0, 0.333333,
    // 0.666667 and 1.
    std::string uvs, cols;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) uvs += std::to_string(c / 3.0f) + " " + std::to_string(r / 3.0f) + " ";
    for (int i = 0; i < 16; ++i) cols += "0xFF808080 ";
    // The three 4s match the three loops below. Keys are grouped by component, all positions
    // first, then texture coordinates, then colours.
    std::string track = "sp_pos_uv_col { 4 4 4 ";
    for (int k = 0; k < 4; ++k) track += grid;
    for (int k = 0; k < 4; ++k) track += uvs;
    for (int k = 0; k < 4; ++k) track += cols;
    track += "}";
    // The totals must follow the loop below: 4 sprites of 16 vertices each make 64.
    std::string text = "base_res 1024 768 animations 1 { anim run { mode looped cycle_time 1.5 } }\n"
                       "total_elements 4 sprites 4 { total_vertices 64\n";
    for (int s = 0; s < 4; ++s)
        text += " sprite s" + std::to_string(s) + " { defaults { rows 4 cols 4 texture glow vertices { " + grid +
                uvs + cols + "} } anim run " + track + " }\n";
    return text + "}\n";
}

// The stream is a temporary, closed at the end of its statement, so the file is complete before
// the caller goes on.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Brings the engine up in the constructor and down in the destructor. A failed step returns early
// with `ok` still false; the object then counts as constructed, so the destructor runs all the
// same.
struct Ui {
    fs::path root;
    UiManager* manager = nullptr;
    bool ok = false;

    Ui() {
        // Google Benchmark may call the benchmark function several times in one process, so a
        // later Ui can find the variables already registered.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        CreateMessageBus();
        Lexan::InitPools();
        root = fs::temp_directory_path() / ("vk2_ui_effects_gbench_" + std::to_string(::getpid()));
        fs::create_directories(root / "ui");
        // A 16 x 16 texture of 4 bytes a pixel: 1024 bytes of 0xFF after the header, opaque white.
        std::vector<uint8_t> dds = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, 16, 16, 1, 1, false);
        dds.resize(dds.size() + 16 * 16 * 4, 0xFF);
        std::ofstream(root / "glow.dds", std::ios::binary)
            .write(reinterpret_cast<const char*>(dds.data()), std::streamsize(dds.size()));
        Write(root / "ui" / "textures.txt", "Texture { name \"glow\" fileName \"glow.dds\" }\n");
        Write(root / "ui" / "fx.eff", EffectText());
        // Four backslashes here leave two in the file, an escaped one inside its quoted string;
        // the path passed to LoadResourceListFile below holds just one.
        Write(root / "ui" / "effects.txt", "Effect { name \"run\" fileName \"ui\\\\fx.eff\" }\n");
        Write(root / "ui" / "list.txt",
              "Item { fileName \"ui\\\\textures.txt\" resourceType TEXTURE loadingGroups \"G\" }\n"
              "Item { fileName \"ui\\\\effects.txt\" resourceType EFFECT loadingGroups \"G\" }\n");
        Write(root / "UI" / "SysUiResources.txt", "");
        Write(root / "UI" / "UiResources.txt", "");
        // The scratch folder is the one source listed, so the bundled data plays no part in the
        // result.
        Write(root / "datasources.txt", root.string() + "\n");
        if (!FileServer::Init((root / "datasources.txt").c_str())) return;
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        if (!rend::InitDeviceGlobals() || !rend::CreateDevice(1024, 768, false)) return;
        // The same size as the device above and as the effect's base_res.
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        ResetClassRegistry();
        for (ClassInfo* c : {&UiObj::s_classInfo, &Wnd::s_classInfo, &WStr::s_classInfo, &WndFrame::s_classInfo,
                             &UiManager::s_classInfo})
            RegisterClassInfo(*c);
        if (!g_scriptServer.Init()) return;
        g_scriptServer.ExecString("locale = { languages = { ENGLISH = { codePage = 1252 } } }", "bench");
        Vk2Locale::SetLanguage("ENGLISH");
        RegisterUiWidgets();
        if (!GetQuad2DBuffer().vertices && !DebugText::CreateBuffers()) return;
        manager = UiManager::Create();
        g_uiManager = manager;
        manager->Init(-1, -1, nullptr, new UiResourceStore());
        UiResourceManager* store = manager->Resources();
        ok = store && store->LoadResourceListFile("ui\\list.txt") && store->LoadGroup("G");
    }
    // `manager` is still null if the constructor gave up early, and deleting null does nothing.
    // The error_code form of remove_all reports a file error without throwing, which would end the
    // process from a destructor.
    ~Ui() {
        delete manager;
        g_uiManager = nullptr;
        DebugText::DestroyBuffers();
        Vk2Locale::Shutdown();
        g_scriptServer.Shutdown();
        rend::DestroyDevice();
        FileServer::Shutdown();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_UpdateAndRender(benchmark::State& state) {
    Ui ui;
    if (!ui.ok) {
        state.SkipWithError("the UI did not start");
        return;
    }
    // Declared after `ui`, so it is destroyed first, while the manager and the device still exist.
    UiEffectsPool pool;
    pool.Reserve(100);
    for (int i = 0; i < 100; ++i) {
        UiEffect* e = pool.AddEffect("run", 0);
        if (!e) {
            state.SkipWithError("no effect 'run'");
            return;
        }
        // Ten columns by ten rows: effect 37 goes to (700, 210), the last one to (900, 630),
        // inside the 1024 x 768 screen.
        e->SetPos(float(i % 10) * 100.0f, float(i / 10) * 70.0f);
        // This "run" is the animation named in fx.eff; the one given to AddEffect is the effect's
        // name in effects.txt. The second argument cycles through seven values from 1.0 to 1.6, so
        // effect 37 gets 1.2.
        e->StartAnimation("run", 1.0f + float(i % 7) * 0.1f);
    }
    Quad2DBuffer& batch = GetQuad2DBuffer();
    uint64_t allocs = 0, quads = 0;
    for (auto _ : state) {
        // Read inside the loop, so the set-up's own allocations are left out of the difference.
        const uint64_t before = g_allocs.load(std::memory_order_relaxed);
        // Reset every frame, so that the count read after Render is this frame's alone; four
        // vertices make a quad.
        batch.count = 0;
        batch.submitted = 0;
        pool.Update(1.0f / 60.0f);
        pool.Render();
        quads += batch.count / 4;
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
    }
    // A total over all iterations, not a mean, so a single allocation in a long run still shows.
    state.counters["allocs"] = double(allocs);
    state.counters["quads/frame"] = double(quads) / double(state.iterations());
    // Turns an allocation into a benchmark error, not just a number to be noticed.
    if (allocs) state.SkipWithError("the frame allocated");
}
BENCHMARK(BM_UpdateAndRender)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
