#pragma once
// Shared by the object-model and transfer tests: one registry per test program, and a capture
// of log entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"

// Each test program defines this: it registers the callbacks of the classes it uses.
void RegisterTestClassCallbacks();

// Registers the test program's classes and builds the registry once (maximum class ID 221).
void EnsureObjectModelInitialized();

struct CapturedLogEntry
{
    std::string message;
    int mode;
    int instanceID;
};

// Records every log entry while it lives.
class LogEntryCapture
{
public:
    LogEntryCapture();
    ~LogEntryCapture();
    const std::vector<CapturedLogEntry>& Entries() const;
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    void Clear();
};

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
