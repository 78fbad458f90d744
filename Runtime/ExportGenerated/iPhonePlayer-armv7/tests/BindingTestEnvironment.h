#pragma once
// One runtime per test process with every binding registered and the binding
// script assembly loaded; cases call its static methods and read the captured log.

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"

MonoImage* BindingScriptImage();
// A static method of BindingFixtures.<className> by name; the exception is reported, not raised.
MonoObject* CallFixture(const char* className, const char* method, void** arguments = nullptr, MonoException** exception = nullptr);
// The string a fixture method returns; the text of an escaping exception otherwise.
std::string CallFixtureForString(const char* className, const char* method, void** arguments = nullptr);

// A field of an engine class that must sit where the engine's own record keeps it.
struct ManagedRecordField
{
    const char* className;
    const char* field;
    size_t nativeOffset;
};
// Each field's offset in its value (after the object header the runtime counts) is the engine's.
void ExpectFieldsWhereTheEngineHasThem(const std::vector<ManagedRecordField>& fields);
// The managed value is exactly as large as the engine's record.
void ExpectValueSizeOfRecord(const char* className, size_t nativeSize);

ManualTimeClock& TestClock();
void AdvanceTestClock(double seconds);

// Materials and shaders hold the graphics device's state objects: a suite that deletes its
// device destroys them first, so the next suite's device never meets them.
void DestroyDeviceBoundObjects();
