/*
 * Keeps one list of observers and calls those whose name equals the posted one, synchronously
 * inside the post. Both kinds of observer end up in the same list, and the owner pointer serves as
 * the key for removal.
 */
#include "Platform/Foundation/NSNotificationCenter.h"
#include <algorithm>

NSNotificationCenter& NSNotificationCenter::DefaultCenter()
{
	// Never destroyed: objects torn down at exit still reach it.
	static NSNotificationCenter* s_Instance = new NSNotificationCenter();
	return *s_Instance;
}

void NSNotificationCenter::AddObserver(const void* owner, const std::string& name, Observer observer)
{
	// Wrapped so that the list holds a single callable type; such an observer never sees userInfo.
	AddNotificationObserver(owner, name,
		[observer = std::move(observer)](const NSNotification& n) { observer(n.name, n.object); });
}

void NSNotificationCenter::AddNotificationObserver(const void* owner, const std::string& name, NotificationObserver observer)
{
	m_Entries.push_back(Entry{ owner, name, std::move(observer) });
}

void NSNotificationCenter::RemoveObserver(const void* owner)
{
	m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
		[owner](const Entry& e) { return e.owner == owner; }), m_Entries.end());
}

void NSNotificationCenter::PostNotification(const std::string& name, void* object, const PropertyList* userInfo)
{
	const NSNotification notification{ name, object, userInfo };
	// Observers may add or remove observers while being notified.
	std::vector<Entry> entries = m_Entries;
	// An observer added during this post is first called by the next one.
	for (const Entry& e : entries)
		if (e.name == name)
			e.observer(notification);
}
