#include "core/files/replace_file.h"

#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "platform/fs/file_system.h"

namespace vk2 {

ReplaceFileResult WriteFileReplacing(const char* name, const void* data, uint32_t size, PathString& target,
                                     PathString& temp) {
    FileServer::GetFullPath(name, target);
    temp.Clear();
    if (target.IsEmpty() || target.Length() + 4 > PathString::Capacity())
        return ReplaceFileResult::kPathTooLong;
    temp = target;
    temp.Append(".tmp");

    FileHandle file;
    FileServer::OpenFile(temp.CStr(), file, kStreamWrite);
    if (!file.IsOpen())
        return ReplaceFileResult::kOpenFailed;
    file.SetUnbuffered();
    bool ok = file.Write(data, size) == size;
    ok = file.GetStream()->Flush() && ok;
    file.Close();
    if (!ok) {
        plat::DeleteFilePath(temp.CStr());
        return ReplaceFileResult::kWriteFailed;
    }
    if (!plat::RenamePath(temp.CStr(), target.CStr())) {
        plat::DeleteFilePath(temp.CStr());
        return ReplaceFileResult::kRenameFailed;
    }
    return ReplaceFileResult::kOk;
}

}  // namespace vk2
