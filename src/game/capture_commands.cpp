// The screenshot, slideshow and video commands.
#include "game/capture_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/console/console.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/option_list.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "game/game_app.h"
#include "game/game_commands.h"
#include "render/device/render_device.h"
#include "render/video/video_decoder.h"

namespace vk2 {

namespace {

using game_commands::Entry;
constexpr const char* kSource = "GameAppCommands";

// Does nothing without a message bus; the caller then goes on without waiting.
void WaitForRenderJob()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{kMsgRenderSync, 0, 0});
}

// "<prefix><time stamp>".
void DefaultName(const char* prefix, char* out, size_t capacity)
{
    char stamp[32];
    GameCommandTimeStamp(stamp, sizeof stamp);
    // Cuts the name at capacity rather than overrunning. The longest prefix used here,
    // "screenshot-", has 11 characters; with at most 31 from the stamp and the terminator that
    // makes 43 bytes, within the callers' 64.
    std::snprintf(out, capacity, "%s%s", prefix, stamp);
}

// Counts only the waiting captures, so with the running one up to 17 can be accepted at a time.
constexpr size_t kMaxQueuedShots = 16;

// Every capture file goes into the user folder's "Screenshots" (a name with
// folders into folders of it, made when missing). False, with an error
// naming the command, for a name that leaves its folder or does not fit.
bool ShotPath(const char* command, const char* name, PathString& path)
{
    if (!CheckCommandFileName(command, name))
        return false;
    path = GetSystemFolders().userFolder;
    PathAppendCStr(path, "Screenshots");
    PathAppendCStr(path, name);
    // A name the path could not hold whole would be cut.
    const size_t pathLength = std::strlen(path.CStr()), nameLength = std::strlen(name);
    // The length test comes first because the subtraction after it would wrap for a name longer
    // than the path. A cut name shows in the tail: "shots/one" cut to "shots/on" no longer matches
    // the last nine characters. The final test is separate, since the capture state keeps the path
    // in a string with its own capacity.
    if (pathLength < nameLength || std::strcmp(path.CStr() + pathLength - nameLength, name) != 0 ||
        pathLength > decltype(ScreenshotState::name)::kCapacity) {
        Log(LogLevel::ERROR, kSource, __LINE__, "%s: the file name '%s' is too long", command, name);
        return false;
    }
    // The folder is taken from the finished path, so folders inside the name are made too. A
    // failure here is logged but does not refuse the request.
    const PathString folder = PathGetDirectory(path);
    if (!FileServer::CreateDirectoryTree(folder.CStr()))
        Log(LogLevel::ERROR, kSource, __LINE__, "%s: cannot create the folder '%s'", command, folder.CStr());
    return true;
}

// Overwrites the settings of the previous capture. A nonzero state marks a capture as running,
// which is what Submit and StartQueuedScreenshot test. It does not wait for the render job itself;
// Submit does that before calling it.
void StartShot(ScreenshotState& s, const ScreenshotRequest& r)
{
    s.state = r.state;
    s.name = r.name.CStr();
    // A tile count of zero or less becomes 1.
    s.tiles = r.tiles > 0 ? r.tiles : 1;
    s.width = r.width;
    s.height = r.height;
    s.hideOverlays = r.hideOverlays;
}

// Starts the capture, or queues it behind the one that runs.
bool Submit(GameApp& game, const ScreenshotRequest& r, const char* command)
{
    // Must come before the state is read or written, because the render job may still be using it.
    WaitForRenderJob();
    ScreenshotState& s = game.screenshot;
    // An empty queue is required as well as an idle state: between the end of one capture and the
    // next StartQueuedScreenshot the state is 0 while older requests still wait, and a new one
    // must not overtake them.
    if (s.state == 0 && s.queued.empty()) {
        StartShot(s, r);
        return true;
    }
    if (s.queued.size() >= kMaxQueuedShots) {
        Log(LogLevel::ERROR, kSource, __LINE__, "%s: %d captures are waiting already", command,
            int(kMaxQueuedShots));
        return false;
    }
    s.queued.push_back(r);
    return true;
}

