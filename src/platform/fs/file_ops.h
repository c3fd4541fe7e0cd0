#pragma once
// File and folder operations that report why they failed: each sets the
// calling thread's last error code (LastErrorCode) on failure. Paths take
// either separator and resolve as in file_system.h.
#include <cstddef>

namespace vk2::plat {

// The calling thread's last error code (errno).
int LastErrorCode();
// The system's message for an error code, cut to capacity - 1 characters.
const char* ErrorCodeText(int code, char* out, size_t capacity);

// Removes a file (never a folder).
bool RemoveFile(const char* path);
// Removes an empty folder.
bool RemoveFolder(const char* path);

enum class MoveResult : int {
    kMoved = 0,
    kTargetNotReplaceable,  // the target exists and is a folder
    kFailed,                // the move itself failed
};
// Moves or renames a file or folder. An existing target file is replaced
// in the same step (nothing is deleted first, so a failed move keeps it);
// an existing target folder is never replaced.
MoveResult MoveReplacing(const char* from, const char* to);

}  // namespace vk2::plat
