/*
 * Runs queued blocks on one thread per queue: Async appends under the mutex and wakes Run, and
 * Sync queues a wrapper and waits for it.
 */
#include "Platform/Dispatch/DispatchQueue.h"

#include <pthread.h>

namespace
{
thread_local const DispatchQueue* t_CurrentQueue = nullptr;
}

DispatchQueue::DispatchQueue(const std::string& label) : m_Label(label)
{
	m_Thread = std::thread([this] { Run(); });
}

DispatchQueue::~DispatchQueue()
{
	{
		std::lock_guard<std::mutex> lock(m_Mutex);
		m_Ending = true;
	}
	m_Wake.notify_all();
	m_Thread.join();
}

bool DispatchQueue::IsCurrent() const { return t_CurrentQueue == this; }

void DispatchQueue::Async(Block block)
{
	{
		std::lock_guard<std::mutex> lock(m_Mutex);
		m_Blocks.push_back(std::move(block));
	}
	m_Wake.notify_all();
}

void DispatchQueue::Sync(const Block& block)
{
	// Waiting here for the queue's own thread would never end, so the block runs now, ahead of
	// those queued.
	if (IsCurrent())
	{
		block();
		return;
	}
	std::mutex doneMutex;
	std::condition_variable doneSignal;
	bool done = false;
	Async([&] {
		block();
		// Signalling under the lock keeps the waiter from returning and destroying these locals
		// too early.
		std::lock_guard<std::mutex> lock(doneMutex);
		done = true;
		doneSignal.notify_all();
	});
	std::unique_lock<std::mutex> lock(doneMutex);
	doneSignal.wait(lock, [&] { return done; });
}

size_t DispatchQueue::GetPendingCount() const
{
	std::lock_guard<std::mutex> lock(m_Mutex);
	return m_Blocks.size() + m_Running;
}

void DispatchQueue::Run()
{
	t_CurrentQueue = this;
	// Linux allows thread names of 15 characters plus the terminator.
	pthread_setname_np(pthread_self(), m_Label.substr(0, 15).c_str());
	std::unique_lock<std::mutex> lock(m_Mutex);
	for (;;)
	{
		m_Wake.wait(lock, [this] { return m_Ending || !m_Blocks.empty(); });
		// Empty after the wait means ending, so remaining blocks run first.
		if (m_Blocks.empty())
			return;
		Block block = std::move(m_Blocks.front());
		m_Blocks.pop_front();
		++m_Running;
		// Unlocked so that the block can queue others.
		lock.unlock();
		block();
		block = nullptr;
		lock.lock();
		--m_Running;
	}
}

std::shared_ptr<DispatchQueue> dispatch_queue_create(const char* label)
{
	return std::make_shared<DispatchQueue>(label ? label : "");
}
