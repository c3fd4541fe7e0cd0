#pragma once
// The graphers: twelve named value graphs that the developer activates
// with a bar index (grapher_activateGraph, grapher_deactivateGraph; the
// choice is kept in `grapher_settings`), sampled each frame, drawn as
// polylines while `grapher_enable` is set, and dumped to a text file of one
// line per frame (grapher_dumpGraphs). One object from engine start-up to
// shutdown. Main thread.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"

namespace vk2 {

class Grapher {
public:
    static constexpr int kGraphCount = 12;
    static constexpr int kHistory = 256;
    static constexpr int kMaxDumpFrames = 100000;

    enum Graph : int {
        kFrameTime = 0,
        kFps,
        kDips,
        kPolys,
        kWorldSpeed,
        kUser0,
        kUser1,
        kUser2,
        kProf01,
        kProf02,
        kProf03,
        kProf04,
    };

    struct GraphState {
        uint16_t bar = 0;
        bool active = false;
        float history[kHistory] = {};
        float pending = 0;  // the value fed for the next sample
    };

    static Grapher* Get();
    // Makes the one object: the commands, then the settings.
    static Grapher* Create();
    static void Destroy();

    static const char* Name(int graph);
    static uint32_t Colour(int graph);
    static int Find(const char* name);  // exact; -1 when none

    bool Activate(int graph, int bar);
    bool Deactivate(int graph);
    // "%d %d " for each active graph among the first eight.
    void SaveSettings();
    void LoadSettings();

    // Prepares a dump of `frames` frames into the file.
    void StartDump(const char* path, int frames);
    // A value for the graph's next sample (the graphs the frame does not
    // measure stay 0 until fed).
    void Feed(int graph, float value);
    // One frame: the measured values, the history, the dump.
    void Sample(float frameDelta, float fps, float worldSpeed);
    void Draw();

    const GraphState& State(int graph) const { return graphs_[graph]; }
    bool Dumping() const { return dumping_; }
    const char* DumpPath() const { return dumpPath_.CStr(); }
    int DumpFrames() const { return dumpFrames_; }
    int DumpActive() const { return dumpActive_; }
    size_t DumpBufferSize() const { return dumpBuffer_.size(); }

private:
    void WriteDump();

    GraphState graphs_[kGraphCount];
    int head_ = 0;
    bool dumping_ = false;
    FixedString<251> dumpPath_;
    int dumpFrames_ = 0;
    int dumpRecorded_ = 0;
    int dumpActive_ = 0;
    std::vector<float> dumpBuffer_;
};

}  // namespace vk2
