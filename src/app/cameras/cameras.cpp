/*
 * Runs the game's cameras: it owns one camera object per kind, picks the active one from cam_mode
 * and moves it once a frame. A change of the variable only raises a pending flag; the next Update
 * calls ApplyMode, which prepares and publishes the new camera. Update then advances the recorded
 * paths, sets the lens values, lets ModeStep move the active camera by the current mode, wraps it
 * at the scene's edge and handles the second view. Modes 0 to 10 are built in, and 11 and up index
 * the list of animated cameras. Init has to run first; most entry points do nothing while
 * freeCamera is null.
 */
#include "app/cameras/cameras.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cameras/player_view.h"
#include "app/input/impulse_manager.h"
#include "core/console/cvar_table.h"
#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "core/text/text_parse.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera_math.h"
#include "script/global_natives.h"

namespace vk2 {

namespace {

Cameras* g_cameras = nullptr;

// Reads a variable of either numeric type, because the screen size variables need not be floats.
float CVarNumber(const CVar& v) { return v.Type() == CVarType::Float ? v.GetFloat() : float(v.GetInt()); }

// The upper bound is applied last, so when lo exceeds hi the result is hi. Callers with bounds
// from settings put them in order first.
float Clamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

Matrix44 EntityWorld(EntityId id)
{
    const ViewWorld& w = GetViewWorld();
    Matrix44 m = Matrix44::FromQuat(w.GetRot(id));
    m.SetTranslation(w.GetPos(id));
    return m;
}

// Serves as the script natives' hook for the camera position. Without an active camera it returns
// false and leaves out untouched.
bool ActiveCameraPos(Vec3& out)
{
    rend::Camera* c = rend::GetActiveCamera();
    if (!c)
        return false;
    out = c->position;
    return true;
}

void SendBus(int32_t id, int32_t a)
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{id, a, 0});
}

// Vertical and horizontal fields of view of a camera.
void Fovs(const rend::Camera& c, float* vertical, float* horizontal)
{
    *vertical = c.fov;
    *horizontal = 2.0f * std::atan(std::tan(c.fov / 2.0f) * c.aspect);
}

}  // namespace

float CameraVerticalFov(float horizontalDegrees)
{
    // The argument is halved and turned into radians in one step, and the vertical half-angle's
    // tangent is 0.625 of the horizontal one whatever the camera's aspect is. 90 degrees gives 2 *
    // atan(0.625), about 1.117 radians or 64 degrees.
    return 2.0f * std::atan(0.625f * std::tan(horizontalDegrees * kPi / 360.0f));
}

// Splits the camera distance d into a sideways and a backward part, so that the eye lies d away
// from a point shifted sideways by the minimum offset. With d = 3, h = 0.6 and m = 0.3 the side is
// 0.3 and back is sqrt(9 - 0.09), about 2.985. The clamps keep both offsets at 0.1 or more and the
// minimum no larger than the horizontal one.
CharacterOffsets ComputeCharacterOffsets(float d, float h, float m)
{
    CharacterOffsets o;
    o.horizontal = Clamp(h, 0.1f, std::max(0.1f, d - 0.1f));
    o.minimum = Clamp(m, 0.1f, o.horizontal);
    const float side = o.horizontal - o.minimum;
    o.back = std::sqrt(std::max(0.0f, d * d - side * side));
    return o;
}

Cameras* GetCameras() { return g_cameras; }

Cameras::Cameras() = default;

Cameras::~Cameras()
{
    // freeCamera doubles as the mark of an initialized manager, so a manager already shut down is
    // not taken apart twice.
    if (freeCamera)
        Shutdown();
}

void Cameras::Init()
{
    // Set before the mode callback is installed, because ModeChanged reaches the manager through
    // this pointer.
    g_cameras = this;
    freeCamera = std::make_unique<rend::Camera>();
    freeCamera->position = {0, 15, -15};
    freeCamera->target = {0, 0, 0};
    freeCamera->up = {0, 1, 0};
    active = freeCamera.get();
    rend::PublishActiveCamera(active);
    trackCamera = std::make_unique<TrackCamera>();
    trackCamera->SetUpVector({0, 1, 0});
    angleCamera = std::make_unique<AngleCamera>();
    angleCamera->SetUpVector({0, 1, 0});
    orthoCamera = std::make_unique<OrthoCamera>();
    orthoCamera->aspect = 1.3333334f;
    orthoCamera->fov = 0.7853982f;
    orthoCamera->nearZ = 1.0f;
    orthoCamera->farZ = 2000.0f;
    orthoCamera->width = 800.0f;
    orthoCamera->height = 600.0f;
    orthoCamera->skipPortals = 1;
    characterCamera = std::make_unique<rend::Camera>();
    characterCamera->CopyFrom(*freeCamera);

    // Vehicle cameras: the settings script once, preset 1 stored.
    LoadVehicleCameraSettingsScript();
    vehicleCamera1.local = true;
    SetLocalVehicleCamera(&vehicleCamera1);
    InstallCVarHook(CVarHook::VehicleCameraSetting, OnVehicleCameraSettingChanged);
    InstallCVarHook(CVarHook::VehicleCameraPreset, OnVehicleCameraPresetChanged);
    vehicleCamera1.SetPreset(1, true, false);
    vehicleCamera2.SetPreset(1, false, false);

    relativeCameras = std::make_unique<RelativeCameraContainer>();
    if (FileServer::FileExists(kRelativeCamsFile))
        relativeCameras->Load(kRelativeCamsFile);

    // The mode is written before ModeChanged is installed, so the first switch has to be requested
    // by hand below. It is carried out in the first Update, not here.
    cvars::cam_mode.SetInt(0);
    cvars::cam_mode.SetChangeCallback(ModeChanged);
    cvars::cam_orbitFollowEntity.SetChangeCallback(ModeChanged);
    RequestModeUpdate();
    LoadPresets();
    recorder = std::make_unique<CameraRecorder>();
    LoadCameraFiles("");
    // The cameras loaded so far stay for the manager's lifetime. Those appended later belong to a
    // level, and RemoveLevelCameras cuts the list back to this count.
    permanentCount = int(animated.size());
    input.mouseDelta[0] = input.mouseDelta[1] = 0;
    GetGlobalNativeHooks().activeCameraPos = ActiveCameraPos;
}

// Withdraws the callbacks and published pointers before the cameras behind them are destroyed.
// Each one is cleared only while it still refers to this manager's objects, so a hook or camera
// that someone else has installed since then survives.
void Cameras::Shutdown()
{
    if (!freeCamera) {
        animated.clear();
        return;
    }
    if (GetGlobalNativeHooks().activeCameraPos == ActiveCameraPos)
        GetGlobalNativeHooks().activeCameraPos = nullptr;
    if (cvars::cam_mode.ChangeCallback() == ModeChanged)
        cvars::cam_mode.SetChangeCallback(nullptr);
    if (cvars::cam_orbitFollowEntity.ChangeCallback() == ModeChanged)
        cvars::cam_orbitFollowEntity.SetChangeCallback(nullptr);
    if (GetLocalVehicleCamera() == &vehicleCamera1)
        SetLocalVehicleCamera(nullptr);
    // Destroying the recorder takes it off the message bus and discards a running recording
    // without writing a file.
    recorder.reset();
    presetCount = 0;
    if (rend::GetActiveCamera() == active)
        rend::PublishActiveCamera(nullptr);
    if (rend::GetSecondViewCamera() == &vehicleCamera2)
        rend::PublishSecondViewCamera(nullptr);
    active = nullptr;
    characterCamera.reset();
    relativeCameras.reset();
    angleCamera.reset();
    orthoCamera.reset();
    trackCamera.reset();
    freeCamera.reset();
    animated.clear();
    permanentCount = 0;
    boundCamera = nullptr;
    if (g_cameras == this)
        g_cameras = nullptr;
}

