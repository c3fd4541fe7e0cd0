/*
 * Catches the process's fault signals, turns the kernel's description of each into a CrashInfo and
 * passes that to one registered callback, then lets the signal's default action end the process.
 * Installation does the work that must not happen inside a fault: it prepares the backtrace,
 * settles the suppression flag and maps the alternate stack. The signal handler then lets one
 * thread at a time claim the report through an atomic thread id. Alternate stacks belong to single
 * threads, so each further thread has to prepare its own and release it itself.
 */
#include "platform/crash/crash_signals.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/crash/backtrace.h"

namespace vk2::plat {

namespace {

// abort() is a deliberate end, not a fault: it keeps its default action.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
// Serves both as the size of the stacks mapped here and as the least size at which a stack the
// thread already has is accepted.
constexpr size_t kAltStackBytes = 256 * 1024;

CrashHandler g_handler = nullptr;
// Entry i holds the action that kSignals[i] had before installation, so both arrays must keep the
// same order and length.
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
bool g_installed = false;
void* g_altStack = nullptr;
std::atomic<int> g_suppressed{-1};  // -1: not decided, read the environment
// The thread writing the report (0: none).
std::atomic<long> g_reportingThread{0};
// How long a thread that faults while another writes the report waits for
// that report to end the process.
constexpr int kWaitForReportMs = 30000;

// Fills only the fields the machine supplies; the rest keep the zeros that OnSignal put there
// before the call.
void FillRegisters(const ucontext_t* uc, CrashRegisters* r)
{
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    r->ip = static_cast<uint64_t>(g[REG_RIP]);
    r->sp = static_cast<uint64_t>(g[REG_RSP]);
    r->bp = static_cast<uint64_t>(g[REG_RBP]);
    r->ax = static_cast<uint64_t>(g[REG_RAX]);
    r->bx = static_cast<uint64_t>(g[REG_RBX]);
    r->cx = static_cast<uint64_t>(g[REG_RCX]);
    r->dx = static_cast<uint64_t>(g[REG_RDX]);
    r->si = static_cast<uint64_t>(g[REG_RSI]);
    r->di = static_cast<uint64_t>(g[REG_RDI]);
    r->r8 = static_cast<uint64_t>(g[REG_R8]);
    r->r9 = static_cast<uint64_t>(g[REG_R9]);
    r->r10 = static_cast<uint64_t>(g[REG_R10]);
    r->r11 = static_cast<uint64_t>(g[REG_R11]);
    r->r12 = static_cast<uint64_t>(g[REG_R12]);
    r->r13 = static_cast<uint64_t>(g[REG_R13]);
    r->r14 = static_cast<uint64_t>(g[REG_R14]);
    r->r15 = static_cast<uint64_t>(g[REG_R15]);
    r->flags = static_cast<uint64_t>(g[REG_EFL]);
    // Four 16-bit selectors share this one word, lowest first: cs, gs, fs, ss. With
    // 0x002B000000000033, cs is 0x33, ss is 0x2B and the other two are 0.
    uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    r->cs = static_cast<uint16_t>(segments);
    r->gs = static_cast<uint16_t>(segments >> 16);
    r->fs = static_cast<uint16_t>(segments >> 32);
    r->ss = static_cast<uint16_t>(segments >> 48);
    // The saved register set has no entries for these two.
    r->ds = r->es = 0;
#elif defined(__aarch64__)
    r->ip = uc->uc_mcontext.pc;
    r->sp = uc->uc_mcontext.sp;
    // Register x29 is the frame pointer by the AArch64 calling convention, which makes it the
    // counterpart of bp.
    r->bp = uc->uc_mcontext.regs[29];
    r->ax = uc->uc_mcontext.regs[0];
    r->bx = uc->uc_mcontext.regs[1];
    r->cx = uc->uc_mcontext.regs[2];
    r->dx = uc->uc_mcontext.regs[3];
#else
    (void)uc;
    (void)r;
#endif
}

bool IsWriteFault(const ucontext_t* uc)
{
#if defined(__x86_64__)
    // Bit 1 of the page-fault error code: the access was a write.
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)uc;
    // Here false means that the direction of the access is not known, not that it was a read.
    return false;
#endif
}

void RestoreDefault(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Runs on the faulting thread, on its alternate stack if it has one. The first thread to swap its
// id into g_reportingThread writes the report; the id is not cleared afterwards, so any later
// entry takes the short way out.
void OnSignal(int signal, siginfo_t* info, void* context)
{
    const long self = static_cast<long>(syscall(SYS_gettid));
    long reporting = 0;
    // On failure the exchange stores the current owner's id in reporting, which is how the test
    // below tells a nested fault from one in another thread.
    if (!g_reportingThread.compare_exchange_strong(reporting, self)) {
        // A fault inside the report ends the process at once. A fault of
        // another thread (both met the same broken state) waits: ending
        // the process now would lose the report being written.
        if (reporting != self) {
            // 3000 sleeps of 10 ms make up the 30 seconds. Normally the reporting thread ends the
            // process during one of them.
            for (int waited = 0; waited < kWaitForReportMs; waited += 10) {
                timespec pause{0, 10 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
        }
        RestoreDefault(signal);
        raise(signal);
        return;
    }
    CrashInfo crash;
    // Without a context the registers stay zero, and ExceptionCodeForSignal relies on a zero stack
    // pointer to rule out a stack overflow.
    std::memset(&crash, 0, sizeof crash);
    crash.signal = signal;
    crash.signalCode = info ? info->si_code : 0;
    crash.faultAddress = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        FillRegisters(uc, &crash.registers);
        crash.hasRegisters = true;
        crash.address = static_cast<uintptr_t>(crash.registers.ip);
        // A code of zero or less marks a signal sent by software, such as kill(), for which there
        // is no page-fault error code to read.
        if (signal == SIGSEGV && info && info->si_code > 0)
            crash.writeAccess = IsWriteFault(uc);
    }
    // For the other signals no memory address is at fault, so the instruction's own address stands
    // in for it.
    if (signal != SIGSEGV && signal != SIGBUS)
        crash.faultAddress = crash.address;
    crash.exceptionCode = ExceptionCodeForSignal(signal, crash.signalCode, crash.faultAddress,
                                                 static_cast<uintptr_t>(crash.registers.sp));
    if (g_handler)
        g_handler(crash);
    // The system's own handling follows: the default action ends the process.
    RestoreDefault(signal);
    // The signal is blocked while its handler runs, so this one stays pending and strikes on
    // return. The default action must be back by then, or the handler would simply be entered
    // again.
    raise(signal);
}

}  // namespace

// Uses only its arguments and returns constants, so it can be called inside a fault handler.
uint32_t ExceptionCodeForSignal(int signal, int code, uintptr_t faultAddress, uintptr_t stackPointer)
{
    switch (signal) {
    case SIGSEGV: {
        // A fault within 64 KiB of the stack pointer, on either side, counts as a stack overflow.
        // With the stack pointer at 0x7FFC1000 and a fault at 0x7FFC0FF8 the distance is 8, which
        // gives 0xC00000FD; a fault at address 0 remains an access violation.
        uintptr_t distance = faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
        if (faultAddress != 0 && stackPointer != 0 && distance < 64 * 1024)
            return 0xC00000FDu;  // stack overflow
        return 0xC0000005u;      // access violation
    }
    case SIGBUS: return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        // An unlisted code is reported like FPE_FLTINV.
        default: return 0xC0000090u;
        }
    case SIGILL: return (code == ILL_PRVOPC || code == ILL_PRVREG) ? 0xC0000096u : 0xC000001Du;
    case SIGTRAP: return code == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    case SIGABRT: return 0xC0000025u;  // abort: the run cannot continue
    default: return 0;
    }
}

bool InstallCrashSignalHandlers(CrashHandler handler)
{
    // Set before the installed check, so a second call just replaces the callback.
    g_handler = handler;
    if (g_installed)
        return true;
    // What the handler needs is made ready here: it may not load libraries
    // or read the environment once a fault has happened.
    PrepareBacktrace();
    // Called for its side effect: it stores the answer from the environment, and later calls read
    // only the atomic.
    AreFaultMessagesSuppressed();
    // The mapping outlives RemoveCrashSignalHandlers, so a later installation uses it again.
    if (!g_altStack) {
        void* stack = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack == MAP_FAILED)
            return false;
        g_altStack = stack;
    }
    stack_t current;
    // A stack that is already active and large enough is left in place.
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) ||
        current.ss_size < kAltStackBytes) {
        stack_t alt;
        alt.ss_sp = g_altStack;
        alt.ss_size = kAltStackBytes;
        alt.ss_flags = 0;
        if (sigaltstack(&alt, nullptr) != 0)
            return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnSignal;
    // SA_ONSTACK lets the handler run when the normal stack is used up; SA_SIGINFO supplies the
    // fault details and the register context.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask, a different fault signal raised during the report can still reach
    // OnSignal, which then sees its own thread id as the owner.
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0)
            return false;
    g_installed = true;
    return true;
}

