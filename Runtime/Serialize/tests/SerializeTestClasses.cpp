/*
 * Registers the three serializable test classes with the object system and supplies the fixture's
 * SetUp, which has the object model initialized before a test makes or reads its objects.
 */
#include "Runtime/Serialize/tests/SerializeTestClasses.h"

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"

IMPLEMENT_CLASS(SerializeTestObject)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestObject)
IMPLEMENT_CLASS(TestScriptBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(TestScriptBehaviour)
IMPLEMENT_CLASS(ResourceImageUser)
IMPLEMENT_OBJECT_SERIALIZE(ResourceImageUser)

void RegisterSerializeTestClasses()
{
    RegisterClass<SerializeTestObject>();
    RegisterClass<TestScriptBehaviour>();
    RegisterClass<ResourceImageUser>();
}

void RegisterTestClassCallbacks()
{
    RegisterSerializeTestClasses();
}

void SerializeObjectTest::SetUp()
{
    EnsureObjectModelInitialized();
}
