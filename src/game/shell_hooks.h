#pragma once
// What the start-up and the frame report to tests and tools.
#include <cstdint>

namespace vk2 {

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
