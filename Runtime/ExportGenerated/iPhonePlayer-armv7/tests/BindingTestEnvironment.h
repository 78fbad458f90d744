#pragma once
// One runtime per test process with every binding registered and the binding
// script assembly loaded; cases call its static methods and read the log.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"

struct LoggedEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
    int instanceID;
};

std::vector<LoggedEntry>& LoggedEntries();
std::vector<std::string>& ConsoleLines();

MonoImage* BindingScriptImage();
// A static method of BindingFixtures.<className> by name; the exception is reported, not raised.
MonoObject* CallFixture(const char* className, const char* method, void** arguments = nullptr, MonoException** exception = nullptr);
// The string a fixture method returns; the text of an escaping exception otherwise.
std::string CallFixtureForString(const char* className, const char* method, void** arguments = nullptr);

class ManualTimeClock;
ManualTimeClock& TestClock();
void AdvanceTestClock(double seconds);
