/*
 * Holds the installed camera world, board and picker feed as plain pointers it does not own, so an
 * owner must set null, which restores the empty defaults, before its object dies.
 */
#include "app/cameras/camera_world.h"

namespace vk2 {

namespace {
CameraWorld g_emptyWorld;
CameraBoard g_emptyBoard;
CameraWorld* g_world = &g_emptyWorld;
CameraBoard* g_board = &g_emptyBoard;
PickerFeed g_pickerFeed = nullptr;
}  // namespace

CameraWorld& GetCameraWorld() { return *g_world; }
void SetCameraWorld(CameraWorld* world) { g_world = world ? world : &g_emptyWorld; }
CameraBoard& GetCameraBoard() { return *g_board; }
void SetCameraBoard(CameraBoard* board) { g_board = board ? board : &g_emptyBoard; }
void SetPickerFeed(PickerFeed feed) { g_pickerFeed = feed; }
PickerFeed GetPickerFeed() { return g_pickerFeed; }

}  // namespace vk2
