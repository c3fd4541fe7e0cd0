#include "platform/os/quit_signal.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vk2::plat {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Set by the handler on whichever thread takes the signal, read by the main
// loop, the script checks and the watch: an atomic, lock-free so that the
// handler may use it.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction g_previous[2];
bool g_installed = false;

// The watch thread sleeps on the semaphore until the first signal (or its
// stop) posts it.
sem_t g_wake;
std::atomic<bool> g_watchStarted{false};
pthread_t g_watch;
std::atomic<bool> g_stopWatch{false};
std::atomic<bool> g_dataSaved{false};

void OnQuitSignal(int signal)
{
    int none = 0;
    if (!g_received.compare_exchange_strong(none, signal)) {
        // Asked twice: the default action ends the process now.
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        raise(signal);
        return;
    }
    if (g_watchStarted.load()) {
        const int saved = errno;
        sem_post(&g_wake);
        errno = saved;
    }
}

void WriteError(const char* text)
{
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void* WatchQuit(void*)
{
    for (;;) {
        while (sem_wait(&g_wake) != 0 && errno == EINTR) {
        }
        if (g_stopWatch.load())
            return nullptr;
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += kQuitGraceMilliseconds / 1000;
        deadline.tv_nsec += long(kQuitGraceMilliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        const int signal = g_received.load();
        if (signal == 0)
            continue;  // forgotten (tests)
        if (g_dataSaved.load()) {
            WriteError("Quit signal: the tear-down took too long; the process ends now\n");
            _exit(0);
        }
        WriteError("Quit signal: the process did not end in time; it is ended now\n");
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        // Process-directed, so that a thread that does not block it takes it.
        kill(getpid(), signal);
        sleep(1);
        _exit(128 + signal);
    }
}

bool StartWatch()
{
    if (g_watchStarted)
        return true;
    if (sem_init(&g_wake, 0, 0) != 0)
        return false;
    g_stopWatch = false;
    // The watch gets no quit signal of its own: the handler runs elsewhere.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int s : kSignals)
        sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const bool started = pthread_create(&g_watch, nullptr, &WatchQuit, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        sem_destroy(&g_wake);
        return false;
    }
    g_watchStarted = true;
    return true;
}

// Without a signal the watch stops; after one it keeps its deadline over
// the rest of the tear-down.
void StopWatch()
{
    if (!g_watchStarted || g_received.load() != 0)
        return;
    g_stopWatch = true;
    sem_post(&g_wake);
    pthread_join(g_watch, nullptr);
    sem_destroy(&g_wake);
    g_watchStarted = false;
}

}  // namespace

bool InstallQuitSignalHandlers()
{
    if (g_installed)
        return true;
    g_dataSaved = false;
    // Without the watch the signals still quit, only without the deadline.
    StartWatch();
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
            StopWatch();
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
    StopWatch();
}

int QuitSignalReceived()
{
    return g_received.load();
}

void ClearQuitSignal()
{
    g_received.store(0);
}

void MarkQuitDataSaved()
{
    g_dataSaved = true;
}

}  // namespace vk2::plat
