// The camera and view commands: the display mode, the current camera's
// place, the fly camera's movement axes, recordings, presets, animated
// cameras, targets, the camera blend and the cursor.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cameras/cameras.h"
#include "app/cameras/view_world.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "core/files/replace_file.h"
#include "core/text/text_parse.h"
#include "entity/base_entity.h"
#include "entity/game_logic.h"
#include "game/app_main.h"
#include "game/game_app.h"
#include "game/game_commands.h"
#include "game/main_window.h"
#include "render/device/render_device.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

using game_commands::Entry;

// Null unless the game exists, has its cameras and those are initialised. The handlers that use it
// test the result and do nothing, without a message, when it is null.
Cameras* AppCameras()
{
    GameApp* game = GetGameApp();
    return game && game->cameras && game->cameras->IsInitialised() ? game->cameras.get() : nullptr;
}

// Null also when the cameras exist but none is active, so a non-null result means that AppCameras
// is non-null too.
rend::Camera* CurrentCamera()
{
    Cameras* cameras = AppCameras();
    return cameras ? cameras->ActiveCamera() : nullptr;
}

void CmdResolution(const CommandArgs& args)
{
    // The count includes the command's own name: "resolution 1280 720 1" counts 4. With 3 the
    // present r_fullscreen value is kept.
    if (args.Count() != 3 && args.Count() != 4) {
        ConsolePrintf("Usage: /resolution <screenWidth> <screenHeight> [<fullscreen>]");
        return;
    }
    Application* app = GetApplication();
    if (!app)
        return;
    const bool fullscreen = args.Count() == 4 ? std::atoi(args[3]) != 0 : cvars::r_fullscreen.GetBool();
    if (!SetResolution(*app, std::atoi(args[1]), std::atoi(args[2]), fullscreen))
        ConsolePrintf("^1Can't switch resolution");
}

void CompleteResolution(const CommandArgs& typed, CompletionList& list)
{
    rend::DisplayModeList modes;
    rend::EnumDisplayModes(&modes, 800);
    // Two lines for each mode, one per full-screen value: 1280 x 720 gives "resolution 1280 720 0"
    // and "resolution 1280 720 1".
    for (int i = 0; i < modes.count; ++i) {
        list.AddFormatted("%s %u %u 0", typed[0], modes.modes[i].width, modes.modes[i].height);
        list.AddFormatted("%s %u %u 1", typed[0], modes.modes[i].width, modes.modes[i].height);
    }
}

void CmdFly(const CommandArgs& args)
{
    const int n = args.Count();
    if (n != 4 && n != 7) {
        ConsolePrintf("Use cam_fly <x> <y> <z> [<dirX> <dirY> <dirZ>]\n");
        return;
    }
    float v[6] = {};
    // All numbers are read before the camera is touched, so a bad one leaves the view as it was.
    // Argument i lands in v[i - 1]: 1 to 3 are the position, 4 to 6 the direction.
    for (int i = 1; i < n; ++i)
        if (!ReadFiniteFloat(args[i], &v[i - 1])) {
            ConsolePrintf("Use cam_fly <x> <y> <z> [<dirX> <dirY> <dirZ>]\n");
            return;
        }
    rend::Camera* camera = CurrentCamera();
    if (!camera)
        return;
    Vec3 direction;
    if (n == 7) {
        direction = Vec3{v[3], v[4], v[5]};
    } else {
        // Keeps the present view direction, which has to be taken before the position is
        // overwritten. The small term under the root prevents a division by zero when target and
        // position coincide: an offset of (0, 0, 10) becomes about (0, 0, 1), a zero offset stays
        // zero.
        const Vec3 d = camera->target - camera->position;
        direction = d * (1.0f / std::sqrt(d.LengthSq() + 1.1920929e-7f));
    }
    camera->position = Vec3{v[0], v[1], v[2]};
    // The target is a point in the world, so it has to move along with the position.
    camera->target = camera->position + direction;
    camera->dirty = 1;
    camera->SetUpVector(Vec3{0, 1, 0});
}

// The fly camera's axes: 0 forward, 1 sideways.
template <int Axis, int Amount>
void CmdMove(const CommandArgs&)
{
    // Adds instead of setting, so keys held together sum up: forward (+1) with backward (-1) gives
    // 0, and releasing backward adds 1, which leaves forward's +1.
    if (GameApp* game = GetGameApp(); game && game->cameras)
        game->cameras->input.movement[Axis] += float(Amount);
}