bool Cameras::ModeChanged(CVar*, uint32_t)
{
    // The callback can outlive the manager's pointer; with no manager the change is accepted and
    // nothing else happens.
    if (!g_cameras)
        return true;
    return g_cameras->RequestModeUpdate();
}

bool Cameras::RequestModeUpdate()
{
    // The unsigned read turns a negative mode into a huge one, which is refused as well. With
    // three animated cameras the accepted modes are 0 to 13.
    if (cvars::cam_mode.GetUInt() >= uint32_t(11 + animated.size()))
        return false;
    // A new request drops the entity that an animated camera was bound to, so a caller that wants
    // a binding has to call SetTarget after changing the mode.
    boundEntity = kNoEntityId;
    modeChangePending = true;
    return true;
}

// Chooses the camera for cam_mode, prepares it and makes it active. currentMode keeps the old mode
// until the end, because several cases depend on the mode being left. A mode that cannot be
// entered falls back to mode 1 through a nested call, which ends there since mode 1 has no
// condition to fail.
void Cameras::ApplyMode()
{
    if (!freeCamera)
        return;
    input.mouseDelta[0] = input.mouseDelta[1] = 0;
    rend::PublishSecondViewCamera(&vehicleCamera2);
    const int32_t m = cvars::cam_mode.GetInt();
    const ViewWorld& world = GetViewWorld();
    CameraBoard& board = GetCameraBoard();
    const int32_t previous = currentMode;

    // The board is left before the next camera is set up. The cursor is hidden only when Leave
    // reports that the cursor mode was on.
    if (m != 8 && previous == 8) {
        if (board.Leave() && showCursor)
            showCursor(false);
    }
    rend::Camera* next = nullptr;
    // The cast sends negative modes here too. Their index after the subtraction is far beyond the
    // list, so they end in the error branch.
    if (uint32_t(m) > 10) {
        if (uint32_t(m) - 11 < animated.size()) {
            next = animated[size_t(m - 11)].get();
        } else {
            VK2_ERROR("Invalid camera mode %d (no animated camera with idx %d)", m, m - 11);
            cvars::cam_mode.SetInt(1);
            ApplyMode();
            return;
        }
    } else {
        switch (m) {
            case 2:
                next = &vehicleCamera1;
                // Entering the mode starts the chase afresh, while a repeated request in mode 2
                // only reloads the settings and leaves the camera's motion alone.
                if (previous != 2)
                    vehicleCamera1.Reset();
                vehicleCamera1.LoadSettings();
                break;
            case 3: next = trackCamera.get(); break;
            case 4: next = angleCamera.get(); break;
            case 5: {
                next = orthoCamera.get();
                const uint32_t c = cvars::cam_orthoViewAngle.GetUInt();
                // The variable packs the viewing direction as three bytes, x in the highest. A
                // byte b becomes (b + 1) / 128 - 1, so 127 means 0 and 255 means 1: 0x7FFF7F gives
                // (0, 1, 0), a camera 1000 units straight above the free camera's position.
                Vec3 d{float((c >> 16) & 0xFF) + 1.0f, float((c >> 8) & 0xFF) + 1.0f, float(c & 0xFF) + 1.0f};
                d = Vec3{d.x / 128.0f - 1.0f, d.y / 128.0f - 1.0f, d.z / 128.0f - 1.0f}.GetNormalized();
                orthoCamera->position = freeCamera->position + d * 1000.0f;
                orthoCamera->target = freeCamera->position;
                // Here a is the cross product of d and (0, 1, 0.00001) with its components stored
                // in y, z, x order, and u crosses it with d again. That leaves the part of the
                // nearly vertical vector that is perpendicular to d. The small z term keeps u from
                // vanishing for a vertical view: d = (0, 1, 0) gives (0, 0, 0.00001), which
                // normalizes to (0, 0, 1).
                const Vec3 a{-0.00001f * d.x, d.x, 0.00001f * d.y - d.z};
                Vec3 u{a.x * d.z - a.y * d.y, a.y * d.x - d.z * a.z, d.y * a.z - a.x * d.x};
                const float len = u.Length();
                orthoCamera->SetUpVector(len > 0 ? u / len : Vec3{0, 1, 0});
                // The visible area in world units is the screen size times the scale factor: 1920
                // pixels at a factor of 0.5 show 960 units.
                orthoCamera->width = CVarNumber(cvars::r_width) * cvars::cam_orthoScaleFactor.GetFloat();
                orthoCamera->height = CVarNumber(cvars::r_height) * cvars::cam_orthoScaleFactor.GetFloat();
                orthoCamera->dirty = 1;
                break;
            }
            case 6: {
                next = characterCamera.get();
                EntityId player = world.GetLocalPlayer();
                if (world.IsValid(player)) {
                    Vec3 p = world.GetPos(player);
                    characterCamera->position = p - GetCameraWorld().GetFacing(player);
                    characterCamera->target = p;
                } else {
                    Vec3 fixed{0, 15, 20};
                    float f[3];
                    if (ParseFloats(cvars::cam_charFixedPos.GetString(), f, 3) == 3)
                        fixed = {f[0], f[1], f[2]};
                    characterCamera->position = fixed;
                    characterCamera->target = {0, 0, 0};
                }
                characterCamera->dirty = 1;
                // The look direction and field of view are the state that UpdateCharacterCamera
                // works from. Seeding both here keeps the first frame from easing in from values
                // left by an earlier visit.
                characterLook = characterCamera->GetViewDirection();
                characterFov = cvars::cam_fovInit.GetFloat() * kPi / 180.0f;
                break;
            }
            case 7:
                next = freeCamera.get();
                // Makes UpdateCabinView take the vehicle's rotation as it is, in place of easing
                // from the one kept since the last cabin view.
                cabinFirstFrame = true;
                break;
            case 8:
                // The board view needs both the selection entity and a board camera. If either is
                // missing, the variable is corrected to mode 1 and the switch is done over.
                if (world.FindByName("Selection_Current") != kNoEntityId && board.GetCamera()) {
                    next = board.GetCamera();
                    board.Activate();
                } else {
                    cvars::cam_mode.SetInt(1);
                    ApplyMode();
                    return;
                }
                break;
            case 9:
            case 10: next = freeCamera.get(); break;
            default:
                // Only modes 0 and 1 reach this case. The free camera takes over the view of the
                // character or vehicle camera, so control continues from the same place, while
                // leaving mode 10 puts it at a fixed spot.
                if (previous == 6)
                    freeCamera->CopyFrom(*characterCamera);
                else if (previous == 2)
                    freeCamera->CopyFrom(vehicleCamera1);
                else if (previous == 10) {
                    freeCamera->target = {0, 0, 0};
                    freeCamera->position = {10, 10, 0};
                }
                if (m == 0 && cvars::cam_orbitFollowEntity.GetInt() >= 0) {
                    // The orbit starts around the origin with the eye 20 units back along its
                    // present view. Because the reference is zero, the first ModeStep shifts the
                    // camera by the entity's full position: an entity at (100, 0, 50) moves it by
                    // just that.
                    orbitRefPosition = {0, 0, 0};
                    const Vec3 d = freeCamera->GetViewDirection();
                    freeCamera->position = d * -20.0f;
                    freeCamera->target = {0, 0, 0};
                    EntityId followed = cvars::cam_orbitFollowEntity.GetInt();
                    if (cvars::cam_orbitFixEntityAngle.GetBool() && world.IsValid(followed))
                        orbitRefRotation = world.GetRot(followed);
                }
                freeCamera->SetUpVector({0, 1, 0});
                next = freeCamera.get();
                break;
        }
    }
    active = next;
    rend::PublishActiveCamera(active);
    // All animated cameras share the value 11 here; which one is shown is known only from cam_mode
    // and active.
    currentMode = uint32_t(m) > 10 ? 11 : m;
    SendBus(kMsgCameraMode, currentMode);
    // Cleared last, because writing cam_mode in a fallback can raise the flag again through
    // ModeChanged.
    modeChangePending = false;
}

