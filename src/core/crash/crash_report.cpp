/*
 * Turns a fatal fault into readable text reports, written from inside the fault handler. Work that
 * can be done early, such as finding the program name, runs when the handlers are installed, and
 * the results wait in file-level variables. On a fault, CrashFilter builds a CrashReport, whose
 * Init must come first because it sets the paths that the two writers open. Output then goes
 * through Put to a raw descriptor. Pure virtual calls take a separate route that shows a message
 * and ends the process without a report.
 */
#include "core/crash/crash_report.h"

#include <cstdarg>
#include <cstring>

#include "core/kernel/kernel_hooks.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "platform/crash/backtrace.h"
#include "platform/crash/crash_files.h"
#include "platform/crash/safe_format.h"
#include "platform/fs/file_system.h"
#include "platform/os/executable_path.h"
#include "platform/os/message_box.h"

namespace vk2 {

namespace {

constexpr int kMaxFrames = 128;
PathString g_userFolder;
// Kept apart from the path so that an empty but non-null folder still counts as a choice.
bool g_userFolderSet = false;
// The executable's base name, read at start-up.
PathString g_programName("program");
const char kRule[] = "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-";

// Formats into a stack buffer, then straight to the descriptor; no stdio,
// no heap (this runs inside the fault handler).
void Put(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One call formats into one 2048-byte buffer, so long output has to be split over several calls,
// as the writers below do line by line.
void Put(int fd, const char* format, ...)
{
    char line[2048];
    va_list args;
    va_start(args, format);
    size_t n = plat::SafeVFormat(line, sizeof line, format, args);
    va_end(args);
    plat::WriteAll(fd, line, n);
}

// uint64_t is unsigned long on some 64-bit platforms, while %llX expects unsigned long long. The
// cast keeps the variadic arguments matched to the format on all of them.
unsigned long long U(uint64_t v)
{
    return static_cast<unsigned long long>(v);
}

// Function names are written mangled with their offset ("_ZN3vk24MainEv+0x1d"):
// "c++filt" turns them into C++ text.
void WriteFrame(int fd, uintptr_t pc)
{
    // A zero entry prints nothing, but the caller's loop still counts it towards its frame limit.
    if (pc == 0)
        return;
    plat::SymbolInfo symbol;
    bool known = plat::SymbolizeAddress(pc, &symbol);
    const char* module = known && symbol.module[0] ? symbol.module : "(modulename not available)";
    // The module and function are tested separately: an address inside a known module without a
    // function name still shows the module, with a placeholder for the function.
    if (known && symbol.function[0])
        Put(fd, "%p (%s): %s: %s+0x%llx\r\n", reinterpret_cast<void*>(pc), module, "(filename not available)",
            symbol.function, U(symbol.displacement));
    else
        Put(fd, "%p (%s): %s: %s\r\n", reinterpret_cast<void*>(pc), module, "(filename not available)",
            "(function-name not available)");
}

}  // namespace

// The date and time are those of compiling this source file, so a build that recompiles other
// files alone keeps the old stamp.
const char* CrashBuildText()
{
#ifdef NDEBUG
    return " release build local (" __DATE__ " " __TIME__ ")";
#else
    return " debug build local (" __DATE__ " " __TIME__ ")";
#endif
}

// Returns a string literal for every code, never null, so the result can go straight to %s and
// needs no freeing.
const char* ExceptionCodeName(uint32_t code)
{
    switch (code) {
    case 0x80000002u: return "Datatype misalignment";
    case 0x80000003u: return "Breakpoint";
    case 0x80000004u: return "Single step";
    case 0xC0000005u: return "Access violation";
    case 0xC0000006u: return "In page error";
    case 0xC000001Du: return "Illegal instruction";
    case 0xC0000025u: return "Noncontinuable exception";
    case 0xC0000026u: return "Invalid disposition";
    case 0xC000008Cu: return "Array bounds exceeded";
    case 0xC000008Du: return "Floating-point denormal operand";
    case 0xC000008Eu: return "Floating-point divide by zero";
    case 0xC000008Fu: return "Floating-point inexact result";
    case 0xC0000090u: return "Floating-point invalid operation";
    case 0xC0000091u: return "Floating-point overflow";
    case 0xC0000092u: return "Floating-point stack check";
    case 0xC0000093u: return "Floating-point underflow";
    case 0xC0000094u: return "Int divide by zero";
    case 0xC0000095u: return "Int overflow";
    case 0xC0000096u: return "Priv instruction";
    case 0xC00000FDu: return "Stack overflow";
    default: return "!UNDEFINED!";
    }
}

// The address is padded to the pointer width, two hex digits per byte. With 8-byte pointers, a
// write to 0x10 gives "Write to inaccessible address 0x0000000000000010". Other exception codes
// give "None".
void AccessViolationDetail(const plat::CrashInfo& info, char* out, size_t capacity)
{
    if (info.exceptionCode != 0xC0000005u) {
        plat::SafeFormat(out, capacity, "None");
        return;
    }
    plat::SafeFormat(out, capacity, "%s 0x%0*llX",
             info.writeAccess ? "Write to inaccessible address" : "Read from inaccessible address",
             static_cast<int>(sizeof(void*) * 2), U(info.faultAddress));
}

// Takes effect at the next Init. Passing null drops the override, and Init goes back to the system
// user folder.
void SetCrashUserFolder(const char* folder)
{
    g_userFolder.Assign(folder);
    g_userFolderSet = folder != nullptr;
}

void PrepareCrashReports()
{
    plat::PrepareLocalTime();
    // The result is dropped here; Init asks again during a fault if no folder was set.
    GetSystemFolders();
    char exe[512];
    // A path that fills the buffer may have been cut, and with it the name.
    size_t exeLength = plat::ReadExecutablePath(exe, sizeof exe);
    // With 512 bytes, lengths 1 to 510 are accepted. Otherwise the name stays "program", so the
    // report files still get a usable name.
    if (exeLength > 0 && exeLength + 1 < sizeof exe)
        g_programName = PathGetBaseName(PathString(exe));
}

// Fills both paths even if the folder cannot be made. With makeFolder false it touches no disk
// folder and always returns true, so success then does not mean that the paths can be opened.
bool CrashReport::Init(bool makeFolder)
{
    const PathString& user = g_userFolderSet ? g_userFolder : GetSystemFolders().userFolder;
    char stamp[64];
    plat::FormatLocalTimeStamp(stamp, sizeof stamp);
    folder = user;
    PathAppendCStr(folder, "Exceptions");
    PathAppendCStr(folder, stamp);
    folderMade = false;
    if (makeFolder) {
        // The file server's directory creation, without its tables.
        folderMade = plat::MakeDirectories(folder.CStr());
        // The logs are copied before any report is written, and the outcome of the copy does not
        // affect the return value.
        if (folderMade)
            plat::CopyMatchingFiles(user.CStr(), "*.log", folder.CStr());
    }
    // "<folder>/<program>.stack.txt" and "<folder>/<program>.report.txt".
    PathString* paths[] = {&stackPath, &dumpPath};
    for (PathString* path : paths) {
        *path = folder;
        path->Append('/');
        path->Append(g_programName.CStr());
    }
    stackPath.Append(".stack.txt");
    dumpPath.Append(".report.txt");
    return !makeFolder || folderMade;
}

void CrashReport::Cleanup()
{
    // Nothing is kept between reports: the symbol lookups open and close
    // their files as they go.
}

// A negative fd makes this open stackPath and finish that file itself; a descriptor passed in
// stays open for its owner. A null info leaves out the exception lines and prints zero registers.
bool CrashReport::WriteStackText(const plat::CrashInfo* info, int fd)
{
    bool created = false;
    if (fd < 0) {
        fd = plat::CreateReportFile(stackPath.CStr());
        if (fd < 0)
            return false;
        created = true;
    }
    Put(fd, "%s\r\n-==\r\n-== Log category   : Unhandled exception info\r\n", kRule);
    Put(fd, "-== Build          : %s\r\n-==\r\n", CrashBuildText());
    if (info) {
        char detail[128];
        AccessViolationDetail(*info, detail, sizeof detail);
        Put(fd, "-== Exception      : 0x%8.8X at address 0x%8.8llX\r\n", info->exceptionCode, U(info->address));
        Put(fd, "-== Exception type : %s %s\r\n", ExceptionCodeName(info->exceptionCode), detail);
    }
    Put(fd, "-==\r\n%s\r\n\r\n", kRule);
    plat::CrashRegisters r{};
    if (info && info->hasRegisters)
        r = info->registers;
    Put(fd, "Registers:\r\n");
    Put(fd, "\tCS:EIP 0x%4.4X:%8.8llX\r\n", r.cs, U(r.ip));
    // Eight digits is a minimum width, not a limit: 0x7FFF12345678 is printed with all twelve.
    Put(fd, "\tSS:ESP 0x%4.4X:%8.8llX\r\n", r.ss, U(r.sp));
    Put(fd, "\tDS:EDI 0x%4.4X:%8.8llX\r\n", r.ds, U(r.di));
    Put(fd, "\tES:ESI 0x%4.4X:%8.8llX\r\n", r.es, U(r.si));
    Put(fd, "\t   EAX        %8.8llX\r\n", U(r.ax));
    Put(fd, "\t   EBX        %8.8llX\r\n", U(r.bx));
    Put(fd, "\t   ECX        %8.8llX\r\n", U(r.cx));
    Put(fd, "\t   EDX        %8.8llX\r\n\r\n", U(r.dx));
    Put(fd, "Callstack:\r\n");

    // The walk starts at the faulting instruction: the frames of the signal
    // delivery above it are left out.
    uintptr_t frames[kMaxFrames + 16];
    // The 16 extra slots make up for skipped leading frames: with 144 captured and the fault at
    // index 16, 128 are still left to print.
    int count = plat::CaptureStack(frames, kMaxFrames + 16);
    // Stays 0 when the faulting address is not among the captured frames, so nothing captured is
    // skipped.
    int first = 0;
    if (info && info->address) {
        for (int i = 0; i < count; ++i)
            if (frames[i] == info->address) {
                first = i;
                break;
            }
        if (first == 0 || frames[first] != info->address)
            WriteFrame(fd, info->address);
    }
    // The limit counts from the first printed frame, not from the start of the capture.
    for (int i = first, written = 0; i < count && written < kMaxFrames; ++i, ++written)
        WriteFrame(fd, frames[i]);
    Put(fd, " \n");
    if (created)
        plat::FinishReportFile(fd);
    return true;
}

// Writes plain text, not a binary dump. A null info still gives the build, process and memory map
// sections.
bool CrashReport::WriteMinidump(const plat::CrashInfo* info)
{
    int fd = plat::CreateReportFile(dumpPath.CStr());
    if (fd < 0)
        return false;
    Put(fd, "Crash report\r\n");
    Put(fd, "Build: %s\r\n", CrashBuildText());
    Put(fd, "Process: %d, thread: %ld\r\n", plat::ProcessId(), plat::ThreadId());
    if (info) {
        Put(fd, "Signal: %d (%s), code %d\r\n", info->signal, plat::SignalName(info->signal), info->signalCode);
        Put(fd, "Exception: 0x%08X %s\r\n", info->exceptionCode, ExceptionCodeName(info->exceptionCode));
        Put(fd, "Fault address: 0x%016llX (%s)\r\n", U(info->faultAddress), info->writeAccess ? "write" : "read");
        Put(fd, "Instruction address: 0x%016llX\r\n", U(info->address));
        // The stack bytes depend on this test too, since they are read from the saved stack
        // pointer.
        if (info->hasRegisters) {
            const plat::CrashRegisters& r = info->registers;
            Put(fd, "\r\nRegisters:\r\n");
            Put(fd, "  rip %016llX  rsp %016llX  rbp %016llX  eflags %016llX\r\n", U(r.ip), U(r.sp), U(r.bp), U(r.flags));
            Put(fd, "  rax %016llX  rbx %016llX  rcx %016llX  rdx %016llX\r\n", U(r.ax), U(r.bx), U(r.cx), U(r.dx));
            Put(fd, "  rsi %016llX  rdi %016llX  r8  %016llX  r9  %016llX\r\n", U(r.si), U(r.di), U(r.r8), U(r.r9));
            Put(fd, "  r10 %016llX  r11 %016llX  r12 %016llX  r13 %016llX\r\n", U(r.r10), U(r.r11), U(r.r12), U(r.r13));
            Put(fd, "  r14 %016llX  r15 %016llX\r\n", U(r.r14), U(r.r15));
            Put(fd, "  cs %04X  ss %04X  fs %04X  gs %04X\r\n", r.cs, r.ss, r.fs, r.gs);
            // The bytes at the stack pointer, copied so that an unreadable
            // stack cannot fault the report.
            unsigned char bytes[512];
            size_t n = plat::ReadOwnMemory(static_cast<uintptr_t>(r.sp), bytes, sizeof bytes);
            Put(fd, "\r\nStack at rsp:\r\n");
            // Rows hold 16 bytes and the last may be shorter: n = 40 gives rows at offsets 0, 16
            // and 32, the last with 8 bytes. If n is 0, the heading stands alone.
            for (size_t i = 0; i < n; i += 16) {
                // A full row needs 19 characters for the address part and 16 times 3 for the
                // bytes, 67 in all, plus the terminator. Widening the rows means enlarging this
                // buffer.
                char line[80];
                size_t at = plat::SafeFormat(line, sizeof line, "  %016llX ", U(r.sp + i));
                for (size_t k = i; k < i + 16 && k < n; ++k)
                    at += plat::SafeFormat(line + at, sizeof line - at, " %02X", bytes[k]);
                Put(fd, "%s\r\n", line);
            }
        }
    }
    // Shows where each module was loaded, which is needed to turn raw addresses into offsets
    // within a module.
    Put(fd, "\r\nMemory map:\r\n");
    plat::CopyFileToDescriptor(fd, "/proc/self/maps");
    plat::FinishReportFile(fd);
    return true;
}

// With fault messages suppressed, the stack text goes to standard error and no folder or file is
// made. Otherwise both files are written, provided that Init could make the folder.
int CrashFilter(const plat::CrashInfo& info)
{
    CrashReport report;
    if (plat::AreFaultMessagesSuppressed()) {
        if (report.Init(false))
            report.WriteStackText(&info, plat::kStandardError);
    } else if (report.Init(true)) {
        // The results are not checked, so a failure here does not stop the second report from
        // being tried.
        report.WriteStackText(&info, -1);
        report.WriteMinidump(&info);
    }
    report.Cleanup();
    return 0;
}

// Must not return, because the pure virtual call has no function to carry on with.
void PureCallHandler()
{
    plat::ShowMessageBox("Application error.", "Application just crashed!\n\nError: Pure virtual call!",
                         plat::MessageBoxIcon::Error);
    // A crash is not a success: the process ends with a failure code.
    plat::EndProcessNow(3);
}

namespace {

// Fits CrashFilter to the callback signature and drops its result.
void OnFault(const plat::CrashInfo& info)
{
    CrashFilter(info);
}

}  // namespace

// Preparation comes before the handlers go in, so that a fault arriving right afterwards finds the
// program name and time data ready.
void InstallCrashHandlers()
{
    PrepareCrashReports();
#if !defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer its own fault reports stay in charge.
    plat::InstallCrashSignalHandlers(OnFault);
#endif
}

void RemoveCrashHandlers()
{
    plat::RemoveCrashSignalHandlers();
}

namespace {

// Joins the kernel's start-up: it installs the handlers at static
// initialisation and removes them at shutdown.
__attribute__((constructor)) void JoinKernel()
{
    // The constructor attribute runs this before main, so no explicit call is needed.
    KernelHooks().exceptionCodeName = ExceptionCodeName;
    JoinCrashHandlers(InstallCrashHandlers, RemoveCrashHandlers);
}

}  // namespace

}  // namespace vk2

// Calls through a pure virtual function end here.
extern "C" void __cxa_pure_virtual()
{
    vk2::PureCallHandler();
}
