#pragma once
// Shared by the object-model and transfer tests: one registry per test program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "tests/fixtures/LogCapture.h"

// Each test program defines this: it registers the callbacks of the classes it uses.
void RegisterTestClassCallbacks();

// Registers the test program's classes and builds the registry once (maximum class ID 221).
void EnsureObjectModelInitialized();

// Produces an object of class T with a run-time instance ID.
template<class T>
T* NewTestObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The object's fields through the binary write kind, and back through the read kind (which
// returns the position it ended at).
std::vector<uint8_t> WriteObjectBytes(Object& object, int flags = 0, bool swapEndian = false);
size_t ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes, int flags = 0, bool swapEndian = false);
