#include "platform/os/quit_signal.h"

#include <signal.h>

#include <cstring>

namespace vk2::plat {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

volatile sig_atomic_t g_received = 0;
struct sigaction g_previous[2];
bool g_installed = false;

void OnQuitSignal(int signal)
{
    if (g_received != 0) {
        // Asked twice: the default action ends the process now.
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        raise(signal);
        return;
    }
    g_received = signal;
}

}  // namespace

bool InstallQuitSignalHandlers()
{
    if (g_installed)
        return true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a read or a wait goes on, the loop notices.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            for (size_t j = 0; j < i; ++j)
                sigaction(kSignals[j], &g_previous[j], nullptr);
            return false;
        }
    }
    g_installed = true;
    return true;
}

void RemoveQuitSignalHandlers()
{
    if (!g_installed)
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

int QuitSignalReceived()
{
    return g_received;
}

void ClearQuitSignal()
{
    g_received = 0;
}

}  // namespace vk2::plat
