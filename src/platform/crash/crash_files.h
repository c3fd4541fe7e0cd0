#pragma once
// File work of the crash report, on stack storage only (no engine heap or
// locks), so it can run inside a fault handler.
#include <cstddef>

namespace vk2::plat {

// Copies every file of sourceDir whose name matches pattern (ignoring
// case) into targetDir under the same name, replacing existing files.
// Returns the number of files copied.
int CopyMatchingFiles(const char* sourceDir, const char* pattern, const char* targetDir);

// Creates (truncating) a file for the report; -1 on failure.
int CreateReportFile(const char* path);

// Local time as "%04d.%02d.%02d %02d.%02d.%02d".
void FormatLocalTimeStamp(char* out, size_t capacity);

}  // namespace vk2::plat
