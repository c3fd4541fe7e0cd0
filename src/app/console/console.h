#pragma once
// The developer console: a window sliding down from the top of the screen
// that keeps the recent output of the logger and of console commands in a
// ring of coloured character cells, shows the last lines for a moment while
// closed, and owns the edit line, the command history and completion.
// One object, reached through GetConsole(). Main thread; log lines from other
// threads are queued by the sink and printed by the main thread each frame.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/console/completion_list.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"

namespace vk2::rend {
struct Geometry;
struct MaterialInstance;
}  // namespace vk2::rend

namespace vk2 {

enum : int32_t {
    // A typed character for the open console, a = its Unicode code point
    // (the main window's text input).
    kMsgConsoleChar = 60001,
};

class Console : public LogSink {
public:
    static constexpr int kRingCells = 32768;
    static constexpr int kMaxLineWidth = 256;
    static constexpr int kHistoryLines = 32;
    static constexpr int kLineBytes = 256;  // 255 characters and a terminator
    static constexpr int kMaxEdit = 255;
    static constexpr int kMaxNames = 1024;
    static constexpr int kNameBytes = 50;
    static constexpr int kStateNone = 0, kStateClosed = 3, kStateOpen = 4;
    static constexpr size_t kMaxQueuedLines = 256;

    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Init(int screenWidth, int screenHeight);
    void OnInputEvent(const BusMessage& event);
    void Clear();
    void Resize(int screenWidth, int screenHeight);
    void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void RenderWhenIdle();
    void Draw();
    void DrawNotify();
    bool DumpToFile(const char* path);
    void ScrollUp(int lines);
    void ScrollDown(int lines);
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsOpen() const { return state_ != kStateNone && state_ != kStateClosed; }
    bool Show(bool open);
    bool Toggle();
    void SetScreenSize(float fraction);
    bool TypeString(const char* text);
    void HandleCvarLine(const char* line);
    void SetEditLine(const char* text);

    // Log sink: prints the line with a colour prefix by level.
    void Write(uint32_t level, const char* file, int line, const char* message) override;
    // Prints the lines other threads logged since the last call.
    void PrintQueuedLines();

    // State for the window's drawing and for tests.
    int State() const { return state_; }
    int LineWidth() const { return lineWidth_; }
    int RingLines() const { return ringLines_; }
    int CurrentLine() const { return currentLine_; }
    int DisplayLine() const { return displayLine_; }
    int Column() const { return column_; }
    float ScreenSize() const { return screenSize_; }
    float OpenFraction() const { return openFraction_; }
    int ConsoleHeight() const { return consoleHeight_; }
    float CharWidth() const { return charWidth_; }
    float LineHeight() const { return lineHeight_; }
    // The cells of a line number (kMaxLineWidth long view into the ring).
    const uint16_t* LineCells(int line) const;
    // The text of a line without colours and trailing blanks.
    std::string LineText(int line) const;
    float NotifyTime(int line) const { return notifyTimes_[line & 7]; }
    void SetNotifyTime(int line, float time) { notifyTimes_[line & 7] = time; }
    void SetMetrics(float charWidth, float lineHeight);
    // Moves the open fraction toward its target by 3 x delta.
    void Slide(float delta);
    // The opacity of a notify line of that age, -1 when it is not drawn.
    static int NotifyOpacity(float age, float notifyTime);

    const char* EditLine() const { return history_[currentSlot_]; }
    int Cursor() const { return cursor_; }
    int EditLength() const { return length_; }
    int SplitPosition() const;
    const char* HistorySlot(int i) const { return history_[i & 31]; }
    int CurrentSlot() const { return currentSlot_; }
    const ConsoleCompletionList& Candidates() const { return candidates_; }
    void SetHistoryPath(const char* path);
    const char* HistoryPath() const { return historyPath_.c_str(); }
    void LoadHistory();
    void SaveHistory();
    void ClearHistory();

    // The key handler (virtual key, with the modifier state).
    void OnKey(int key, bool ctrl, bool shift);
    void InsertChar(char c);

private:
    void PrintText(const char* text);
    void FeedLine();
    void ResetCompletion() { cmdPrefix_ = cmdCycle_ = argPrefix_ = argCycle_ = 0; }
    void CutAtSplit();
    void Backspace(bool ctrl);
    void Delete();
    int WordStart() const;
    void WordRight();
    void Paste();
    void Copy();
    void HistoryUp();
    void HistoryDown();
    void Execute();
    void HelpOnWord();
    void CompleteCommand();
    void CompleteArguments(const char* name);
    void CompleteScript();
    void DrawEditLine(float y0);
    void DrawBackground(int h);

    bool enabled_ = true;
    int state_ = kStateNone;
    uint16_t ring_[kRingCells];
    int lineWidth_ = -1;
    int ringLines_ = 0;
    int consoleHeight_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    int currentLine_ = 0, displayLine_ = 0, column_ = 0;
    float notifyTimes_[8] = {};
    float charWidth_ = 1, lineHeight_ = 1;
    float screenSize_ = 0.5f, openFraction_ = 0;

    char history_[kHistoryLines][kLineBytes] = {};
    int currentSlot_ = 0, browse_ = 0;
    int cursor_ = 0, length_ = 0;
    uint32_t cmdPrefix_ = 0, cmdCycle_ = 0, argPrefix_ = 0, argCycle_ = 0;
    ConsoleCompletionList candidates_;

    rend::Geometry* background_ = nullptr;
    rend::MaterialInstance* material_ = nullptr;
    std::string historyPath_;

    std::thread::id mainThread_;
    std::mutex queueLock_;
    std::vector<std::string> queued_;
    uint32_t dropped_ = 0;
};

Console* GetConsole();
// Creates the console (construct, Init with r_width and r_height, closed,
// disabled unless dev).
Console* CreateConsole(bool devMode);
void DestroyConsole();

// What the input glue hands over (false / nothing without a console): the
// console key's toggle, the open console's key, text and wheel messages.
bool ToggleConsoleWindow();
bool IsConsoleWindowOpen();
void ConsoleWindowInput(const BusMessage& message);

}  // namespace vk2
