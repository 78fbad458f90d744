#pragma once
#include <functional>
#include <string>
#include <vector>

// The default notification centre: observers by name, called in the order they
// were added, on the posting (main) thread.
class NSNotificationCenter
{
public:
	typedef std::function<void(const std::string& name, void* object)> Observer;

	static NSNotificationCenter& DefaultCenter();

	void AddObserver(const void* owner, const std::string& name, Observer observer);
	void RemoveObserver(const void* owner);
	void PostNotification(const std::string& name, void* object);

private:
	struct Entry
	{
		const void* owner;
		std::string name;
		Observer observer;
	};
	std::vector<Entry> m_Entries;
};