// A null result needs no special care from the caller, since ReleaseThreadSignalStack ignores
// null.
void* PrepareThreadSignalStack()
{
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackBytes)
        return nullptr;
    void* stack = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return nullptr;
    stack_t alt;
    alt.ss_sp = stack;
    alt.ss_size = kAltStackBytes;
    alt.ss_flags = 0;
    if (sigaltstack(&alt, nullptr) != 0) {
        munmap(stack, kAltStackBytes);
        return nullptr;
    }
    return stack;
}

// Must run on the thread that prepared the stack, because sigaltstack affects only the calling
// thread.
void ReleaseThreadSignalStack(void* stack)
{
    if (!stack)
        return;
    stack_t off;
    std::memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    // Switched off before the unmapping, so that the kernel never holds the address of a stack
    // that is gone.
    sigaltstack(&off, nullptr);
    munmap(stack, kAltStackBytes);
}

void RemoveCrashSignalHandlers()
{
    // g_previous is complete only after a full installation, so nothing is put back without one.
    if (!g_installed)
        return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
    // Cleared after the old actions are back; until then a fault still finds its callback.
    g_handler = nullptr;
}

void SetFaultMessagesSuppressed(bool suppressed)
{
    // Either value replaces the undecided -1, so the environment variable no longer has a say.
    g_suppressed.store(suppressed ? 1 : 0);
}

bool AreFaultMessagesSuppressed()
{
    int mode = g_suppressed.load();
    if (mode < 0) {
        const char* env = getenv("VK2_CRASH_QUIET");
        // Only the first character counts: "1" and "10" both suppress, "0" and "true" do not.
        mode = env && env[0] == '1' ? 1 : 0;
        g_suppressed.store(mode);
    }
    return mode == 1;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        // Any other error, or a write that makes no progress, drops the rest of the text instead
        // of looping forever.
        if (n <= 0)
            return;
        // If 60 of 100 bytes were taken, the next round starts at byte 60 with 40 left.
        text += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace vk2::plat
