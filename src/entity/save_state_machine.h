#pragma once
// The save state machine: a state thread whose owner is no entity, for
// save, load and storage steps that run over several frames, and the
// deferred warning that a content package failed to load. Nothing here
// queues states yet; with an empty queue the frame step only shows the
// warning. Main thread only.
#include <functional>

#include "entity/state_thread.h"

namespace vk2::ai {

class SaveStateMachine {
public:
    using Thread = StateThread<SaveStateMachine>;
    using Handler = Thread::Handler;

    static void Init();
    // The frame step: runs the queue, then shows the content warning when
    // one is due and no box is open.
    static void Update();
    static void Shutdown();

    static Thread& GetThread();
    // A content package failed to load and the player has not been told.
    static bool contentLoadFailed;

    // States are found by their id through the owner. The platform's save
    // and storage code (and tests) give the stage function of a state id;
    // up to kMaxStates ids. False when the table is full.
    using StageFunction = std::function<int(int& stage)>;
    static constexpr int kMaxStates = 8;
    static bool SetStateFunction(int stateId, StageFunction function);
    static void ClearStateFunctions();
    // Queues a state that has a stage function (StageResult codes).
    static int QueueState(int stateId);

    Handler GetStateHandler(int stateId);
    static SaveStateMachine& Instance();

private:
    template <int K>
    int RunSlot(int& stage);
};

}  // namespace vk2::ai
