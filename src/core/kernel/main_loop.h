#pragma once
// The message-driven main loop, its quit and pause states, and the window
// event source the main window registers.
#include "core/kernel/message_bus.h"

namespace vk2 {

// The kernel's listener for message 101.
class QuitListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override;
    bool quitRequested = false;
};

QuitListener& KernelQuitListener();
bool IsQuitRequested();

// Hands the kernel the input and window events the main window collected.
class EventSource {
public:
    virtual ~EventSource() = default;
    // Points `events` at the events collected since the previous call (at
    // most 256) and returns their number; the source then empties its list.
    virtual int PumpEvents(const BusMessage** events) = 0;
};

void SetEventSource(EventSource* source);
EventSource* GetEventSource();

// Runs frames until quit is requested; returns 0. A quit requested before
// the loop starts returns at once without the start and exit broadcasts.
// SIGTERM and SIGINT request the quit as message 101 does: the frame running
// when the signal comes ends, and the loop ends with the exit broadcast.
int RunMainLoop();
// A quit signal has come and the main loop has not ended yet: long work
// (a running script) stops early so that the loop can answer it.
bool IsQuitSignalPending();
// Stop and restart the tick broadcast (minimised or inactive window).
void PauseMainLoop();
void ResumeMainLoop();
bool IsMainLoopPaused();
void SetMainLoopPaused(bool paused);
// Sends the event source's events on the bus; false once quit was requested
// or without an event source.
bool PumpWindowEvents();

}  // namespace vk2