void CmdStartRecording(const CommandArgs& args)
{
    if (args.Count() > 2) {
        ConsolePrintf("Usage: /cam_startRecording <fileName>\n");
        return;
    }
    Cameras* cameras = AppCameras();
    if (!cameras || !cameras->recorder)
        return;
    // Declared outside the branch because file may point into it until Start is called. The prefix
    // of 9 characters and a stamp of at most 31 fit its 64 bytes.
    char name[64];
    const char* file = args[1];
    if (file) {
        // Only a typed name needs the check; the other one is built here from the time.
        if (!CheckCommandFileName(args[0], file))
            return;
    } else {
        char stamp[32];
        GameCommandTimeStamp(stamp, sizeof stamp);
        std::snprintf(name, sizeof name, "recorder-%s", stamp);
        file = name;
    }
    PathString path = cvars::cl_levelName.GetString();
    PathAppendCStr(path, "cameras");
    PathAppendCStr(path, file);
    cameras->recorder->Start(path.CStr());
}

void CmdStopRecording(const CommandArgs&)
{
    if (Cameras* cameras = AppCameras(); cameras && cameras->recorder)
        cameras->recorder->Stop();
}

// A preset index: decimal, 0x hexadecimal or 0 octal.
template <bool Save>
void CmdPreset(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf(Save ? "Usage: /cam_save <camIdx>\n" : "Usage: /cam_restore <camIdx>\n");
        return;
    }
    Cameras* cameras = AppCameras();
    if (!cameras)
        return;
    const unsigned long index = std::strtoul(args[1], nullptr, 0);
    // Limited before the cast, since a large value could wrap to a small valid index: 4294967297
    // would become 1 in a 32-bit int. A negative number comes out of strtoul as a huge one and
    // ends at 1000 too, while text without a number reads as 0.
    const int i = index > 1000 ? 1000 : int(index);
    if (!(Save ? cameras->SavePreset(i) : cameras->RestorePreset(i)))
        ConsolePrintf("Camera index out of bounds\n");
}

void CmdSet(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /cam_set <camera_name>\n");
        return;
    }
    Cameras* cameras = AppCameras();
    if (!cameras)
        return;
    // A camera entity of this name wins; the animated cameras are tried only when there is none.
    // The message appears when both fail.
    if (!cameras->SetCameraEntityByName(args[1]) && !cameras->SelectAnimatedCamera(args[1]))
        ConsolePrintf("No camera with '%s' name\n", args[1]);
}

// Offers the animated cameras only, also for cam_set, which accepts names of camera entities as
// well.
void CompleteAnimatedCameras(const CommandArgs& typed, CompletionList& list)
{
    if (Cameras* cameras = AppCameras())
        for (const auto& camera : cameras->animated)
            list.AddFormatted("%s %s", typed[0], camera->name.CStr());
}

void CmdSetId(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /cam_setId <camera_id>\n");
        return;
    }
    Cameras* cameras = AppCameras();
    if (!cameras)
        return;
    const int id = std::atoi(args[1]);
    if (!cameras->SetCameraEntityById(id))
        ConsolePrintf("No camera with id '%d' \n", id);
}

void CmdTarget(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /cam_target <object_name>\n");
        return;
    }
    if (Cameras* cameras = AppCameras())
        cameras->SetTarget(args[1]);
}

void CmdTargetId(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /cam_targetId <object_id>\n");
        return;
    }
    Cameras* cameras = AppCameras();
    if (!cameras)
        return;
    // An id that the world does not know is passed on as kNoEntityId, so a stale number never
    // reaches the cameras and the previous target is not silently kept.
    EntityId id = std::atoi(args[1]);
    if (!GetViewWorld().IsValid(id))
        id = kNoEntityId;
    if (cameras->trackCamera)
        TrackCamera::TrackObject(id, cameras->trackCamera.get());
    if (cameras->angleCamera)
        AngleCamera::TrackObject(id, cameras->angleCamera.get());
    // The bound entity changes when mode 11 is current, or when a mode change is pending and
    // cam_mode already asks for 11 or above. In other modes only the track and angle cameras get
    // the id.
    if (cameras->currentMode == 11 || (cameras->modeChangePending && cvars::cam_mode.GetInt() >= 11))
        cameras->boundEntity = id;
}

void CmdRelative(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /cam_relative <relative_camera_name>\n");
        return;
    }
    if (Cameras* cameras = AppCameras())
        cameras->SetRelativeCamera(args[1]);
}

