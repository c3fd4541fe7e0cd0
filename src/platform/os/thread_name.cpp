/*
 * Keeps a table of thread ids with their names and passes a shortened copy to the system.
 * SetCurrentThreadName goes through SetThreadName, which sets the system name first and then
 * updates or adds the table entry. Lookups read only the table. An entry stays until
 * ForgetThreadName removes it, so threads that end without that call go on using up slots.
 */
#include "platform/os/thread_name.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vk2::plat {

namespace {

struct NamedThread {
    uint64_t id;
    char name[kThreadNameCapacity];
};

// Guards g_threads and g_count; entries 0 to g_count - 1 are in use, with no id twice.
std::mutex g_lock;
NamedThread g_threads[kMaxNamedThreads];
int g_count = 0;

// Cuts the name to capacity - 1 bytes and terminates it: with 16, a 20-byte name keeps 15.
void CopyName(char* out, size_t capacity, const char* name)
{
    if (capacity == 0)
        return;
    size_t n = strlen(name);
    if (n >= capacity)
        n = capacity - 1;
    memcpy(out, name, n);
    out[n] = 0;
}

// The name the system shows (ps, debuggers): at most 15 characters.
void SetSystemName(uint64_t threadId, const char* name)
{
    char shortName[16];
    CopyName(shortName, sizeof(shortName), name);
    // The calling thread is named through pthread; for another one only the system id is known, so
    // its comm file under /proc is written instead.
    if (threadId == CurrentThreadId()) {
        pthread_setname_np(pthread_self(), shortName);
        return;
    }
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/task/%llu/comm", static_cast<unsigned long long>(threadId));
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t written = write(fd, shortName, strlen(shortName));
    (void)written;
    close(fd);
}

}  // namespace

uint64_t CurrentThreadId()
{
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

bool SetThreadName(uint64_t threadId, const char* name)
{
    if (!name)
        name = "";
    SetSystemName(threadId, name);
    std::lock_guard<std::mutex> guard(g_lock);
    // A known id is renamed in place, which works even when the table is full.
    for (int i = 0; i < g_count; ++i) {
        if (g_threads[i].id == threadId) {
            CopyName(g_threads[i].name, kThreadNameCapacity, name);
            return true;
        }
    }
    if (g_count >= kMaxNamedThreads)
        return false;
    g_threads[g_count].id = threadId;
    CopyName(g_threads[g_count].name, kThreadNameCapacity, name);
    ++g_count;
    return true;
}

bool SetCurrentThreadName(const char* name)
{
    return SetThreadName(CurrentThreadId(), name);
}

bool GetThreadName(uint64_t threadId, char* out, size_t capacity)
{
    if (out && capacity > 0)
        out[0] = 0;
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < g_count; ++i) {
        if (g_threads[i].id == threadId) {
            // A null out only asks whether the thread has a name.
            if (out)
                CopyName(out, capacity, g_threads[i].name);
            return true;
        }
    }
    return false;
}

void ForgetThreadName(uint64_t threadId)
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < g_count; ++i) {
        if (g_threads[i].id == threadId) {
            // The last entry fills the gap, so order is not kept: removing slot 0 of 3 moves slot
            // 2 there and leaves 2.
            g_threads[i] = g_threads[--g_count];
            return;
        }
    }
}

}  // namespace vk2::plat
