#pragma once
// The file-access print listener: while `file_logAccess` is on, every file
// the file server opens is printed to the console as "[r] path" or
// "[w] path".
#include <cstdint>

#include "core/files/file_access_listener.h"

namespace vk2 {

class CVar;

class FileAccessPrinter : public FileAccessListener {
public:
    void OnFileOpen(const char* path, const char* flag) override;
    void OnAsyncRead(const char* path, int offset, int size) override;
};

// Change callback of file_logAccess: a true value installs the printer as
// the file server's listener, a false one removes any listener. Always
// accepts.
bool OnFileLogAccessChanged(CVar* variable, uint32_t userData);

}  // namespace vk2
