#pragma once
// Script natives of the save and load menus and of small file utilities:
// the save folders in the user folder, file times, writing, deleting and
// moving files and folders, name unification and opening documents with
// the desktop.
//
// WriteStringToFile, DeleteFile, DeleteFolder and MoveFile take paths
// relative to the user folder, below its "Saves" or "profiles" folder
// ("Saves/slot1/notes.txt"); an absolute path, a "." or ".." component or
// any other folder is refused with a logged error naming the script.
#include <cstdint>

namespace vk2 {

struct NativeArgs;

namespace natives {

int GetSaveFolders(NativeArgs* a);
int AnySavedGamesExist(NativeArgs* a);
int GetUserGameFolder(NativeArgs* a);
int FileExists(NativeArgs* a);
int CompareFileTime(NativeArgs* a);
int FileTimeToLocalTime(NativeArgs* a);
int WriteStringToFile(NativeArgs* a);
int DeleteFile(NativeArgs* a);
int DeleteFolder(NativeArgs* a);
int MoveFile(NativeArgs* a);
int GetFileNameUnified(NativeArgs* a);
int ShellExecute(NativeArgs* a);

}  // namespace natives

// A file time as scripts carry it: the low and high 32 bits, each as a
// signed 32-bit number.
inline uint64_t FileTimeFromHalves(int32_t low, int32_t high)
{
    return (uint64_t(uint32_t(high)) << 32) | uint32_t(low);
}
// -1, 0 or 1 as the first time is earlier than, equal to or later than the
// second.
inline int CompareFileTimes(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Logs at the error level "<text> <system message of the error code>".
void LogLastError(int errorCode, const char* text);

}  // namespace vk2
