#include "platform/os/stack_guard.h"

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace vk2::plat {

namespace {

// Room for the handler's report (message formatting, a message box).
constexpr size_t kAltStackBytes = 256 * 1024;
// Below the lowest stack address the system keeps a gap of unmapped pages;
// an overflowing frame faults somewhere in it or in the last page above.
constexpr uintptr_t kGuardBelow = 1024 * 1024;
constexpr uintptr_t kGuardAbove = 64 * 1024;

alignas(16) unsigned char g_altStack[kAltStackBytes];
StackOverflowHandler g_handler = nullptr;
struct sigaction g_previous;
bool g_installed = false;
pthread_t g_thread;
uintptr_t g_stackLow = 0;

bool FindStackLow(uintptr_t* low)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    void* address = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &address, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || !address)
        return false;
    *low = reinterpret_cast<uintptr_t>(address);
    return true;
}

void OnSegv(int signal, siginfo_t* info, void* context)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    if (g_installed && pthread_equal(pthread_self(), g_thread) && IsInStackGuardRegion(address)) {
        if (g_handler)
            g_handler();
        _exit(1);
    }
    // Not ours: hand the fault on. With a handler before us, call it as the
    // system would; else restore the previous action and let the faulting
    // instruction (or the re-raised signal) meet it.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL &&
        g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback;
    memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGSEGV, &fallback, nullptr);
    if (!info || info->si_code <= 0)
        raise(SIGSEGV);
}

}  // namespace

bool IsInStackGuardRegion(uintptr_t address)
{
    if (!g_stackLow)
        return false;
    uintptr_t lowest = g_stackLow > kGuardBelow ? g_stackLow - kGuardBelow : 0;
    return address >= lowest && address < g_stackLow + kGuardAbove;
}

bool InstallStackOverflowGuard(StackOverflowHandler handler)
{
    uintptr_t low = 0;
    if (!FindStackLow(&low))
        return false;
    stack_t altStack;
    memset(&altStack, 0, sizeof(altStack));
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof(g_altStack);
    if (sigaltstack(&altStack, nullptr) != 0)
        return false;

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = OnSegv;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    if (sigaction(SIGSEGV, &action, &previous) != 0)
        return false;
    if (!g_installed || previous.sa_sigaction != OnSegv)
        g_previous = previous;
    g_handler = handler;
    g_thread = pthread_self();
    g_stackLow = low;
    g_installed = true;
    return true;
}

void RemoveStackOverflowGuard()
{
    if (!g_installed)
        return;
    sigaction(SIGSEGV, &g_previous, nullptr);
    g_installed = false;
    g_handler = nullptr;
    g_stackLow = 0;
}

}  // namespace vk2::plat
