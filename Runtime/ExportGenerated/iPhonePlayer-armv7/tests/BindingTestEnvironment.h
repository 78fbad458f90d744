#pragma once
// One runtime per test process with every binding registered and the binding
// script assembly loaded; cases call its static methods and read the captured log.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"

MonoImage* BindingScriptImage();
// A static method of BindingFixtures.<className> by name; the exception is reported, not raised.
MonoObject* CallFixture(const char* className, const char* method, void** arguments = nullptr, MonoException** exception = nullptr);
// The string a fixture method returns; the text of an escaping exception otherwise.
std::string CallFixtureForString(const char* className, const char* method, void** arguments = nullptr);

ManualTimeClock& TestClock();
void AdvanceTestClock(double seconds);

// Materials and shaders hold the graphics device's state objects: a suite that deletes its
// device destroys them first, so the next suite's device never meets them.
void DestroyDeviceBoundObjects();
