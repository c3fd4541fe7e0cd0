#pragma once
// What the start-up and the frame report to tests and tools.
#include <cstdint>

namespace vk2 {

// Observers for tests and tools: each start-up step's name as it runs, and
// every presented frame (the kind: "black", "loading", "frame", "logo",
// "video"). A "frame" is reported from the render job, while the main
// thread updates the next frame: an observer reads what was drawn and never
// changes game state.
// The wall time of a frame's own steps on the thread that runs each, in
// seconds: on the main thread the update, the wait for the previous frame's
// render job and the recording of the render commands, then on the render
// job the render queue, the command lists and the scene end with the present.
struct FrameStepTimes {
    double update = 0, wait = 0, record = 0, queue = 0, commands = 0, present = 0;
};

struct ShellObservers {
    void (*startupStep)(const char* name) = nullptr;
    void (*framePresented)(const char* kind) = nullptr;
    // After each game frame's present, before framePresented, on the render job.
    void (*frameSteps)(const FrameStepTimes& times) = nullptr;
};
ShellObservers& GetShellObservers();
void NoteStartupStep(const char* name);
void NoteFramePresented(const char* kind);
void NoteFrameSteps(const FrameStepTimes& times);
// Seconds of the steady clock, for the step times.
double StepClock();

}  // namespace vk2
