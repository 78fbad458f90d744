#pragma once
// Errors about objects kept until the object is destroyed; at most one per object.

#include <string>
#include <vector>

class Object;

class DeferredObjectErrors
{
public:
    struct Record
    {
        int instanceID;
        std::string message;
    };

    static DeferredObjectErrors& Get();

    // Later errors for an object with a record are dropped while its record exists.
    void Add(int instanceID, const std::string& message);
    const std::vector<Record*>& GetRecords() const { return m_Records; }

    // Observer of "OnDestroyedComponent": forgets the record of the destroyed component.
    static void OnComponentDestroyed(Object* sender, void* userData);

private:
    std::vector<Record*> m_Records;
};