// ---- Camera files -------------------------------------------------------------

bool Cameras::LoadCameraFiles(const char* folder)
{
    PathString base(folder ? folder : "");
    PathAppendCStr(base, "cameras");
    // An absolute folder is skipped and counts as success, so the caller does not see that no file
    // was read.
    if (PathIsAbsolute(base.CStr()))
        return true;
    PathString pattern = base;
    PathAppendCStr(pattern, "*.cam");
    // The search is continued without a handle, so its names are copied out and the search is
    // finished before any file is opened.
    std::vector<std::string> names;
    for (const char* n = FileServer::FindFirst(pattern.CStr()); n; n = FileServer::FindNext())
        names.emplace_back(n);
    // The first bad file ends the loop. Cameras from the files before it stay in the list.
    for (const std::string& n : names)
        if (!LoadCameraFile(n.c_str()))
            return false;
    return true;
}

bool Cameras::LoadCameraFile(const char* path)
{
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path, &buffer, &size)) {
        VK2_ERROR("Can't open camera file '%s'", path);
        return false;
    }
    const bool ok = LoadCameraImage(path, buffer, size);
    // The buffer is released whether or not the image was accepted.
    ReleaseTempBuffer(buffer);
    return ok;
}

bool Cameras::LoadCameraImage(const char* path, const void* image, uint32_t size)
{
    ChunkFile file;
    if (ChunkFile::Open(path, &file, image, size) != 0) {
        VK2_ERROR("Input file '%s': bad chunk file", path);
        return false;
    }
    if (std::strcmp(file.GetTypeName().CStr(), "CAMERAS") != 0) {
        VK2_ERROR("Input file '%s': bad camera file", path);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) {
        ChunkEntry e = file.GetEntry(i);
        if (e.typeId != kCameraChunkType)
            continue;
        auto camera = std::make_unique<AnimatedCamera>();
        // The result is not checked: a refused record still adds a camera with default values. The
        // index, and with it the mode number 11 + index, therefore follows the order of the
        // records even when one of them is bad.
        AnimatedCamera::LoadFromChunk(bytes + e.offset, path, camera.get(), e.size);
        animated.push_back(std::move(camera));
    }
    return true;
}

// Removes cameras from the back, so the permanent ones at the front keep their indices. A camera
// in use is replaced by the free camera before it is destroyed, in the main view as well as in the
// second one, so that neither published pointer is left dangling.
void Cameras::RemoveLevelCameras()
{
    while (int(animated.size()) > permanentCount) {
        rend::Camera* c = animated.back().get();
        if (active == c || rend::GetActiveCamera() == c) {
            active = freeCamera.get();
            rend::PublishActiveCamera(active);
        }
        if (rend::GetSecondViewCamera() == c)
            rend::PublishSecondViewCamera(freeCamera.get());
        animated.pop_back();
    }
    // May point to a camera just destroyed, and Update would call Transform on it; ModeStep sets
    // it again in mode 11.
    boundCamera = nullptr;
}

// When names repeat, the first camera in list order wins. A null name finds nothing.
AnimatedCamera* Cameras::FindAnimatedCamera(const char* name) const
{
    for (const auto& c : animated)
        if (name && std::strcmp(c->name.CStr(), name) == 0)
            return c.get();
    return nullptr;
}

bool Cameras::SelectAnimatedCamera(const char* name)
{
    for (size_t i = 0; i < animated.size(); ++i)
        if (name && std::strcmp(animated[i]->name.CStr(), name) == 0) {
            // Only the variable is written; the view changes in a later Update, once ModeChanged
            // has accepted the mode and raised the flag.
            cvars::cam_mode.SetInt(int32_t(11 + i));
            return true;
        }
    return false;
}

// Restarts the path from its beginning at normal speed. It does not bring the camera into view,
// which is what SelectAnimatedCamera is for, so a path can run unseen.
bool Cameras::PlayAnimatedCamera(const char* name, bool loop)
{
    AnimatedCamera* c = FindAnimatedCamera(name);
    if (!c)
        return false;
    c->playing = 1;
    c->time = 0;
    c->speed = 1.0f;
    c->loop = loop ? 1 : 0;
    return true;
}

bool Cameras::StopAnimatedCamera(const char* name)
{
    AnimatedCamera* c = FindAnimatedCamera(name);
    if (!c)
        return false;
    c->playing = 0;
    return true;
}

// ---- Targets ------------------------------------------------------------------

bool Cameras::SetCameraEntityById(EntityId id)
{
    if (!GetViewWorld().IsValid(id) || !GetCameraWorld().IsCameraEntity(id) || !trackCamera)
        return false;
    TrackCamera::SetCameraEntity(trackCamera.get(), id);
    // Asks for ApplyMode even when cam_mode keeps its value. As a side effect any bound entity is
    // dropped.
    RequestModeUpdate();
    return true;
}

bool Cameras::SetCameraEntityByName(const char* name)
{
    return SetCameraEntityById(GetViewWorld().FindByName(name ? name : ""));
}

// Hands one entity to the tracking and angle cameras whatever the mode is, so the target is in
// place when one of them becomes active. An unknown name changes nothing.
bool Cameras::SetTarget(const char* entityName)
{
    EntityId id = GetViewWorld().FindByName(entityName ? entityName : "");
    if (id == kNoEntityId)
        return false;
    if (trackCamera)
        TrackCamera::TrackObject(id, trackCamera.get());
    if (angleCamera)
        AngleCamera::TrackObject(id, angleCamera.get());
    // An animated camera is bound only when one is shown or about to be. The pending case matters
    // because currentMode still holds the old mode until the next Update.
    if (currentMode == 11 || (modeChangePending && cvars::cam_mode.GetInt() >= 11))
        boundEntity = id;
    return true;
}

