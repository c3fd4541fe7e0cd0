/*
 * Each step that can fail returns its own result, and the target is touched only by the final
 * rename, after the temporary is closed.
 */
#include "core/files/replace_file.h"

#include <cerrno>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "platform/fs/file_system.h"

namespace vk2 {

ReplaceFileResult WriteFileReplacing(const char* name, const void* data, uint32_t size, PathString& target,
                                     PathString& temp) {
    FileServer::GetFullPath(name, target);
    temp.Clear();
    // The 4 is the length of ".tmp", so the Append below always fits.
    if (target.IsEmpty() || target.Length() + 4 > PathString::Capacity())
        return ReplaceFileResult::kPathTooLong;
    temp = target;
    temp.Append(".tmp");

    FileHandle file;
    FileServer::OpenFile(temp.CStr(), file, kStreamWrite);
    if (!file.IsOpen())
        return ReplaceFileResult::kOpenFailed;
    file.SetUnbuffered();
    // errno keeps the reason of the first failure for the caller's message.
    bool ok = file.Write(data, size) == size;
    int error = ok ? 0 : errno;
    // Flush runs even after a failed write, but its errno counts only if the write succeeded.
    if (!file.GetStream()->Flush() && ok) {
        ok = false;
        error = errno;
    }
    file.Close();
    if (!ok) {
        plat::DeleteFilePath(temp.CStr());
        // Close and the deletion may change errno, so the saved value is put back last.
        errno = error;
        return ReplaceFileResult::kWriteFailed;
    }
    if (!plat::RenamePath(temp.CStr(), target.CStr())) {
        const int error = errno;
        plat::DeleteFilePath(temp.CStr());
        errno = error;
        return ReplaceFileResult::kRenameFailed;
    }
    return ReplaceFileResult::kOk;
}

}  // namespace vk2