void CmdScreenshot(const CommandArgs& args)
{
    GameApp* game = GetGameApp();
    if (!game)
        return;
    char name[64];
    DefaultName("screenshot-", name, sizeof name);
    // args[0] is the command itself, so "g_screenshot shots/a 4" gives the name "shots/a" and 4
    // tiles. Text that is no number reads as 0 and becomes 1.
    const int tiles = args.Count() > 2 ? std::atoi(args[2]) : 0;
    RequestScreenshot(*game, true, args.Count() > 1 ? args[1] : name, tiles > 0 ? tiles : 1, args[0]);
}

// Unlike g_screenshot it leaves the overlays in the picture and takes no tile count.
void CmdDebugShot(const CommandArgs& args)
{
    GameApp* game = GetGameApp();
    if (!game)
        return;
    char name[64];
    DefaultName("debugshot-", name, sizeof name);
    RequestScreenshot(*game, false, args.Count() > 1 ? args[1] : name, 1, args[0]);
}

void CmdGameShot(const CommandArgs& args)
{
    GameApp* game = GetGameApp();
    if (!game)
        return;
    char name[64];
    DefaultName("screenshot-", name, sizeof name);
    // The current render size stands in for whichever dimension is not given.
    long width = cvars::r_width.GetInt(), height = cvars::r_height.GetInt();
    // Base 0 also accepts hexadecimal and octal: "0x400" is 1024 and "010" is 8. The mask keeps
    // the value in the positive int32_t range, so "-1" turns into 2147483647 and meets the size
    // check of the request.
    if (args.Count() > 2)
        width = long(std::strtoul(args[2], nullptr, 0) & 0x7FFFFFFFul);
    if (args.Count() > 3)
        height = long(std::strtoul(args[3], nullptr, 0) & 0x7FFFFFFFul);
    RequestFixedSizeScreenshot(*game, args.Count() > 1 ? args[1] : name, int32_t(width), int32_t(height), args[0]);
}

void CmdCubeScreenshot(const CommandArgs& args)
{
    GameApp* game = GetGameApp();
    if (!game)
        return;
    char name[64];
    DefaultName("screenshot-", name, sizeof name);
    // Only a single argument is taken as the name; with more, the time-stamped name is used.
    RequestCubeScreenshot(*game, args.Count() == 2 ? args[1] : name, args[0]);
}

void CmdAllAroundShot(const CommandArgs& args)
{
    GameApp* game = GetGameApp();
    if (!game)
        return;
    char name[64];
    DefaultName("arround-", name, sizeof name);
    RequestModelPreviewShots(*game, args.Count() > 1 ? args[1] : name, args[0]);
}

// Offers one whole command line, with the command as typed in front, so one function serves every
// capture command in the table.
void CompleteScreenshot(const CommandArgs& typed, CompletionList& list)
{
    char stamp[32];
    GameCommandTimeStamp(stamp, sizeof stamp);
    list.AddFormatted("%s screenshot-%s", typed[0], stamp);
}

void CmdDisplayCredits(const CommandArgs&)
{
    if (GameApp* game = GetGameApp())
        StartSlideshow(*game, "gamedata/CreditsSlides.lua", 1, true);
}

void CmdDisplayFinalCredits(const CommandArgs&)
{
    if (GameApp* game = GetGameApp())
        StartSlideshow(*game, "gamedata/FinalCreditsSlides.lua", 2, true);
}

void CmdPlayVideo(const CommandArgs& args)
{
    if (args.Count() < 2) {
        Log(LogLevel::ERROR, kSource, __LINE__, "Specify video file name");
        return;
    }
    if (!CheckCommandFileName(args[0], args[1]))
        return;
    // The render job is waited for before the decoder is told to play.
    WaitForRenderJob();
    if (!rend::GetVideoDecoder()->Play(args[1], -1))
        Log(LogLevel::ERROR, kSource, __LINE__, "Failed to play '%s'", args[1]);
}

// FindCaptureCommand hands out pointers into this table; they stay valid because it has static
// storage. A null third field means the command has no completion.
constexpr Entry kEntries[] = {
    {"g_screenshot", CmdScreenshot, CompleteScreenshot},
    {"g_debugshot", CmdDebugShot, CompleteScreenshot},
    {"g_cubeScreenshot", CmdCubeScreenshot, CompleteScreenshot},
    {"g_gameshot", CmdGameShot, CompleteScreenshot},
    {"g_allaroundshot", CmdAllAroundShot, CompleteScreenshot},
    {"displayCredits", CmdDisplayCredits, nullptr},
    {"displayFinalCredits", CmdDisplayFinalCredits, nullptr},
    {"playVideo", CmdPlayVideo, nullptr},
};

}  // namespace

