/*
 * Wraps an unnamed POSIX semaphore, used within one process, behind a created flag. While the flag
 * is unset, Signal and WaitForSignal leave the semaphore alone and report EINVAL; a failing system
 * call reports its errno.
 */
#include "Runtime/Threads/Semaphore.h"

#include <cerrno>
#include <cstdio>

#include "Runtime/Threads/BlockingWait.h"
#include "Runtime/Threads/ThreadReports.h"

namespace
{
void ReportSemaphoreFailure(const char* verb, int error)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Failed to %s a semaphore (errno:%d)\n", verb, error);
    ReportThreadFailure(message, "Runtime/Threads/Semaphore", __LINE__);
}
}

void Semaphore::Create()
{
    Destroy();
    if (sem_init(&m_Semaphore, 0, 0) != 0)
    {
        ReportSemaphoreFailure("open", errno);
        return;
    }
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    m_Created = false;
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close", errno);
}

void Semaphore::Signal()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("post to", EINVAL);
        return;
    }
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to", errno);
}

bool Semaphore::WaitForSignal()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("wait on", EINVAL);
        return false;
    }
    BlockingWait wait;
    for (;;)
    {
        if (sem_wait(&m_Semaphore) == 0)
            return true;
        // A signal handler can interrupt sem_wait before it takes a count, so EINTR goes back to
        // waiting; a different error ends the loop and is reported.
        if (errno != EINTR)
            break;
    }
    ReportSemaphoreFailure("wait on", errno);
    return false;
}