// An unknown name stores null, so it also clears the entry the angle camera used before.
bool Cameras::SetRelativeCamera(const char* name)
{
    const RelativeCameraEntry* e = relativeCameras ? relativeCameras->Find(name) : nullptr;
    if (angleCamera)
        angleCamera->relative = e;
    return e != nullptr;
}

// ---- Presets ------------------------------------------------------------------

bool Cameras::SavePreset(int i)
{
    // A negative index would write before the arrays.
    if (i < 0 || i > 9 || !active)
        return false;
    if (i >= presetCount) {
        // Slots between the old count and i are filled with the current view, so no preset below
        // the count is undefined. Saving slot 5 with two presets present writes slots 2, 3 and 4
        // too and raises the count to 6.
        for (int k = presetCount; k < i; ++k) {
            presetPositions[k] = active->position;
            presetTargets[k] = active->target;
        }
        presetCount = i + 1;
    }
    presetPositions[i] = active->position;
    presetTargets[i] = active->target;
    std::string text;
    char item[160];
    for (int k = 0; k < presetCount; ++k) {
        const Vec3 &p = presetPositions[k], &t = presetTargets[k];
        std::snprintf(item, sizeof(item), "( %5.2f %5.2f %5.2f ) ( %5.2f %5.2f %5.2f ) ", p.x, p.y, p.z, t.x,
                      t.y, t.z);
        // The text is kept below 1024 characters. Presets that no longer fit remain usable in
        // memory but are absent from the variable, and those written are rounded to two decimals.
        if (text.size() + std::strlen(item) >= 1024)
            break;
        text += item;
    }
    cvars::cam_presets.SetString(text.c_str());
    return true;
}

// Moves whichever camera is active and does not change the mode. A preset holds no up vector, so
// the camera is set upright.
bool Cameras::RestorePreset(int i)
{
    if (i < 0 || i > 9 || i >= presetCount || !active)
        return false;
    active->position = presetPositions[i];
    active->target = presetTargets[i];
    active->SetUpVector({0, 1, 0});
    return true;
}

void Cameras::LoadPresets()
{
    const char* text = cvars::cam_presets.GetString();
    if (!text || !*text)
        return;
    std::string copy(text);
    Lexan lex;
    if (!lex.OpenMemory(uint32_t(copy.size()), "camera_presets", copy.c_str(), 0))
        return;
    // Appends to the presets already present until the array is full or the text ends. A list that
    // does not parse stops the loop, and the complete presets before it are kept.
    while (presetCount < kMaxPresets) {
        float p[3], t[3];
        if (!lex.ReadFloatList(3, p) || !lex.ReadFloatList(3, t))
            break;
        presetPositions[presetCount] = {p[0], p[1], p[2]};
        presetTargets[presetCount] = {t[0], t[1], t[2]};
        ++presetCount;
        LexanToken token;
        // The token is read only to see whether text remains, then put back for the next list to
        // start with.
        if (!lex.ReadToken(&token))
            break;
        lex.UnreadToken(token);
    }
}

// ---- Collision and wrap -------------------------------------------------------

bool Cameras::SweepCamera(const Vec3& start, Vec3* end, float radius, bool staticOnly, EntityId ignore) const
{
    // Moves end to where the swept sphere first hits and returns true; without a hit end is left
    // alone. Sweeps shorter than 0.01 units are skipped. A displacement of 4 units with a free
    // fraction of 0.75 ends 3 units from start.
    const Vec3 d = *end - start;
    if (d.LengthSq() < 0.0001f)
        return false;
    float f = 1.0f;
    if (!GetCameraWorld().SweepSphere(start, d, radius, staticOnly ? 2 : 1027, staticOnly ? 1u : 3u, ignore, &f))
        return false;
    *end = start + d * f;
    return true;
}

// Pulls the camera toward its target in two stages. A ray that reaches one radius past the camera
// finds a wall in between, and then an overlap test catches what a thin ray misses beside it. With
// the target at 0, the camera at 5, a radius of 0.5 and a hit at 4, the camera goes to 3.5. A hit
// no farther than the radius puts it on the target itself.
void Cameras::CollideCamera(const Vec3& target, Vec3* position, float radius, bool staticOnly,
                            EntityId ignore) const
{
    const CameraWorld& world = GetCameraWorld();
    const int group = staticOnly ? 2 : 1027;
    const uint32_t mask = staticOnly ? 1u : 3u;
    Vec3 d = *position - target;
    const float len = d.Length();
    if (len > 0)
        d = d / len;
    Vec3 hit;
    float distance = 0;
    if (world.TraceLine(target, *position + d * radius, group, mask, ignore, &hit, &distance)) {
        if (radius >= distance)
            *position = target;
        else
            *position = hit - d * radius;
    }
    if (!world.TestSphere(*position, radius, group, mask))
        return;
    // Halves the stretch between the target, which is assumed to be free, and the overlapping
    // position. Each test moves one end to the middle, so the boundary stays between the two
    // points.
    Vec3 freePoint = target, blocked = *position;
    Vec3 m = (freePoint + blocked) * 0.5f;
    for (int i = 0; i < 10; ++i) {
        m = (freePoint + blocked) * 0.5f;
        if (world.TestSphere(m, radius, group, mask))
            blocked = m;
        else
            freePoint = m;
        // Stops once the next middle would move by less than a tenth of the radius. A stretch of 4
        // units with a radius of 0.5 ends in the sixth pass, and ten passes is the limit.
        const Vec3 nextMid = (freePoint + blocked) * 0.5f;
        if ((nextMid - m).Length() < 0.1f * radius)
            break;
    }
    *position = m;
}

// Carries a camera that left the wrap rectangle to the opposite side, by one width or depth per
// call. Crossing in x also changes the height by shift. With minX = -100 and a width of 200, a
// camera at x = -101 comes back at 99.
void Cameras::WrapCamera(rend::Camera* camera) const
{
    WrapRect r;
    if (!camera || !GetCameraWorld().GetWrapRect(&r))
        return;
    Vec3 move;
    const Vec3& p = camera->position;
    if (p.x < r.minX)
        move = move + Vec3{r.width, r.shift, 0};
    else if (p.x > r.maxX)
        move = move + Vec3{-r.width, -r.shift, 0};
    if (p.z < r.minZ)
        move.z += r.depth;
    else if (p.z > r.maxZ)
        move.z -= r.depth;
    // p refers to this position, so all comparisons have to come before the write. Moving the
    // target by the same amount keeps the viewing direction.
    camera->position += move;
    camera->target += move;
    camera->dirty = 1;
}

// ---- Shake --------------------------------------------------------------------

