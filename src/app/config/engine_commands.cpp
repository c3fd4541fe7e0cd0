/*
 * Binds console command names to small handlers that save the configuration, put messages on the
 * bus or call the installed reloader. The handlers that need a bus or a reloader skip that step
 * when it is absent.
 */
#include "app/config/engine_commands.h"

#include "app/config/game_config.h"
#include "core/console/console_commands.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"

namespace vk2 {
namespace {

// Null until one is installed; r_reloadLandSurfaces then does no more than send the sync message.
LandSurfaceReloader g_landSurfaceReloader = nullptr;

void ForceSave(const CommandArgs& args, bool nonDefaultsOnly)
{
    // args[0] is the command itself, so a count of 2 means a file name was given.
    const char* name = args.Count() >= 2 ? args[1] : kUserConfigDevFile;
    PathString path;
    UserConfigPath(name, path);
    if (SaveConfig(path.CStr(), nonDefaultsOnly))
        ConsolePrintf("User config is saved to '%s'", path.CStr());
    else
        VK2_ERROR("Failed to save config to file '%s'", path.CStr());
}

void ForceSaveCommand(const CommandArgs& args)
{
    ForceSave(args, false);
}

void ForceSaveNonDefaultsCommand(const CommandArgs& args)
{
    ForceSave(args, true);
}

void TestCrashCommand(const CommandArgs&) {}

void ReloadLandSurfacesCommand(const CommandArgs&)
{
    // The sync message must go out before the reloader, which may use the render device outside
    // the frame.
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{kMsgDeviceSync, 0, 0});
    if (g_landSurfaceReloader)
        g_landSurfaceReloader();
}

void QuitCommand(const CommandArgs&)
{
    if (MessageBus* bus = GetMessageBus())
        bus->Post(BusMessage{kMsgQuit, 0, 0});
}

}  // namespace

void SetLandSurfaceReloader(LandSurfaceReloader reloader)
{
    g_landSurfaceReloader = reloader;
}

void RegisterEngineCommands()
{
    RegisterCommand("cfg_forceSave", ForceSaveCommand);
    RegisterCommand("cfg_forceSaveNonDefaults", ForceSaveNonDefaultsCommand);
    RegisterCommand("testCrash", TestCrashCommand);
    RegisterCommand("r_reloadLandSurfaces", ReloadLandSurfacesCommand);
    RegisterCommand("quit", QuitCommand);
}

}  // namespace vk2
