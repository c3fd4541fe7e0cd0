/*
 * Runs the game frame by frame until the quit flag is set. Each turn answers a pending quit
 * signal, advances the clock, sends window events on the bus, delivers posted messages and, unless
 * paused, broadcasts the tick. The flag lives in the quit listener, so a quit message and an
 * operating-system signal end the loop through the same test. The bus must exist first; without it
 * the loop returns 0 at once.
 */
#include "core/kernel/main_loop.h"

#include <csignal>

#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "platform/os/quit_signal.h"

namespace vk2 {

namespace {

QuitListener g_quitListener;
EventSource* g_eventSource = nullptr;
bool g_mainLoopPaused = false;
bool g_mainLoopEnded = false;

// SIGTERM or SIGINT: quit as the "quit" command does, once.
void AnswerQuitSignal(MessageBus* bus)
{
    const int signal = plat::QuitSignalReceived();
    if (signal == 0 || g_quitListener.quitRequested)
        return;
    VK2_WARNING("Quitting: signal %d (%s) received", signal, signal == SIGINT ? "SIGINT" : "SIGTERM");
    bus->Send(BusMessage{kMsgQuit, 0, 0});
    // Set directly as well, so the loop ends even if the quit listener is no longer subscribed.
    g_quitListener.quitRequested = true;
}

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
    // A quit among the events does not cut the walk short; the rest are still delivered.
    for (int i = 0; events && i < count; ++i)
        bus->Send(events[i]);
    return !g_quitListener.quitRequested;
}

void PauseMainLoop()
{
    // The lock is held through the broadcast and is not recursive, so a listener must not pause or
    // resume the loop while handling this message. Listeners still see the old flag, which changes
    // last.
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

bool IsQuitSignalPending()
{
    return plat::QuitSignalReceived() != 0 && !g_mainLoopEnded;
}

int RunMainLoop()
{
    MessageBus* bus = GetMessageBus();
    g_mainLoopEnded = false;
    if (bus && plat::QuitSignalReceived() != 0 && !g_quitListener.quitRequested) {
        // Signalled during the start: the game never begins.
        VK2_WARNING("Quitting: signal %d received before the game began", plat::QuitSignalReceived());
        g_quitListener.quitRequested = true;
    }
    if (!bus || g_quitListener.quitRequested) {
        g_mainLoopEnded = true;
        return 0;
    }
    bus->Broadcast(BusMessage{kMsgStart, 0, 0});
    while (!g_quitListener.quitRequested) {
        AnswerQuitSignal(bus);
        if (g_quitListener.quitRequested)
            break;
        UpdateTime();
        BeginFrame();
        PumpWindowEvents();
        bus->DispatchQueued();
        // Only the tick stops while paused; events and posted messages still flow, so a listener
        // can resume the loop.
        if (!g_mainLoopPaused)
            bus->BroadcastTick();
    }
    // Set before the exit broadcast, so IsQuitSignalPending is already false for work that exit
    // handlers start.
    g_mainLoopEnded = true;
    bus->Broadcast(BusMessage{kMsgExit, 0, 0});
    return 0;
}

}  // namespace vk2