void Cameras::ApplyShake(PlayerViewInterface& view, float gameDelta)
{
    rend::Camera* camera = active;
    if (!camera)
        return;
    // The position is kept from before the shake, because the player view receives it together
    // with the shaken camera's matrix.
    const Vec3 unshaken = camera->position;
    if (!cvars::cam_ignoreShakeData.GetBool() && currentMode != 5) {
        Vec3 offset;
        float roll = 0;
        view.GetShake(&offset, &roll);
        camera->position += offset;
        camera->target += offset;
        // Turn the up vector about the view axis.
        const float a = roll * kPi / 4.0f;
        // The view axis k is read after the offset, which moves eye and target alike and so leaves
        // it unchanged. The formula below rotates u about k by the angle a; a roll of 1 is an
        // eighth of a turn.
        const Vec3 k = camera->GetViewDirection();
        const Vec3 u = camera->up;
        const Vec3 turned = u * std::cos(a) + k.Cross(u) * std::sin(a) + k * (k.Dot(u) * (1.0f - std::cos(a)));
        camera->SetUpVector(turned);
    }
    Matrix44 inverseView;
    camera->GetInverseViewMatrix(&inverseView);
    view.Update(unshaken, gameDelta, inverseView);
}

// ---- Per frame ----------------------------------------------------------------

void Cameras::PlaceListenerAtActive()
{
    if (!active)
        return;
    GetCameraWorld().SetListener(active->position, active->GetViewDirection(), active->up, {});
}

// Input beyond 1 on either axis asks for fast flight: the factor then grows by 10 per second up to
// cam_fastScale, and falls back to 1 as soon as the input does. Starting at 1, a tenth of a second
// brings it to 2. The input is clamped before use, so its excess does not speed up the step a
// second time. The caller keeps the factor between frames.
void Cameras::FlyMove(rend::Camera* camera, float dt, float* factor)
{
    const float f = input.movement[0], s = input.movement[1];
    if (std::fabs(f) > 1.0f || std::fabs(s) > 1.0f)
        *factor = std::min(*factor + 10.0f * dt, cvars::cam_fastScale.GetFloat());
    else
        *factor = 1.0f;
    const float step = cvars::cam_speed.GetFloat() * dt * *factor;
    const float fc = Clamp(f, -1.0f, 1.0f), sc = Clamp(s, -1.0f, 1.0f);
    if (fc != 0.0f || sc != 0.0f)
        camera->MoveLocal({sc * step, 0, fc * step});
}

// The order matters: the mode switch comes first so that the whole frame works on the new camera,
// the lens values are set before ModeStep computes with them, and wrapping follows the movement.
void Cameras::Update(float dt)
{
    if (!freeCamera)
        return;
    if (modeChangePending)
        ApplyMode();
    const ViewWorld& world = GetViewWorld();
    CameraWorld& cworld = GetCameraWorld();

    for (auto& c : animated) {
        if (c->playing) {
            c->time += c->speed * dt;
            if (c->time >= c->duration) {
                // The test for a zero duration comes before the fmod, which would give NaN for it.
                // With a duration of 4, a time of 4.2 becomes 0.2 when looping; otherwise playback
                // stops.
                if (c->duration <= 0.0f || !c->loop) {
                    c->time -= c->duration;
                    c->playing = 0;
                } else {
                    // Whole durations passed in one frame are dropped.
                    c->time = std::fmod(c->time, c->duration);
                }
            }
        }
        c->Update();
    }
    // Evaluating the tracks gives a path relative to the bound entity, which is moved into the
    // world here. If that camera is active as well, the Update below evaluates the tracks anew,
    // and ModeStep has to apply the transform again.
    if (boundCamera && world.IsValid(boundEntity))
        boundCamera->Transform(EntityWorld(boundEntity));

    if (active) {
        active->Update();
        active->nearZ = cvars::cam_nearPlane.GetFloat();
        active->farZ = cvars::cam_farPlane.GetFloat();
        // A split view changes the shape of each picture: an aspect of 1.6 becomes 0.8 in split
        // mode 1 and 3.2 in split mode 2. The second camera gets the same lens.
        float a = screenAspect;
        if (cvars::r_splitScreenMode.GetInt() == 1)
            a *= 0.5f;
        else if (cvars::r_splitScreenMode.GetInt() == 2)
            a *= 2.0f;
        active->aspect = a;
        vehicleCamera2.aspect = a;
        vehicleCamera2.nearZ = active->nearZ;
        vehicleCamera2.farZ = active->farZ;
    }

    EntityId player = world.GetLocalPlayer();
    if (cworld.HasGameLogic() && world.IsValid(player)) {
        const bool on = currentMode == 7 && !cvars::cam_vehBack.GetBool();
        // The first frame with a valid player reports the state whatever it is; after that only
        // changes are reported. Looking back from the cabin counts as being outside it.
        if (!haveCabinFlag || on != cabinFlag) {
            haveCabinFlag = true;
            cabinFlag = on;
            cworld.SetCabinView(player, on);
            if (MessageBus* bus = GetMessageBus())
                bus->Post(BusMessage{kMsgCabinView, on ? 1 : 0, 0});
        }
    }

    ModeStep(dt);

    if (!cvars::scene_fixCamera.GetBool() && !wrapSuppressed && cvars::wrap_enable.GetBool())
        WrapCamera(active);

    if (cvars::r_splitScreenMode.GetInt() > 0) {
        float yaw = 0;
        bool back = false;
        EntityId second = cworld.GetSecondPlayer();
        // The second view follows the second player, or the local player when there is none, and
        // with neither it copies the active camera.
        if (cworld.GetPlayerCount() >= 2 && world.IsValid(second)) {
            cworld.GetPlayerLook(1, &yaw, &back);
            vehicleCamera2.Update(second, yaw, back, dt);
        } else if (world.IsValid(player)) {
            cworld.GetPlayerLook(0, &yaw, &back);
            vehicleCamera2.Update(player, yaw, back, dt);
        } else if (active) {
            vehicleCamera2.CopyFrom(*active);
        }
        if (!cvars::scene_fixCamera.GetBool() && !wrapSuppressed && cvars::wrap_enable.GetBool())
            WrapCamera(&vehicleCamera2);
    }
    // Outside mode 6 the look direction follows the character camera. Inside it the dependence is
    // reversed, and the camera is built from characterLook.
    if (currentMode != 6 && characterCamera)
        characterLook = characterCamera->GetViewDirection();
}

