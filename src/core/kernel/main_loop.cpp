#include "core/kernel/main_loop.h"

#include "core/kernel/kernel_clock.h"

namespace vk2 {

namespace {

QuitListener g_quitListener;
EventSource* g_eventSource = nullptr;
bool g_mainLoopPaused = false;

}  // namespace

void QuitListener::OnMessage(const BusMessage& message)
{
    if (message.id == kMsgQuit)
        quitRequested = true;
}

QuitListener& KernelQuitListener()
{
    return g_quitListener;
}

bool IsQuitRequested()
{
    return g_quitListener.quitRequested;
}

void SetEventSource(EventSource* source)
{
    g_eventSource = source;
}

EventSource* GetEventSource()
{
    return g_eventSource;
}

bool IsMainLoopPaused()
{
    return g_mainLoopPaused;
}

void SetMainLoopPaused(bool paused)
{
    g_mainLoopPaused = paused;
}

bool PumpWindowEvents()
{
    EventSource* source = g_eventSource;
    MessageBus* bus = GetMessageBus();
    if (!source || !bus)
        return false;
    const BusMessage* events = nullptr;
    int count = source->PumpEvents(&events);
    for (int i = 0; events && i < count; ++i)
        bus->Send(events[i]);
    return !g_quitListener.quitRequested;
}

void PauseMainLoop()
{
    std::lock_guard<std::mutex> guard(BusLock());
    if (MessageBus* bus = GetMessageBus())
        bus->Broadcast(BusMessage{kMsgPause, 0, 0});
    g_mainLoopPaused = true;
}

void ResumeMainLoop()
{
    std::lock_guard<std::mutex> guard(BusLock());
    if (MessageBus* bus = GetMessageBus())
        bus->Broadcast(BusMessage{kMsgResume, 0, 0});
    g_mainLoopPaused = false;
}

int RunMainLoop()
{
    MessageBus* bus = GetMessageBus();
    if (!bus || g_quitListener.quitRequested)
        return 0;
    bus->Broadcast(BusMessage{kMsgStart, 0, 0});
    while (!g_quitListener.quitRequested) {
        UpdateTime();
        BeginFrame();
        PumpWindowEvents();
        bus->DispatchQueued();
        if (!g_mainLoopPaused)
            bus->BroadcastTick();
    }
    bus->Broadcast(BusMessage{kMsgExit, 0, 0});
    return 0;
}

}  // namespace vk2