bool RequestScreenshot(GameApp& game, bool hideOverlays, const char* name, int32_t tiles, const char* command)
{
    ScreenshotRequest r;
    PathString path;
    // Bypasses ShotPath: "lan" or "Lan" is stored as "LAN", with no folder in front and none
    // created.
    if (strcasecmp(name, "LAN") == 0)
        path = "LAN";
    else if (!ShotPath(command, name, path))
        return false;
    r.state = 2;
    r.name = path.CStr();
    r.tiles = tiles;
    r.hideOverlays = hideOverlays;
    return Submit(game, r, command);
}

bool RequestFixedSizeScreenshot(GameApp& game, const char* name, int32_t width, int32_t height, const char* command)
{
    PathString path;
    if (!ShotPath(command, name, path))
        return false;
    const plat::GpuCaps& caps = rend::DeviceCaps();
    // A reported limit of 0 means no limit is applied. With a limit of 8192, a width of 8192
    // passes and 8193 is refused.
    const bool tooWide = caps.maxTextureWidth && uint32_t(width) > caps.maxTextureWidth;
    const bool tooHigh = caps.maxTextureHeight && uint32_t(height) > caps.maxTextureHeight;
    if (width <= 0 || height <= 0 || tooWide || tooHigh) {
        Log(LogLevel::ERROR, kSource, __LINE__, "%s: a screenshot of %d x %d cannot be taken", command, int(width),
            int(height));
        return false;
    }
    ScreenshotRequest r;
    r.state = 7;
    r.name = path.CStr();
    r.width = width;
    r.height = height;
    return Submit(game, r, command);
}

bool RequestCubeScreenshot(GameApp& game, const char* name, const char* command)
{
    PathString path;
    if (!ShotPath(command, name, path))
        return false;
    ScreenshotRequest r;
    r.state = 5;
    r.name = path.CStr();
    return Submit(game, r, command);
}

bool RequestModelPreviewShots(GameApp& game, const char* name, const char* command)
{
    PathString path;
    // The level test comes first, so with a level loaded the request ends without a message and
    // without creating a folder.
    if (!game.noLevel || !ShotPath(command, name, path))
        return false;
    ScreenshotRequest r;
    r.state = 16;
    r.name = path.CStr();
    return Submit(game, r, command);
}

void StartQueuedScreenshot(GameApp& game)
{
    ScreenshotState& s = game.screenshot;
    if (s.state != 0 || s.queued.empty())
        return;
    // Starts one capture per call, oldest first. The front entry must be copied into the state
    // before it is erased, since erasing ends its life.
    StartShot(s, s.queued.front());
    s.queued.erase(s.queued.begin());
}

bool StartSlideshow(GameApp& game, const char* script, int32_t kind, bool flag)
{
    if (game.slideshow.IsRunning())
        return false;
    WaitForRenderJob();
    // Clears what an earlier show left before the new script is loaded. If the load then fails,
    // the console and the control mode stay as they were.
    game.slideshow.Stop();
    const bool loaded = game.slideshow.LoadConfig(script, kind);
    if (loaded) {
        if (Console* console = GetConsole())
            console->Show(false);
        game.slideshow.Start(flag ? 1 : 0);
        // Comes after the start so that the control mode is worked out with the show already
        // running.
        game.input.UpdateControlMode();
    }
    return loaded;
}

void StartLogoSlides(GameApp& game)
{
    // The options may be absent; Find reports a missing option with a negative result.
    const bool skip = cvars::cl_skipStartupLogos.GetBool() || (game.options && game.options->Find("-skiplogos") >= 0);
    if (!skip && FileServer::FileExists("gamedata/LogoSlides.lua") &&
        StartSlideshow(game, "gamedata/LogoSlides.lua", 0, false))
        return;
    // Reached when the logos are skipped, when their script file does not exist, and when the show
    // is refused or fails to load. In each case the message stands in for the show's end.
    if (MessageBus* bus = GetMessageBus())
        bus->Post(BusMessage{kMsgLogoSlidesDone, 0, 1});
}

namespace game_commands {
const Entry* FindCaptureCommand(const char* name)
{
    // The comparison is case-sensitive, and an unknown name gives null.
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}
}  // namespace game_commands

}  // namespace vk2
