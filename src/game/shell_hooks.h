#pragma once
// Where the start-up, the frame and the loading screens meet subsystems
// that join the program later: each owner fills its entries when it lands;
// while an entry is empty its step is skipped. The entries that can fail
// the start report false, which stops it with the step's fatal text.
#include <cstdint>

namespace vk2 {

struct ShellHookTable {
    // Locale and fonts: "Cant initialize fonts" on false.
    bool (*initFonts)() = nullptr;
    void (*shutdownFonts)() = nullptr;
};

ShellHookTable& ShellHooks();

// Observers for tests and tools: each start-up step's name as it runs, and
// every presented frame (the kind: "black", "loading", "frame").
struct ShellObservers {
    void (*startupStep)(const char* name) = nullptr;
    void (*framePresented)(const char* kind) = nullptr;
};
ShellObservers& GetShellObservers();
void NoteStartupStep(const char* name);
void NoteFramePresented(const char* kind);

}  // namespace vk2
