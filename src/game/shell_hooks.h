#pragma once
// What the start-up and the frame report to tests and tools.
#include <cstdint>

namespace vk2 {

// Observers for tests and tools: each start-up step's name as it runs, and
// every presented frame (the kind: "black", "loading", "frame", "logo",
// "video"). A "frame" is reported from the render job, while the main
// thread updates the next frame: an observer reads what was drawn and never
// changes game state.
struct ShellObservers {
    void (*startupStep)(const char* name) = nullptr;
    void (*framePresented)(const char* kind) = nullptr;
};
ShellObservers& GetShellObservers();
void NoteStartupStep(const char* name);
void NoteFramePresented(const char* kind);

}  // namespace vk2