void CmdAnimPlay(const CommandArgs& args)
{
    if (args.Count() != 2 && args.Count() != 3) {
        ConsolePrintf("Usage: /cam_animPlay camera_name, <need loop>\n");
        return;
    }
    Cameras* cameras = AppCameras();
    if (!cameras)
        return;
    // The third argument is read only when it was typed; without it the animation plays once
    // through as not looped.
    const bool loop = args.Count() == 3 && StrToBool(args[2]);
    if (!cameras->PlayAnimatedCamera(args[1], loop))
        ConsolePrintf("No camera with '%s' name\n", args[1]);
}

void CmdAnimStop(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /cam_animStop <camera_name>\n");
        return;
    }
    Cameras* cameras = AppCameras();
    // Missing cameras end the command silently; the message is kept for a name that was not found.
    if (cameras && !cameras->StopAnimatedCamera(args[1]))
        ConsolePrintf("No camera with '%s' name\n", args[1]);
}

void CmdStartBlend(const CommandArgs&)
{
    Cameras* cameras = AppCameras();
    rend::Camera* camera = CurrentCamera();
    if (!cameras || !camera)
        return;
    // Stores the present view with a factor of 1 as the start of a blend; the blending itself does
    // not happen in this command.
    cameras->blendFactor = 1.0f;
    cameras->blendPosition = camera->position;
    cameras->blendTarget = camera->target;
    cameras->blendUp = camera->up;
}

// The vehicle camera settings table written back as a script, replacing the
// file only once the new one is whole.
void CmdVehSaveSettings(const CommandArgs&)
{
    // The log lines carry this name as their source in place of the file name.
    constexpr const char* kVehicleSource = "VehicleCamera";
    if (!g_scriptServer.IsRunning())
        return;
    ScriptDict settings;
    if (!ScriptDict::GetGlobalTable(settings, "VehicleCameraSettings")) {
        Log(LogLevel::ERROR, kVehicleSource, __LINE__, "Can't find table with settings 'VehicleCameraSettings'");
        return;
    }
    ScriptDict sys;
    if (!ScriptDict::GetGlobalTable(sys, "sys") || !sys.BeginCall("tostring")) {
        Log(LogLevel::ERROR, kVehicleSource, __LINE__, "Can't call sys.tostring()");
        return;
    }
    sys.PushDict(settings);
    const char* generated = nullptr;
    if (!sys.CallGetString(generated) || !generated) {
        Log(LogLevel::ERROR, kVehicleSource, __LINE__, "Can't generate setting file");
        return;
    }
    static constexpr const char* kDashes = "----------------------------------------------------\n";
    // The text is completed in memory before the file is touched. The rule lines start with two
    // hyphens, so Lua reads the header as comments and the rest as one assignment to
    // VehicleCameraSettings.
    std::string text = kDashes;
    text += "-- This file generated automaticaly by VK2 Engine\n";
    text += kDashes;
    text += "VehicleCameraSettings = ";
    text += generated;
    PathString target, temp;
    const ReplaceFileResult r = WriteFileReplacing("GameData/VehicleCameraSettings.lua", text.data(),
                                                   uint32_t(text.size()), target, temp);
    if (r == ReplaceFileResult::kOk)
        return;
    // When the file could not be opened or its path is too long, no path is logged; other failures
    // name the target, whose old content remains.
    if (r == ReplaceFileResult::kOpenFailed || r == ReplaceFileResult::kPathTooLong)
        Log(LogLevel::ERROR, kVehicleSource, __LINE__, "Can't create setting file");
    else
        Log(LogLevel::ERROR, kVehicleSource, __LINE__, "Can't write setting file '%s': the old settings stay",
            target.CStr());
}

