/*
 * Turns stored references into live objects and converts between instance IDs and the
 * file-and-path pairs of serialized data. A lookup tries the objects in memory first and loads
 * only on a miss. Both conversions go through the persistent manager and give a null reference
 * when there is no manager.
 */
#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

Object* DereferencePPtr(int instanceID, int expectedClassID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (!object)
        object = LoadObjectByInstanceID(instanceID);
    // Checked for found and freshly loaded objects alike, because PPtr::Dereference casts the
    // result statically to its own type.
    if (object && !object->IsDerivedFrom(expectedClassID))
    {
        ErrorStringInstanceID(Format("A reference to a %s names the %s with instance ID %d",
                                     Object::ClassIDToString(expectedClassID).c_str(),
                                     object->GetClassName().c_str(), instanceID),
                              instanceID);
        return nullptr;
    }
    return object;
}

void PathIDToInstanceID(const LocalSerializedObjectIdentifier& local, int& instanceID)
{
    // Path ID 0 is null whatever the file index says, so it needs no manager.
    if (local.localIdentifierInFile == 0)
    {
        instanceID = 0;
        return;
    }
    PersistentManager* manager = GetPersistentManagerPtr();
    instanceID = manager ? manager->FileAndPathIDToInstanceID(local.localSerializedFileIndex, local.localIdentifierInFile) : 0;
}

void InstanceIDToPathID(int instanceID, LocalSerializedObjectIdentifier& local)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    local = manager ? manager->InstanceIDToFileAndPathID(instanceID) : LocalSerializedObjectIdentifier();
}
