#pragma once
// The application's spine between the kernel and the game: the main
// function the kernel calls, the one-shot switches, the refusal of a second
// copy, the file system and script server, the Application record, the
// engine initialisation in its fixed order with one fatal-error path, the
// main loop, and the shutdown that writes the user configuration back.
#include <cstdio>

#include "core/files/file_access_listener.h"
#include "core/kernel/game_log_sink.h"
#include "core/kernel/message_bus.h"
#include "core/text/fixed_string.h"
#include "game/game_app.h"
#include "game/main_window.h"

namespace vk2 {

class OptionList;

namespace rend {
struct DisplayModeList;
}

// Appends the names of opened files to "initing.flog" ("-filesLog").
class FileAccessLog : public FileAccessListener {
public:
    ~FileAccessLog() override;
    bool Open(const char* path);
    void Close();
    void OnFileOpen(const char* path, const char* flag) override;
    void OnAsyncRead(const char* path, int offset, int size) override;
    bool IsOpen() const { return stream_ != nullptr; }

private:
    std::FILE* stream_ = nullptr;
};

// Message 127 (disc read error): one thread shows the error and ends the
// process with 1; any other thread reporting it waits for that end.
class DiscErrorListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override;
    int reported = 0;
    int listenerIndex = -1;
};
constexpr int32_t kMsgDiscReadError = 127;

struct Application {
    explicit Application(OptionList& options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    OptionList& options;
    int listenerIndex = -1;
    GameApp game;
    MainWindow mainWindow;
    PathString logPath;
    GameLogSink logSink;
    bool devMode = false;
    // Set when the game's own start failed after the engine's (the run
    // then ends with 1).
    bool startFailed = false;
};

// The kernel's application entry: 0 after a run or a one-shot switch, 1
// after a refusal or a failed start.
int RunApplication(OptionList& options);
int AppMain(OptionList& options);
// Logs the text at FATAL and shows it in a message box captioned
// "Fatal Error. Cannot start game.".
void FatalError(const char* text);
// Ends a start that cannot go on after the engine's: the fatal error, then
// the quit, and the run's result becomes 1.
void FailStart(const char* text);
bool InitEngine(Application& app);
void ShutdownEngine(Application& app);

// Picks the full-screen mode of the desktop's aspect ratio and stores it in
// r_width, r_height and r_fullscreen.
void ChooseDisplayMode();
// The choice itself: the last listed mode (sorted by width) of the
// desktop's aspect ratio not wider than the quality level's cap, else
// 1024 x 768.
void ChooseDisplayModeFrom(const rend::DisplayModeList& modes, int desktopWidth, int desktopHeight,
                           unsigned quality, int* width, int* height);

// The running application (null outside its life).
Application* GetApplication();
FileAccessLog* GetFileAccessLog();

// How a disc read error ends the process (tests replace the exit).
void SetDiscErrorExit(void (*exitFn)(int code));

}  // namespace vk2
