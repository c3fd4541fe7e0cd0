#pragma once
// Crash reports. A fault that nothing handles reaches CrashFilter, which
// writes a report folder "Exceptions/<local time>" in the user folder: copies
// of the user folder's "*.log" files, "<program>.stack.txt" with the fault,
// the registers and the call stack, and "<program>.report.txt", a report of
// our own in place of a minidump (signal, fault details, every general
// register, the raw bytes at the stack pointer and the process's memory
// map). With fault messages suppressed the stack text goes to stderr and no
// folder is made. Once a fault has happened only async-signal-safe work is
// done (stack storage and system calls: no heap, no stdio, no locks), so a
// fault inside malloc still gets its report. What needs more (the time
// zone, the program's name, the loader's set-up) is prepared at start-up;
// function names stay mangled, for "c++filt" to turn into C++ text.
#include <cstddef>
#include <cstdint>

#include "core/text/fixed_string.h"
#include "platform/crash/crash_signals.h"

namespace vk2 {

struct CrashReport {
    PathString folder;
    PathString stackPath;
    PathString dumpPath;
    bool folderMade = false;

    // Builds the paths from the current time; with makeFolder, creates the
    // folder and copies the user folder's log files into it. Safe inside
    // the fault handler.
    bool Init(bool makeFolder);
    void Cleanup();
    // Writes the stack text to fd, or to stackPath when fd is -1.
    bool WriteStackText(const plat::CrashInfo* info, int fd);
    // Writes the report of our own to dumpPath.
    bool WriteMinidump(const plat::CrashInfo* info);
};

// The unhandled-fault filter; returns 0 (continue the search), so that the
// system's own handling ends the process.
int CrashFilter(const plat::CrashInfo& info);
// The handler of pure virtual calls: a message box, then the process ends
// with exit code 3.
[[noreturn]] void PureCallHandler();

const char* ExceptionCodeName(uint32_t code);
// "Write to inaccessible address 0x..." / "Read from inaccessible address
// 0x..." for an access violation, "None" for every other code.
void AccessViolationDetail(const plat::CrashInfo& info, char* out, size_t capacity);

// The folder that holds "Exceptions" and the log files: the user folder of
// the system folders unless one is set here (null goes back to it).
void SetCrashUserFolder(const char* folder);

// Reads what a report needs and cannot get inside the fault handler: the
// local time zone's offset and the program's name. InstallCrashHandlers
// runs it.
void PrepareCrashReports();

// The handlers the kernel installs at start-up and removes at shutdown.
void InstallCrashHandlers();
void RemoveCrashHandlers();

// Build text shown in the stack text's header.
const char* CrashBuildText();

}  // namespace vk2
