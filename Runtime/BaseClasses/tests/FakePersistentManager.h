/*
 * Replaces loading from storage in tests: a read makes a fresh object of the class listed for its
 * ID, and the vectors keep what was asked for, in order.
 */
#pragma once
// A persistent manager that "loads" objects of positive IDs from a table of class IDs.

#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"

class FakePersistentManager : public PersistentManager
{
public:
    Object* ReadObject(int instanceID) override
    {
        // Logged before the lookup, so requests for unlisted IDs show up too.
        readRequests.push_back(instanceID);
        std::map<int, int>::iterator found = loadable.find(instanceID);
        if (found == loadable.end())
            return nullptr;
        Object* object = Object::Produce(found->second, instanceID, kMemBaseObject, kCreateObjectDefault);
        if (object)
            object->SetIsPersistent(true);
        return object;
    }
    Object* ReadObjectThreaded(int instanceID) override
    {
        // Threaded reads give null even for IDs in loadable; only ReadObject produces objects.
        threadedRequests.push_back(instanceID);
        return nullptr;
    }
    bool IsObjectAvailable(int instanceID) override { return loadable.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int instanceID, MakeUnpersistentMode mode) override
    {
        // The entry in loadable stays, so the ID still counts as available and can be read again.
        unpersisted.push_back({instanceID, mode});
    }

    std::map<int, int> loadable; // instance ID -> class ID
    std::vector<int> readRequests;
    std::vector<int> threadedRequests;
    std::vector<std::pair<int, int>> unpersisted;
};
