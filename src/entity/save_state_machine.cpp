/*
 * Runs multi-frame save steps on one shared state thread, with the stage functions supplied at run
 * time. A table of eight slots pairs state ids with functions, and GetStateHandler turns an id
 * into the member function bound to its slot. Init creates the thread with the singleton as owner;
 * Update then drives it each frame and shows the pending content warning.
 */
#include "entity/save_state_machine.h"

#include <memory>

#include "entity/warning_message.h"

namespace vk2::ai {

namespace {

struct StateSlot {
    int stateId = -1;
    SaveStateMachine::StageFunction function;
};

StateSlot g_slots[SaveStateMachine::kMaxStates];

std::unique_ptr<SaveStateMachine::Thread>& ThreadSlot()
{
    static std::unique_ptr<SaveStateMachine::Thread> thread;
    return thread;
}

}  // namespace

bool SaveStateMachine::contentLoadFailed = false;

SaveStateMachine& SaveStateMachine::Instance()
{
    static SaveStateMachine machine;
    return machine;
}

SaveStateMachine::Thread& SaveStateMachine::GetThread()
{
    std::unique_ptr<Thread>& thread = ThreadSlot();
    if (!thread) thread = std::make_unique<Thread>(nullptr, std::string());
    return *thread;
}

void SaveStateMachine::Init()
{
    ThreadSlot() = std::make_unique<Thread>(&Instance(), "SaveStateMachine");
}

void SaveStateMachine::Update()
{
    Thread& thread = GetThread();
    thread.RunStates();
    if (!contentLoadFailed || ShownErrorMessage() != -1) return;
    const auto* head = thread.QueueHead();
    // While a state with a nonzero id is at the head, the warning waits; the flag stays set, so a
    // later Update tries again.
    if (head && head->stateId != 0) return;
    contentLoadFailed = false;
    ShowErrorMessage("WARNING_DLC_LOAD_FAILED", false);
}

void SaveStateMachine::Shutdown()
{
    if (ThreadSlot()) ThreadSlot()->Release();
}

template <int K>
int SaveStateMachine::RunSlot(int& stage)
{
    // A handler fetched earlier can outlive its function once the table is cleared; the state then
    // fails.
    return g_slots[K].function ? g_slots[K].function(stage) : StageResult::kFailed;
}

SaveStateMachine::Handler SaveStateMachine::GetStateHandler(int stateId)
{
    // Entry k must be RunSlot<k>: an id held in slot 2 has to run g_slots[2].
    static const Handler kRunners[kMaxStates] = {
        &SaveStateMachine::RunSlot<0>, &SaveStateMachine::RunSlot<1>, &SaveStateMachine::RunSlot<2>,
        &SaveStateMachine::RunSlot<3>, &SaveStateMachine::RunSlot<4>, &SaveStateMachine::RunSlot<5>,
        &SaveStateMachine::RunSlot<6>, &SaveStateMachine::RunSlot<7>,
    };
    for (int k = 0; k < kMaxStates; ++k)
        if (g_slots[k].stateId == stateId && g_slots[k].function) return kRunners[k];
    return nullptr;
}

bool SaveStateMachine::SetStateFunction(int stateId, StageFunction function)
{
    // Known ids are matched first, so replacing a function works even with a full table.
    for (StateSlot& slot : g_slots)
        if (slot.stateId == stateId) {
            slot.function = std::move(function);
            return true;
        }
    for (StateSlot& slot : g_slots)
        if (slot.stateId == -1) {
            slot.stateId = stateId;
            slot.function = std::move(function);
            return true;
        }
    return false;
}

void SaveStateMachine::ClearStateFunctions()
{
    for (StateSlot& slot : g_slots) slot = StateSlot{};
}

int SaveStateMachine::QueueState(int stateId) { return GetThread().QueueStateById(stateId); }

}  // namespace vk2::ai