void Cameras::ModeStep(float dt)
{
    const ViewWorld& world = GetViewWorld();
    CameraWorld& cworld = GetCameraWorld();
    const float sens = cvars::mouse_sensitivity.GetFloat();
    const float dx = input.mouseDelta[0], dy = input.mouseDelta[1];
    rend::Camera* cam = active;
    if (!cam)
        return;
    // Modes 2, 6 and 7 place the sound listener themselves; for the others it goes to the active
    // camera at the end. Modes 6 and 7 set the flag even if their helper returned early, and then
    // the listener stays where it was.
    bool listenerPlaced = false;
    switch (currentMode) {
        case 0: {
            // Zoom and pan scale with the distance to the target, so a drag covers more ground
            // from far away: the same mouse travel moves ten times as far at 20 units as at 2.
            const float dist = (cam->target - cam->position).Length();
            if (input.mouseButtons[0]) {
                cam->OrbitWorld({0, 1, 0}, sens * dx);
                const float amount = sens * dy * dist;
                if (dist < 0.5f && dy > 0)
                    cam->MoveLocal({0, 0, amount});
                else
                    cam->MoveEye({0, 0, amount});
            } else if (input.mouseButtons[1]) {
                cam->OrbitWorld({0, 1, 0}, sens * dx);
                cam->OrbitLocal({1, 0, 0}, sens * dy);
            } else if (input.mouseButtons[2]) {
                cam->MoveLocal({-0.25f * sens * dist * dx, 0.25f * sens * dist * dy, 0});
            }
            cam->fov = CameraVerticalFov(cvars::cam_fpsFovInit.GetFloat());
            const EntityId followed = cvars::cam_orbitFollowEntity.GetInt();
            if (followed >= 0 && world.IsValid(followed)) {
                const Vec3 p = world.GetPos(followed);
                // Only the entity's movement since the last frame is added, so the orbit set by
                // the mouse is preserved.
                const Vec3 move = p - orbitRefPosition;
                cam->position += move;
                cam->target += move;
                const Quat r = world.GetRot(followed);
                if (cvars::cam_orbitFixEntityAngle.GetBool()) {
                    // The conjugate undoes the last rotation, so the product is the turn made
                    // since then. The reference is refreshed below even with the option off, so
                    // switching it on later does not apply all earlier turns at once.
                    Quat conj{-orbitRefRotation.x, -orbitRefRotation.y, -orbitRefRotation.z, orbitRefRotation.w};
                    cam->OrbitQuat(Quat::Multiply(r, conj));
                }
                orbitRefPosition = p;
                orbitRefRotation = r;
                cam->dirty = 1;
            }
            break;
        }
        case 1:
            cworld.FeedPicker(input.mouseButtons[0], input.cursor[0], input.cursor[1]);
            if (input.mouseButtons[1]) {
                cam->TurnLocal({1, 0, 0}, dy * sens * (cvars::cl_inverseY.GetBool() ? -1.0f : 1.0f));
                cam->TurnWorld({0, 1, 0}, dx * sens);
            }
            if (input.mouseButtons[2])
                cam->MoveLocal({0.1f * dx, -0.1f * dy, 0});
            FlyMove(cam, dt, &flySpeedFactor);
            cam->fov = CameraVerticalFov(cvars::cam_fpsFovInit.GetFloat());
            break;
        case 2: {
            EntityId player = world.GetLocalPlayer();
            if (!world.IsValid(player)) {
                // Without a player there is nothing to chase. The variable goes to mode 1, and the
                // switch itself waits for a later Update.
                cvars::cam_mode.SetInt(1);
                break;
            }
            float yaw = 0;
            bool back = false;
            cworld.GetPlayerLook(0, &yaw, &back);
            vehicleCamera1.Update(player, yaw, back, dt);
            cworld.SetListener(cam->position, cam->GetViewDirection(), cam->up, world.GetVelocity(player));
            listenerPlaced = true;
            break;
        }
        case 3: {
            float h;
            // The entity gives a horizontal angle in radians, hence the conversion to degrees.
            // Without such an entity the initial field of view applies.
            if (trackCamera && cworld.GetCameraEntityFov(trackCamera->cameraEntity, &h))
                cam->fov = CameraVerticalFov(h * 180.0f / kPi);
            else
                cam->fov = CameraVerticalFov(cvars::cam_fovInit.GetFloat());
            break;
        }
        case 4: {
            cam->fov = CameraVerticalFov(cvars::cam_fovInit.GetFloat());
            if (cvars::cam_collide.GetBool()) {
                // With eye and target in one place there is no direction to test along, so the
                // target is moved one unit away.
                if (Vec3::IsNear(cam->position, cam->target, 0.001f))
                    cam->target += Vec3{0, 0, -1};
                float v, h;
                Fovs(*cam, &v, &h);
                // The distance from the eye to the near plane's edge along the wider angle. A near
                // distance of 0.1 and 90 degrees give 0.1 / 0.7071, about 0.141. The tracked
                // entity is ignored below so that it does not block its own camera.
                const float r = cam->nearZ / std::cos(std::max(v, h) / 2.0f);
                Vec3 p = cam->position;
                CollideCamera(cam->target, &p, r, cvars::cam_collideOnlyStatic.GetBool(),
                              angleCamera ? angleCamera->trackedEntity : kNoEntityId);
                cam->position = p;
                cam->dirty = 1;
            }
            break;
        }
        case 5: {
            // Flight here uses the engine's frame time, then the kernel clock's, and takes dt only
            // if neither is positive.
            const float frame = engineFrameTime > 0 ? engineFrameTime : GetKernelClock().frameDelta;
            FlyMove(cam, frame > 0 ? frame : dt, &orthoSpeedFactor);
            break;
        }
        case 6:
            UpdateCharacterCamera(dt);
            listenerPlaced = true;
            break;
        case 7:
            if (cvars::cam_vehBack.GetBool()) {
                // Looking back interrupts the cabin view, so the next cabin frame starts again
                // from the vehicle's rotation.
                cabinFirstFrame = true;
                EntityId player = world.GetLocalPlayer();
                float yaw = 0;
                bool back = false;
                cworld.GetPlayerLook(0, &yaw, &back);
                vehicleCamera1.Update(player, yaw, back, dt);
            } else {
                cam->fov = CameraVerticalFov(cvars::cam_fovInit.GetFloat());
                UpdateCabinView(dt);
            }
            listenerPlaced = true;
            break;
        case 8: GetCameraBoard().Update(dx, dy); break;
        case 9: {
            const float v = CameraVerticalFov(cvars::cam_fovInit.GetFloat());
            const float h = 2.0f * std::atan(std::tan(v / 2.0f) * cam->aspect);
            cam->fov = v;
            Vec3 up = cam->up;
            if (cworld.PlaceQteCamera(cam, h, v, &up))
                cam->SetUpVector(up);
            break;
        }
        case 10: {
            Vec3 p{0, 50, -20};
            float f[3];
            if (ParseFloats(cvars::cam_rrPos.GetString(), f, 3) == 3)
                p = {f[0], f[1], f[2]};
            cam->position = p;
            cam->target = Vec3::IsNear(p, {0, 0, 0}, 0.001f) ? Vec3{0, -1, 0} : Vec3{0, 0, 0};
            cam->SetUpVector({0, 1, 0});
            cam->fov = CameraVerticalFov(cvars::cam_rrFov.GetFloat());
            break;
        }
        case 11:
            if (world.IsValid(boundEntity)) {
                cam->Transform(EntityWorld(boundEntity));
                // Remembered so that Update goes on carrying this camera with the entity after
                // another mode has become active.
                boundCamera = cam;
            }
            break;
        default: break;
    }
    if (!listenerPlaced)
        PlaceListenerAtActive();
}

// ---- Character camera -----------------------------------------------------------

