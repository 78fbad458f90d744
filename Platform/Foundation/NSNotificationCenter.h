#pragma once
#include "Platform/Foundation/PropertyList.h"
#include <functional>
#include <string>
#include <vector>

// A posted notification: its name, its sender and the sender's details.
struct NSNotification
{
	std::string name;
	void* object = nullptr;
	const PropertyList* userInfo = nullptr;   // null when the sender gave none
};

// The default notification centre: observers by name, called in the order they
// were added, on the posting (main) thread.
class NSNotificationCenter
{
public:
	typedef std::function<void(const std::string& name, void* object)> Observer;
	typedef std::function<void(const NSNotification& notification)> NotificationObserver;

	static NSNotificationCenter& DefaultCenter();

	void AddObserver(const void* owner, const std::string& name, Observer observer);
	// The same for observers that read the notification's user info.
	void AddNotificationObserver(const void* owner, const std::string& name, NotificationObserver observer);
	void RemoveObserver(const void* owner);
	void PostNotification(const std::string& name, void* object, const PropertyList* userInfo = nullptr);

private:
	struct Entry
	{
		const void* owner;
		std::string name;
		NotificationObserver observer;
	};
	std::vector<Entry> m_Entries;
};
