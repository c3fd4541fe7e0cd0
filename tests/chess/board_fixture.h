// The board camera and controller under test: the cc_ settings given back
// after each test, the frame clock set by hand, the application's cursor and
// active camera faked, and script tables that record what they are told.
#pragma once

#include <vector>

#include "app/clock/game_clock.h"
#include "app/input/impulse_manager.h"
#include "chess/chess_board_controller.h"
#include "chess/chess_hooks.h"
#include "core/console/cvar_table.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {

// The accessors wrap function-local statics, so their values outlive a test. Install resets the
// camera and the cursor record but leaves X and Y as they were last set.
struct FakeApp {
    static rend::Camera*& Camera()
    {
        static rend::Camera* camera = nullptr;
        return camera;
    }
    static float& X()
    {
        static float x = 0;
        return x;
    }
    static float& Y()
    {
        static float y = 0;
        return y;
    }
    static std::vector<bool>& Cursor()
    {
        static std::vector<bool> shown;
        return shown;
    }
    // Replaces the whole hook table, so set a test's own hooks after this call. The camera is kept
    // as a plain pointer and not owned.
    static void Install(rend::Camera* camera)
    {
        Camera() = camera;
        Cursor().clear();
        ChessGameHooks& h = GetChessGameHooks();
        h = ChessGameHooks();
        h.appExists = [] { return true; };
        // Reads Camera() when called, so a test can swap the active camera after Install.
        h.activeCamera = [] { return Camera(); };
        h.cursorPosition = [](float& x, float& y) {
            x = X();
            y = Y();
            return true;
        };
        h.showCursor = [](bool show) { Cursor().push_back(show); };
    }
};

// SetUp does not install FakeApp; a test that needs the cursor or active camera calls Install
// itself, and TearDown puts the default hooks back either way.
class BoardTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        RegisterStaticCVars();
        // Saved by position: entry i belongs to Settings()[i], and TearDown restores by the same
        // index.
        for (CVar* v : Settings()) saved_.push_back(v->GetString());
        InitImpulseSystem();
        SetControlMode(kControlChessBoard);
        GameClock::delta = 0.016f;
        GameClock::realDelta = 0.016f;
        // Joins its arguments with spaces, so record('dir', 1) is kept as "dir 1".
        ASSERT_TRUE(Run("calls = {} function record(...) local t = {...} calls[#calls + 1] = table.concat(t, ' ') end"));
    }
    void TearDown() override
    {
        SetControlMode(0);
        ShutdownImpulseSystem();
        GetChessGameHooks() = ChessGameHooks();
        for (size_t i = 0; i < saved_.size(); ++i) Settings()[i]->SetString(saved_[i].c_str());
        GameClock::delta = GameClock::realDelta = 0.0f;
        ScriptTest::TearDown();
    }
    // A setting that a test changes must be listed here, or its new value carries over into later
    // tests of the same process.
    static std::vector<CVar*>& Settings()
    {
        using namespace cvars;
        static std::vector<CVar*> all = {
            &cc_autorotate, &cc_autorotateSpeed, &cc_autoZoomSpeed, &cc_cameraDistanceOffset, &cc_cameraRotHorizShrink,
            &cc_cameraRotVertShrink, &cc_cameraScreenOffsetX, &cc_cameraScreenOffsetY, &cc_cameraScrollShrink,
            &cc_defDistance, &cc_defHorizAngle, &cc_defPlayerColor, &cc_defVertAngle, &cc_distanceInd, &cc_distanceMax,
            &cc_distanceMin, &cc_fovFar, &cc_fovNear, &cc_ignoreH, &cc_inverseGamepadV, &cc_inverseMouseV,
            &cc_keyboardGrowTime, &cc_keyboardMaxSpeed, &cc_keyboardStartSpeed, &cc_mouseScrollShrink,
            &cc_mouseScrollSpeed, &cc_mouseSensitivityHorizontal, &cc_mouseSensitivityVertical,
            &cc_playerSideChangeSpeed, &cc_speedR, &cc_speedX, &cc_speedZ, &cc_toggle2d3d, &cc_toggle2d3dSpeed,
            &cc_togglePlayerSide, &cc_vertAngleMax, &cc_vertAngleMin, &cc_zoomDiscretStartIndex, &cc_zoomMode,
            &sv_splitScreenControllerMode, &mouse_sensitivity};
        return all;
    }
    // The calls the recording script functions received, one text each.
    std::vector<std::string> Calls()
    {
        // A missing calls table gives an empty list; otherwise entries are read from index 0 until
        // the first one that yields no string.
        std::vector<std::string> out;
        ScriptDict calls;
        if (!ScriptDict::GetGlobalTable(calls, "calls")) return out;
        const char* text = nullptr;
        for (int i = 0; calls.GetStringAt(i, text); ++i) out.push_back(text);
        return out;
    }
    // Swapping in a new table is enough, because record looks up the global calls each time it
    // runs.
    void ClearCalls() { ASSERT_TRUE(Run("calls = {}")); }

    LogCapture log;

private:
    std::vector<std::string> saved_;
};

}  // namespace vk2::test
