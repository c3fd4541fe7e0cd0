#pragma once
// File and process work of the crash report. Everything but PrepareLocalTime
// is async-signal-safe: stack storage and plain system calls only (no heap,
// no stdio, no locks, no time-zone file), so it runs inside a fault handler
// even when the fault struck with the C library's heap lock held.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

// The descriptor of the process's standard error.
constexpr int kStandardError = 2;

// Copies every file of sourceDir whose name matches pattern (ignoring
// case) into targetDir under the same name, replacing existing files.
// Returns the number of files copied.
int CopyMatchingFiles(const char* sourceDir, const char* pattern, const char* targetDir);

// Creates (truncating) a file for the report; -1 on failure.
int CreateReportFile(const char* path);
// Appends the whole of a file (read as it stands, e.g. "/proc/self/maps").
void CopyFileToDescriptor(int fd, const char* path);
// Flushes a report file to the disk and closes it.
void FinishReportFile(int fd);

// Reads the local time zone's offsets from UTC, now and after its changes
// of the next two years; run at start-up, since local-time conversion reads
// the time-zone file. Without it the stamps are in UTC.
void PrepareLocalTime();
// The same from a given time on (seconds since 1970).
void PrepareLocalTimeFrom(int64_t unixSeconds);
// The current local time as "%04d.%02d.%02d %02d.%02d.%02d", with the
// offsets PrepareLocalTime read.
void FormatLocalTimeStamp(char* out, size_t capacity);
// The same for a given time.
void FormatPreparedLocalTime(int64_t unixSeconds, char* out, size_t capacity);
// The same text for a time in seconds since 1970 and an offset from UTC.
void FormatTimeStamp(int64_t unixSeconds, long utcOffsetSeconds, char* out, size_t capacity);

int ProcessId();
long ThreadId();
// Copies size bytes at address of this process into out without faulting on
// an unreadable address; returns the number of bytes copied.
size_t ReadOwnMemory(uintptr_t address, void* out, size_t size);
// Ends the process at once with the exit code: no exit handlers, no flush.
[[noreturn]] void EndProcessNow(int code);

}  // namespace vk2::plat
