#pragma once
// What the benchmarks that run the whole game share: a scratch folder made
// anew for the game's user folder, cache and runtime folder, and the
// environment of a headless run (SDL's off-screen video, no sound device).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vk2::bench {

// The scratch folder of this process ("<temp>/<tool>_<pid>"), emptied, with
// the game's XDG folders pointed into it.
inline std::filesystem::path MakeGameScratch(const std::string& tool)
{
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / (tool + "_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "run");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    return scratch;
}

}  // namespace vk2::bench
