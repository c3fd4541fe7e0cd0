// Fuzz target: bytes as a saved-game file read by GameApp::LoadGameFromFile
// while a small fixture level is loaded. The first input byte is a control
// byte: with bit 0 set the checksum of the file is recomputed, so that the
// header, the body, the camera state and the trailing values are reached;
// without it the file is taken as it is. Nothing may read past the image,
// hang or crash; a refused file must leave a level to load again.
//
// With VK2_FUZZ_SEED_DIR set, the target first saves the fixture level
// there ("same_level", control byte 1), as a seed for the corpus.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "core/text/murmur_hash.h"
#include "core/text/path.h"
#include "entity/entity_classes.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "fuzz_paths.h"
#include "game/game_app.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

namespace {

namespace fs = std::filesystem;
using namespace vk2;

constexpr const char* kLevel = "levels/work/chess1";

struct Fixture {
    fs::path root;
    std::string file;
    GameApp* game = nullptr;
};

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

Fixture& Setup() {
    static Fixture f;
    if (f.game) return f;
    f.root = fs::temp_directory_path() / ("vk2_fuzz_saved_game_" + std::to_string(::getpid()));
    const fs::path data = f.root / "data";
    WriteText(data / "scripts/vk2sys.lua", "sys = 1");
    WriteText(data / "scripts/vk2debug.lua", "dbg = 1");
    WriteText(data / "scripts/vk2network.lua", "net = 1");
    WriteText(data / "scripts/AI/main.lua", "ai = {}");
    WriteText(data / "GameData/materials/main.lua", "Materials = { Default = { phys = {} } }");
    WriteText(data / "GameData/def/main.lua",
              "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' }, A = { class = 'BaseEntity' } }");
    WriteText(data / "levels/work/chess1.map", "// one empty scene\n");
    WriteText(data / "levels/work/chess1/Scene.xml",
              "<Scene><EntityContainer><Entity Name=\"a\" Def=\"A\" Pos=\"1 2 3\"/></EntityContainer></Scene>");
    WriteText(data / "levels/work/chess2.map", "// another\n");
    WriteText(data / "levels/work/chess2/Scene.xml", "<Scene><EntityContainer/></Scene>");
    WriteText(f.root / "sources.txt", data.string() + "\n");
    f.file = (f.root / "fuzz.sav").string();
    // The fixture's folder goes with the process.
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("vk2_fuzz_saved_game_" + std::to_string(::getpid())), ec);
    });

    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    if (!GetMessageBus()) CreateMessageBus();
    if (!FileServer::Init((f.root / "sources.txt").c_str()) || !g_scriptServer.Init()) std::abort();
    ResetClassRegistry();
    ai::RegisterEntityClasses();
    PhysicsWorld::Init();
    PhysicsWorld::SetHooks(PhysicsWorldHooks{});
    ai::GameLogic* logic = ai::CreateGameLogic();
    if (!logic || !logic->Init()) std::abort();
    f.game = new GameApp(nullptr, nullptr);
    SetGameApp(f.game);
    if (!f.game->LoadLevel(kLevel, false, false)) std::abort();

    if (const char* seeds = std::getenv("VK2_FUZZ_SEED_DIR")) {
        const std::string saved = (f.root / "seed.sav").string();
        if (f.game->SaveGameToFile(saved.c_str())) {
            std::ifstream in(saved, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            std::ofstream out(fs::path(seeds) / "same_level", std::ios::binary);
            out.put('\x01');
            out << bytes;
        }
    }
    return f;
}

}  // namespace

// Paths given relative to the caller's folder are made absolute before the
// engine moves to the executable's folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vk2::fuzz::MakePathArgumentsAbsolute(argc, argv);
    if (const char* seeds = std::getenv("VK2_FUZZ_SEED_DIR")) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(seeds, ec);
        if (!ec) ::setenv("VK2_FUZZ_SEED_DIR", absolute.c_str(), 1);
    }
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = Setup();
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) && bytes.size() >= ai::SaveGame::kHeaderSize) {
        const uint32_t sum = MurmurHash2(ai::SaveGame::kBuildNumber, bytes.data() + ai::SaveGame::kHeaderSize,
                                         bytes.size() - ai::SaveGame::kHeaderSize);
        std::memcpy(bytes.data() + 20, &sum, 4);
    }
    {
        std::ofstream out(f.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    f.game->LoadGameFromFile(f.file.c_str());
    if (MessageBus* bus = GetMessageBus()) bus->Clear();
    // Back to the fixture level when the input took it away.
    PathString current = cvars::cl_levelName.GetString(), wanted = kLevel;
    PathNormalize(current);
    PathNormalize(wanted);
    if (f.game->noLevel || !(current == wanted)) f.game->LoadLevel(kLevel, false, false);
    return 0;
}
