#pragma once
// One job group of the particle update or the geometry writers. Without a scheduler, or when
// every group is taken, the jobs run on the calling thread as they are submitted.

#include "Runtime/Threads/JobScheduler.h"

// The scheduler the particle jobs use: the engine's, unless a caller set its own (null restores it).
void SetParticleJobScheduler(JobScheduler* scheduler);
JobScheduler* GetParticleJobScheduler();

class ParticleJobGroup
{
public:
    ParticleJobGroup();
    ~ParticleJobGroup() { Wait(); }
    ParticleJobGroup(const ParticleJobGroup&) = delete;
    ParticleJobGroup& operator=(const ParticleJobGroup&) = delete;

    void Submit(JobScheduler::JobFunc func, void* userData);
    void Wait();

private:
    JobScheduler* m_Scheduler;
    JobScheduler::JobGroupID m_Group;
};
