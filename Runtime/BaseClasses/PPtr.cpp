#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

Object* DereferencePPtr(int instanceID, int expectedClassID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (!object)
        object = LoadObjectByInstanceID(instanceID);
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
