#pragma once
// The game's application object: a listener on the message bus that does
// all its work in OnMessage — the game start on the start broadcast, the
// game end on the exit broadcast, the frame on the tick, and a fixed set of
// posted messages (window and input events, level and save requests,
// display-mode changes).
#include <cstdint>
#include <memory>
#include <vector>

#include "app/input/input_glue.h"
#include "core/kernel/message_bus.h"
#include "entity/save_names.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "game/logo_slideshow.h"
#include "game/model_pack_storage.h"
#include "game/shell_hooks.h"

namespace vk2 {

class MainWindow;
class OptionList;
class CVar;
class Cameras;
class ChessCamera;
class ChessBoardController;
class ChessCameraBoard;

// Messages the application handles (besides the kernel's 0, 1 and 2).
enum : int32_t {
    kMsgLoadLevel = 121,
    kMsgRestartLevel = 122,
    kMsgLoadGame = 123,
    kMsgSaveGame = 124,
    kMsgRenderSync = 125,
    kMsgChangeModelPacks = 126,
    kMsgLevelLoadFailed = 50013,
    kMsgLoadingScreen = 50004,
    kMsgLogoSlidesDone = kMsgSlideshowEnded,
    kMsgLeaveLevel = 50034,
};


// A capture asked for while another runs: taken in order once it ends.
struct ScreenshotRequest {
    int32_t state = 0;  // the kind's first state
    FixedString<251> name;
    int32_t tiles = 1;
    int32_t width = 0, height = 0;
    bool hideOverlays = false;
};

struct ScreenshotState {
    int32_t state = 0;      // 0 idle; advanced by one every rendered frame
    int32_t tiles = 1;      // tiles per side
    FixedString<251> name;  // file name without extension; "LAN" goes to the remote console
    int32_t width = 0, height = 0;  // fixed-size modes
    void* texture = nullptr;        // the texture of the capture (a rend::Texture)
    void* retiredTexture = nullptr; // finished on the render worker, released on the main thread
    bool hideOverlays = false;
    int32_t tileCounter = 0;
    float tile[4] = {-1, -1, 1, 1};  // left, top, right, bottom in device coordinates
    int32_t margin = 0;
    // The cube shot's settings while it runs, put back by the main thread
    // once it is done.
    bool cubeSettingsSaved = false;
    bool cubeSettingsRestore = false;
    // Main thread: the settings were made, so the next frame draws the faces.
    bool cubeFacesNext = false;
    int32_t savedDrawCubemap = 0;
    float savedCubemapFarPlane = 0.0f;
    // The model preview views: the orbit round the preview entity, and the
    // settings and camera they change, put back once the last view is taken.
    Vec3 previewCentre;
    float previewDistance = 0.0f;
    bool previewRestore = false;
    int32_t savedExposureAuto = 0, savedDrawPostEffects = 0, savedDrawShadows = 0, savedMsaa = 0;
    int32_t savedDebugShading = 0;
    float savedExposure = 0.0f;
    Vec3 savedCameraPosition, savedCameraTarget, savedCameraUp;
    std::vector<ScreenshotRequest> queued;
};

class GameApp : public BusListener {
public:
    GameApp(MainWindow* mainWindow, OptionList* options);
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    void OnMessage(const BusMessage& message) override;
    void Init();
    void Shutdown();
    void Frame();
    // Counted: the cursor follows a counter of shows and hides.
    void ShowCursor(bool show, bool counted = false);

    // Level operations: the first start, loading, restarting and unloading
    // a level, saved games, the campaign's voice-over bank.
    void StartGame(int32_t slidesValue);
    bool LoadLevel(const char* name, bool notifyClients, bool waitForServer);
    bool LoadScene(const char* name, bool notifyClients, bool waitForServer, bool restoring);
    bool UnloadLevel();
    bool ReloadLevel(bool restoring);
    void RestartLevel();
    bool LoadGameFromFile(const char* path);
    bool SaveGameToFile(const char* path);
    void OnLoadCampaign();
    void NotifyLevelStarted();
    // The chess sets' packs (message 126), chosen by the prototype script.
    void LoadModelPacks(int32_t flatSet, int32_t classicSet, int32_t animSet);
    // The default pack in slot 0, then the packs the prototype script lists.
    void LoadLevelModelPacks(bool notifyClients);
    // The path of a saved game: the user folder, "Saves", the name (when
    // not empty), "test.sav". False for a name that is not one folder name.
    static bool SaveGamePath(const char* name, PathString& path);

    MainWindow* mainWindow;
    OptionList* options;
    Vec3 cameraPoint{0, 0, 0};
    float viewFov = 1.0471976f;
    float viewAspect = 1.3333334f;
    float mouseDelta[2] = {0, 0};
    bool mouseButtons[3] = {};
    bool noLevel = true;
    int32_t levelStartState = 0;
    FixedString<251> campaignBank;
    ModelPackStorage modelPacks;
    // The logo slides and the other slideshows.
    LogoSlideshow slideshow;
    bool deviceReady = false;
    int renderJobSlot = -1;  // -1: no render job outstanding
    ScreenshotState screenshot;

    // Previous frame's cursor and raw mouse values (the first frame uses
    // its own).
    bool haveCursor = false;
    int32_t lastCursor[2] = {0, 0};
    bool haveRawMouse = false;
    bool cursorWasKnown = false;
    float lastRawMouse[2] = {0, 0};
    // Frame start and real frame time of the current frame.
    float frameStart = 0, frameTime = 0;
    uint32_t renderedFrames = 0;
    // This frame's step times so far (the update and the recording), handed
    // to the render job with the frame.
    FrameStepTimes stepTimes;

    // The camera manager, the input glue, and the chess board's camera and
    // controller that the camera manager reaches through `board`.
    std::unique_ptr<Cameras> cameras;
    InputGlue input;
    std::unique_ptr<ChessCamera> chessCamera;
    std::unique_ptr<ChessBoardController> boardController;
    std::unique_ptr<ChessCameraBoard> board;
};

// The running application object (null outside the Application's life).
GameApp* GetGameApp();
void SetGameApp(GameApp* game);

// Waits for the render job of the previous frame, if one is outstanding,
// runs the releases that waited for it and makes the calling thread the
// device's owner. Called from the render job itself it waits for nothing.
void WaitRenderJobs();
// The worker half of the frame: owns the device around RenderFrame.
void RenderJob(void* game, void*);
void StepPhysics(float gameDelta);
void FilterMouse(GameApp& game);

// Change callbacks of the map settings: call UI:MinimapSetOrientation /
// UI:MaximapSetMode with the value and the player (0, or 1 for "_1").
bool OnMinimapOrientationChanged(CVar* variable, uint32_t userData);
bool OnMaximapModeChanged(CVar* variable, uint32_t userData);

}  // namespace vk2