bool Cameras::FixedFraming(Vec3* offset) const
{
    // Reads the fixed offset from the framed point to the camera. Text without three numbers, or
    // three zeros, means that fixed framing is off, and offset is not written.
    float f[3];
    if (ParseFloats(cvars::cam_charFixedPos.GetString(), f, 3) != 3)
        return false;
    if (f[0] == 0.0f && f[1] == 0.0f && f[2] == 0.0f)
        return false;
    *offset = {f[0], f[1], f[2]};
    return true;
}

// Turns characterLook by mouse and sticks; UpdateCharacterCamera then builds the view from it.
// Nothing turns while game time stands still or another control mode is on. With fixed framing the
// input is ignored and the look is the reversed offset.
void Cameras::UpdateCharacterLook(float gameFrameTime)
{
    const ViewWorld& world = GetViewWorld();
    const CameraWorld& cworld = GetCameraWorld();
    const EntityId p1 = cworld.GetPlayerCharacter(0), p2 = cworld.GetPlayerCharacter(1);
    if (!world.IsValid(p1) && !world.IsValid(p2))
        return;
    if (gameFrameTime == 0.0f || GetControlMode() != kControlCharacterCamera)
        return;
    Vec3 offset;
    if (FixedFraming(&offset)) {
        characterLook = -offset.GetNormalized();
        return;
    }
    if (!world.IsValid(p1))
        return;
    // Stick input is a rate, so a long frame is capped at a thirtieth of a second to limit the
    // jump. Mouse input is already a distance and is not multiplied by the time.
    const float dt = std::min(gameFrameTime, 0.033333335f);
    const float rx = input.sticks[0], ry = input.sticks[1], lx = input.sticks[2];
    const float right = cvars::xinput_rightStickSence.GetFloat();
    // Multiplying by the absolute value squares the stick and keeps its sign: -0.5 acts as -0.25,
    // which gives finer control near the center. The vertical axis turns at a quarter of the
    // horizontal rate.
    float v = input.mouseDelta[1] - 0.25f * std::fabs(ry) * ry * right * dt;
    float h = input.mouseDelta[0] + std::fabs(rx) * rx * right * dt;
    // The left stick helps to turn the view only while the right one rests. Its share grows by 0.4
    // per second, reaching full strength after 2.5 seconds, and any use of the right stick sets it
    // back to zero.
    if (std::fabs(rx) > 0.001f)
        leftStickRamp = 0.0f;
    else
        leftStickRamp = std::min(1.0f, leftStickRamp + 0.4f * dt);
    h += std::fabs(lx) * lx * cvars::xinput_leftStickSence.GetFloat() * leftStickRamp * dt;
    if (!cvars::cl_inverseY.GetBool())
        v = -v;
    if (std::fabs(v) <= 0.001f && std::fabs(h) <= 0.001f)
        return;
    const float sens = cvars::mouse_sensitivity.GetFloat();
    Matrix44 r;
    r.SetRotationY(sens * h);
    const Vec3 turned = r.TransformVector(characterLook);
    // Pitch is negative when looking down, which is where a camera above the character points, so
    // cam_charVertAngUp sets the lower limit. Settings of 60 up and 30 down allow -60 to 30
    // degrees. If the limits cross, the pitch is pinned to the lower one.
    const float lo = -cvars::cam_charVertAngUp.GetFloat() * kPi / 180.0f;
    float hi = cvars::cam_charVertAngDown.GetFloat() * kPi / 180.0f;
    if (hi < lo)
        hi = lo;
    // The inner clamp matters because rounding in the rotation can push y slightly beyond 1, where
    // asin gives NaN.
    const float pitch = Clamp(std::asin(Clamp(turned.y, -1.0f, 1.0f)) + sens * v, lo, hi);
    const Vec3 hz = Vec3{turned.x, 0, turned.z}.GetNormalized();
    // Rebuilt from pitch and level heading, so the vector keeps unit length and errors do not
    // build up over many frames.
    characterLook = {std::cos(pitch) * hz.x, std::sin(pitch), std::cos(pitch) * hz.z};
}

