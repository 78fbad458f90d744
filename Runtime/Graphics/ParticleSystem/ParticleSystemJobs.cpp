/*
 * Picks the scheduler for particle jobs and runs a job at once on the calling thread when no group
 * was opened or the submit is refused.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemJobs.h"

namespace
{
JobScheduler* s_Scheduler = nullptr;
}

void SetParticleJobScheduler(JobScheduler* scheduler)
{
    s_Scheduler = scheduler;
}

JobScheduler* GetParticleJobScheduler()
{
    return s_Scheduler ? s_Scheduler : GetJobSchedulerPtr();
}

ParticleJobGroup::ParticleJobGroup() : m_Scheduler(GetParticleJobScheduler()), m_Group(-1)
{
    if (m_Scheduler)
        m_Group = m_Scheduler->BeginGroup(0);
}

void ParticleJobGroup::Submit(JobScheduler::JobFunc func, void* userData)
{
    if (m_Group < 0 || !m_Scheduler->SubmitJob(m_Group, func, userData, nullptr))
        func(userData);
}

void ParticleJobGroup::Wait()
{
    if (m_Group < 0)
        return;
    m_Scheduler->WaitForGroup(m_Group);
    // Clearing the id makes a second Wait, such as the destructor's, return at once.
    m_Group = -1;
}
