#pragma once
// A serial dispatch queue: blocks run one after another, in the order they
// were queued, on the queue's own thread (named by the label). Whoever holds
// the queue keeps it; the last holder's release (on another thread than the
// queue's) runs what still waits and ends the thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class DispatchQueue
{
public:
	typedef std::function<void()> Block;

	explicit DispatchQueue(const std::string& label);
	~DispatchQueue();
	DispatchQueue(const DispatchQueue&) = delete;
	DispatchQueue& operator=(const DispatchQueue&) = delete;

	const std::string& GetLabel() const { return m_Label; }
	void Async(Block block);
	// Returns once the block has run (it runs at once when called on the queue itself).
	void Sync(const Block& block);
	bool IsCurrent() const;
	// Blocks queued and not yet finished.
	size_t GetPendingCount() const;

private:
	void Run();

	std::string m_Label;
	mutable std::mutex m_Mutex;
	std::condition_variable m_Wake;
	std::deque<Block> m_Blocks;
	size_t m_Running = 0;
	bool m_Ending = false;
	std::thread m_Thread;
};

std::shared_ptr<DispatchQueue> dispatch_queue_create(const char* label);