// Places the character camera in one of two ways. With fixed framing it looks at the middle of the
// characters from a set direction; otherwise it hangs behind the first player's shoulder, is
// shortened by collisions and is blended in after a cut.
void Cameras::UpdateCharacterCamera(float dt)
{
    const ViewWorld& world = GetViewWorld();
    CameraWorld& cworld = GetCameraWorld();
    rend::Camera* cam = characterCamera.get();
    if (!cam)
        return;
    const EntityId p1 = cworld.GetPlayerCharacter(0), p2 = cworld.GetPlayerCharacter(1);
    const bool has1 = world.IsValid(p1), has2 = world.IsValid(p2);
    Vec3 offset;
    if (FixedFraming(&offset)) {
        const float f = Clamp(cvars::cam_fovInit.GetFloat(), 30.0f, 150.0f);
        cam->fov = CameraVerticalFov(f);
        float v, h;
        Fovs(*cam, &v, &h);
        // The narrower half-angle is used, so that the points fit in both directions of the
        // picture.
        const float a = std::min(v, h) / 2.0f;
        const Vec3 dir = -offset.GetNormalized();
        std::vector<Vec3> points;
        if (has1)
            points.push_back(world.GetPos(p1));
        if (has2)
            points.push_back(world.GetPos(p2));
        if (points.empty())
            cworld.GetCharacterPositions(&points);
        // Nothing to frame: the camera keeps its place.
        if (points.empty())
            return;
        Vec3 framed;
        for (const Vec3& p : points)
            framed += p;
        framed = framed * (1.0f / float(points.size()));
        float length = offset.Length();
        for (const Vec3& p : points) {
            const Vec3 e = p - framed;
            const float along = e.Dot(dir);
            const Vec3 perpendicular = e - dir * along;
            // The distance at which this point reaches the edge of the view. A point 2 units along
            // the axis and 5 beside it, with a half-angle whose tangent is 0.625, needs 2 + 8 =
            // 10. The configured offset's length is the least distance used.
            const float needed = std::fabs(along) + perpendicular.Length() / std::tan(a);
            length = std::max(length, needed);
        }
        offset = offset.GetNormalized() * length;
        cam->position = framed + offset;
        cam->target = framed;
        cam->SetUpVector({0, 1, 0});
        const Vec3 ear = framed + Vec3{0, cvars::cam_charVertOffs.GetFloat(), 0};
        cworld.SetListener(ear, (ear - cam->position).GetNormalized(), {0, 1, 0}, {});
        return;
    }
    if (!has1)
        return;
    const float D = cvars::cam_charDist.GetFloat();
    const CharacterOffsets o =
        ComputeCharacterOffsets(D, cvars::cam_charHorOffs.GetFloat(), cvars::cam_charMinHorOffs.GetFloat());

    const float f = Clamp(cvars::cam_fovInit.GetFloat(), 30.0f, 150.0f) * kPi / 180.0f;
    // Eases toward the configured angle by a fraction of the gap per frame; an inertia of 5 at
    // 0.02 seconds closes a tenth of it. The cap at 1 prevents overshoot in a long frame.
    characterFov += (f - characterFov) * std::min(1.0f, cvars::cam_charFovInert.GetFloat() * dt);
    cam->fov = 2.0f * std::atan(0.625f * std::tan(characterFov / 2.0f));

    const Vec3& l = characterLook;
    cworld.SetListener(cworld.GetListenerPoint(p1), l, {0, 1, 0}, {});

    Vec3 pivot = world.GetPos(p1);
    Vec3 attachment;
    if (cworld.GetAttachment(p1, "lp_camera", &attachment))
        pivot = attachment;
    pivot.y += cvars::cam_charVertOffs.GetFloat();
    // The level right-hand direction of the look: (0, 0, 1) gives (1, 0, 0).
    const Vec3 right = Vec3{l.z, 0, -l.x}.GetNormalized();
    const Vec3 aim = pivot + right * o.minimum;
    const Vec3 wanted = pivot + right * o.horizontal - l * o.back;

    // The arm shortens with the cosine of the pitch, so the camera comes closer when looking
    // steeply up or down. With D = 3 and l.y = 0.6 it is 2.4. Only the direction of wanted is used
    // below, not its length.
    const float w = D * std::sqrt(std::max(0.0f, 1.0f - l.y * l.y));
    float distance = w;
    // A negative value means that no distance is known yet, so the first frame starts at full
    // length.
    if (rememberedDistance < 0)
        rememberedDistance = w;
    if (cvars::cam_charDistInert.GetFloat() != 0.0f) {
        // The remembered distance includes the shortening by last frame's collision, so the camera
        // glides back out once the obstacle is gone. With zero inertia it returns at once.
        rememberedDistance += (w - rememberedDistance) * std::min(1.0f, cvars::cam_charDistInert.GetFloat() * dt);
        distance = rememberedDistance;
    }
    const Vec3 free = aim + (wanted - aim).GetNormalized() * distance;
    Vec3 position = free;

    float v, h;
    Fovs(*cam, &v, &h);
    const float F = std::max(v, h);
    const float c = std::cos(F / 2.0f);
    // The radius grows with the wider field of view; at 90 degrees c * c is 0.5 and r equals the
    // near distance. The sweep adds 0.03 to it.
    const float r = cam->nearZ / (2.0f * c * c);
    if (SweepCamera(aim, &position, r + 0.03f, cvars::cam_collideOnlyStatic.GetBool(), p1)) {
        const Vec3 d = (free - aim).GetNormalized();
        // After a hit the eye moves back out along the arm by up to r, but not past the
        // unobstructed position.
        position += d * std::min(r, (free - position).Length());
    }
    // The lower limit of 0.1 also keeps the value from ever looking like the negative mark for an
    // unknown distance.
    rememberedDistance = std::max(0.1f, (position - aim).Length());
    // The target lies at least one unit ahead, so eye and target stay apart even when a wall has
    // pushed the camera in.
    Vec3 target = position + l * std::max(rememberedDistance, 1.0f);
    BlendCharacterCamera({0, 1, 0}, dt, &position, &target);
    cam->position = position;
    cam->target = target;
    cam->SetUpVector({0, 1, 0});
}

// Stores the view shown now as the origin of a blend. It has to be called while the old view is
// still in the active camera, since the values are copied at once.
void Cameras::StartBlend()
{
    if (!active)
        return;
    blendFactor = 1.0f;
    blendPosition = active->position;
    blendTarget = active->target;
    blendUp = active->up;
}

void Cameras::BlendCharacterCamera(const Vec3& upIn, float dt, Vec3* position, Vec3* target)
{
    const float time = cvars::cam_blendTime.GetFloat();
    if (time <= 0.0f)
        return;
    // Runs from 1 down to 0 over cam_blendTime: with 0.5 seconds and a frame of 0.1 the first step
    // leaves 0.8, the share of the old view. Once it is used up, position and target pass through
    // unchanged.
    blendFactor -= dt / time;
    if (blendFactor <= 0.0f)
        return;
    const float t = blendFactor;
    // The view is blended from the camera's own, unblended direction.
    const Vec3 view = *target - *position;
    Vec3 up = upIn;
    *position += (blendPosition - *position) * t;
    up += (blendUp - up) * t;
    const float length = view.Length();
    const float originLength = (blendTarget - blendPosition).Length();
    // Length and direction of the view are blended apart from each other. Blending the target
    // points directly would pull the target close to the eye when the two views point in opposite
    // directions.
    const float blended = length + (originLength - length) * t;
    const Quat from = Quat::FromDirection(view.GetNormalized());
    const Quat to = Quat::FromDirection((blendTarget - blendPosition).GetNormalized());
    const Quat q = Quat::Slerp(from, to, t);
    *target = *position + Quat::Rotate(q, {0, 0, -1}).GetNormalized() * blended;
}

// Puts the active camera at a seat point fixed to the vehicle and lets its gaze lag behind the
// turns. Each early return leaves the camera as it was; only a missing player also changes the
// mode.
void Cameras::UpdateCabinView(float dt)
{
    const ViewWorld& world = GetViewWorld();
    CameraWorld& cworld = GetCameraWorld();
    if (!cworld.HasGameLogic())
        return;
    const EntityId player = world.GetLocalPlayer();
    if (!world.IsValid(player)) {
        cvars::cam_mode.SetInt(1);
        return;
    }
    CameraVehicle v;
    if (!cworld.GetVehicle(player, &v) || !v.cabinAllowed)
        return;
    const RelativeCameraEntry* e =
        relativeCameras ? relativeCameras->Find(cvars::cam_cabinRelative.GetString()) : nullptr;
    if (!e || !active)
        return;
    const Quat q = v.world.GetQuat();
    if (cabinFirstFrame) {
        cabinRotation = q;
        cabinFirstFrame = false;
    }
    // Half the steering angle, as a quaternion needs it. A term of 0.4 at full steering of 1 gives
    // -0.2, a turn of -0.4 radians about the vehicle's vertical axis.
    const float s = -0.5f * cvars::cam_cabinSteerTerm.GetFloat() * v.steering;
    const Quat turned = Quat::Multiply(q, Quat(0, std::sin(s), 0, std::cos(s)));
    // The clamp keeps the slerp factor between 0 and 1, so a long frame lands on the turned
    // rotation and does not swing past it.
    cabinRotation = Quat::Slerp(cabinRotation, turned, Clamp(cvars::cam_cabinInert.GetFloat() * dt, 0.0f, 1.0f));
    const Vec3 at = v.world.GetTranslation();
    // The target uses the eased rotation but the eye uses the vehicle's own, so the seat stays
    // rigid in the cabin while the view swings after it.
    active->target = at - Quat::Rotate(cabinRotation, e->focus);
    active->position = at - Quat::Rotate(q, e->dist);
    active->SetUpVector(Quat::Rotate(q, {0, 1, 0}));
    // The listener faces the way the vehicle does and not along the lagging view, and takes the
    // vehicle's velocity.
    cworld.SetListener(active->position, v.facing, {0, 1, 0}, world.GetVelocity(v.entity));
}

}  // namespace vk2