// The current camera's target and position in the frame of player 0's
// entity become the vehicle camera's fixed view.
void CmdVehSaveFixedPosition(const CommandArgs&)
{
    ai::GameLogic* logic = ai::GetGameLogic();
    rend::Camera* camera = CurrentCamera();
    // Works only in cam_mode 1 and leaves cam_mode at 2, so a repeated command does nothing until
    // mode 1 is chosen again.
    if (!GetGameApp() || !logic || !camera || cvars::cam_mode.GetInt() != 1)
        return;
    ai::BaseEntity* player = logic->GetPlayerEntity(0);
    if (!player)
        return;
    const Matrix44& m = player->GetWorldTransform();
    const Vec3 t{m.m[3][0], m.m[3][1], m.m[3][2]};
    // Takes a world point into the entity's frame: subtract the translation in row 3, then project
    // on the axes in rows 0 to 2. This inverts the transform only for perpendicular axes of unit
    // length. With unrotated axes and the entity at (10, 0, 5), the point (12, 1, 5) becomes (2,
    // 1, 0).
    auto local = [&](const Vec3& p) {
        const Vec3 d = p - t;
        return Vec3{Vec3{m.m[0][0], m.m[0][1], m.m[0][2]}.Dot(d), Vec3{m.m[1][0], m.m[1][1], m.m[1][2]}.Dot(d),
                    Vec3{m.m[2][0], m.m[2][1], m.m[2][2]}.Dot(d)};
    };
    // Both points are converted with the same transform, so the stored view keeps its place
    // relative to the entity wherever that moves.
    SetVehicleCameraFixed(local(camera->target), local(camera->position), cvars::cam_fovInit.GetFloat());
    cvars::cam_mode.SetInt(2);
}

template <bool Show>
void CmdCursor(const CommandArgs&)
{
    if (GameApp* game = GetGameApp())
        game->ShowCursor(Show, true);
}

// Each "+" row needs a "-" row with the negated amount, or the axis would stay off zero after the
// key is released: +cam_moveForwardFast adds 2 and -cam_moveForwardFast takes 2 away. Left and
// backward use the same axes as right and forward with the sign turned. A null third field means
// that the command offers no completion.
constexpr Entry kEntries[] = {
    {"resolution", CmdResolution, CompleteResolution},
    {"cam_fly", CmdFly, nullptr},
    {"+cam_moveForward", CmdMove<0, 1>, nullptr},
    {"-cam_moveForward", CmdMove<0, -1>, nullptr},
    {"+cam_moveForwardFast", CmdMove<0, 2>, nullptr},
    {"-cam_moveForwardFast", CmdMove<0, -2>, nullptr},
    {"+cam_moveBackward", CmdMove<0, -1>, nullptr},
    {"-cam_moveBackward", CmdMove<0, 1>, nullptr},
    {"+cam_moveBackwardFast", CmdMove<0, -2>, nullptr},
    {"-cam_moveBackwardFast", CmdMove<0, 2>, nullptr},
    {"+cam_strafeRight", CmdMove<1, 1>, nullptr},
    {"-cam_strafeRight", CmdMove<1, -1>, nullptr},
    {"+cam_strafeRightFast", CmdMove<1, 2>, nullptr},
    {"-cam_strafeRightFast", CmdMove<1, -2>, nullptr},
    {"+cam_strafeLeft", CmdMove<1, -1>, nullptr},
    {"-cam_strafeLeft", CmdMove<1, 1>, nullptr},
    {"+cam_strafeLeftFast", CmdMove<1, -2>, nullptr},
    {"-cam_strafeLeftFast", CmdMove<1, 2>, nullptr},
    {"cam_startRecording", CmdStartRecording, nullptr},
    {"cam_stopRecording", CmdStopRecording, nullptr},
    {"cam_save", CmdPreset<true>, nullptr},
    {"cam_restore", CmdPreset<false>, nullptr},
    {"cam_set", CmdSet, CompleteAnimatedCameras},
    {"cam_setId", CmdSetId, nullptr},
    {"cam_target", CmdTarget, nullptr},
    {"cam_targetId", CmdTargetId, nullptr},
    {"cam_relative", CmdRelative, nullptr},
    {"cam_animPlay", CmdAnimPlay, CompleteAnimatedCameras},
    {"cam_animStop", CmdAnimStop, CompleteAnimatedCameras},
    {"cam_startBlend", CmdStartBlend, nullptr},
    {"cam_vehSaveSettings", CmdVehSaveSettings, nullptr},
    {"cam_vehSaveFixedPosition", CmdVehSaveFixedPosition, nullptr},
    {"showCursor", CmdCursor<true>, nullptr},
    {"hideCursor", CmdCursor<false>, nullptr},
};

}  // namespace

namespace game_commands {
const Entry* FindCameraCommand(const char* name)
{
    // The match is exact and case-sensitive, and name must not be null, as strcmp reads it. The
    // result points into the constant table, so it stays valid for the whole run and is not to be
    // freed.
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}
}  // namespace game_commands

}  // namespace vk2
