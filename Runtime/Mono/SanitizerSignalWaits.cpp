// Built into thread-sanitizer builds only.
//
// The thread sanitizer runs the handler of an asynchronous signal at once only while its thread
// waits in a call that it knows to block (a sleep, a semaphore or condition wait). Otherwise the
// handler runs when the thread next leaves an intercepted call. The managed runtime stops the world
// by signalling every thread and waiting for each handler's answer, and two of its own calls break
// under that delay:
// - A lock that the collecting thread holds. A thread that waits for it would answer only once it
//   has the lock, and the collector gives the lock back only after every answer.
// - The wait, inside its stop handler, for the signal that resumes the thread. When the stop itself
//   ran late, the sanitizer runs the resume handler late too, nested in the first, and the thread
//   goes on with every signal blocked; the next collection waits for it forever.
// So the runtime's own locks are taken in short sleeps, and its resume wait takes the signal
// synchronously. Calls from anywhere else go on to the sanitizer unchanged.

#include "Runtime/Mono/SanitizerSignalWaits.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <link.h>
#include <pthread.h>

extern "C" {
int __interceptor_pthread_mutex_lock(pthread_mutex_t* mutex);
int __interceptor_sigsuspend(const sigset_t* mask);
}

namespace
{
// The runtime library's code, found before any thread starts: the overrides below are called
// from the first lock on, and must not take a lock to find it.
uintptr_t gRuntimeCodeBegin = 0;
uintptr_t gRuntimeCodeEnd = 0;

int FindRuntimeCode(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libmonosgen") == nullptr)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        gRuntimeCodeBegin = info->dlpi_addr + segment.p_vaddr;
        gRuntimeCodeEnd = gRuntimeCodeBegin + segment.p_memsz;
    }
    return 1;
}

__attribute__((constructor)) void FindRuntimeCodeAtLoad()
{
    dl_iterate_phdr(FindRuntimeCode, nullptr);
}

bool IsRuntimeCode(void* address)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    return at >= gRuntimeCodeBegin && at < gRuntimeCodeEnd;
}

void RunHandler(int signal, siginfo_t& info)
{
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) != 0)
        return;
    // The runtime's resume handler only records the signal: it needs no machine context.
    if (action.sa_flags & SA_SIGINFO)
        action.sa_sigaction(signal, &info, nullptr);
    else if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)
        action.sa_handler(signal);
}
}

bool SanitizerSignalWaitsFoundRuntime()
{
    return gRuntimeCodeEnd > gRuntimeCodeBegin;
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (!IsRuntimeCode(__builtin_return_address(0)))
        return __interceptor_pthread_mutex_lock(mutex);
    int result;
    while ((result = pthread_mutex_trylock(mutex)) == EBUSY)
    {
        const timespec pause = { 0, 20 * 1000 };
        nanosleep(&pause, nullptr);
    }
    return result;
}

// Waits with the awaited signals blocked and takes one synchronously, then runs its handler, as
// the signal's delivery would have; the caller sees the interrupted return of a suspension.
extern "C" int sigsuspend(const sigset_t* mask)
{
    if (!IsRuntimeCode(__builtin_return_address(0)))
        return __interceptor_sigsuspend(mask);
    sigset_t awaited;
    sigemptyset(&awaited);
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(mask, signal) == 0)
            sigaddset(&awaited, signal);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &awaited, &previous);
    siginfo_t info;
    int signal;
    do
        signal = sigwaitinfo(&awaited, &info);
    while (signal < 0 && errno == EINTR);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (signal > 0)
        RunHandler(signal, info);
    errno = EINTR;
    return -1;
}
