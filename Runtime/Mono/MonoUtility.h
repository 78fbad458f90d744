#pragma once
// Strings, class queries and exception reports shared by the scripting bridge.

#include <string>

#include "Runtime/Mono/DirectCalls.h"
#include "Runtime/Mono/MonoIncludes.h"

MonoString* MonoStringNew(const char* utf8);
MonoString* CppStringToMonoString(const std::string& text);
inline MonoString* ScriptingStringNew(const char* utf8) { return MonoStringNew(utf8); }
inline MonoString* CppStringToScriptingString(const std::string& text) { return CppStringToMonoString(text); }

std::string MonoStringToCpp(MonoString* string);
inline std::string ScriptingStringToCpp(MonoString* string) { return MonoStringToCpp(string); }

std::string MonoClassGetName(MonoClass* klass);
std::string MonoClassGetNamespace(MonoClass* klass);
const char* GetMonoMethodName(MonoMethod* method);

MonoClass* MonoClassFromReflectionType(MonoReflectionType* type);
MonoClass* GetCorlibClass(const char* nameSpace, const char* name);
MonoClass* FindClassInAllAssemblies(const char* nameSpace, const char* name);
bool IsEngineClassOutsideMonoBehaviour(MonoClass* klass);
bool MonoMethodHasAttribute(MonoMethod* method, MonoClass* attributeClass);
MonoClassField* GetListItemsField(int typeKind, MonoClass* klass);
bool IsBoxedTrue(MonoObject* object);

// Whether a boxed argument can be handed to the parameter as it is (primitives and value
// types of exactly that type, unboxed; objects of the class or a subclass); no conversion.
bool ArgumentFitsParameter(MonoType* parameter, MonoObject* argument, void*& passed);

// The runtime of this host has no query for generic classes; a generic type
// definition carries the arity in its name, an instance has the generic-instance kind.
bool IsGenericOrInflatedClass(MonoClass* klass);

// The class's own parameterless constructor, or null.
MonoMethod* FindDefaultConstructor(MonoClass* klass);
void RunDefaultConstructor(MonoObject* object, MonoException** exception);
void RunDefaultConstructorLogged(MonoObject* object);


void LogMonoException(MonoException* exception, int instanceID = 0, const char* prefix = "");
std::string CallPostprocessStacktrace(const char* trace);
void ExtractFileAndLineFromStacktrace(const std::string& trace, int& line, std::string& file);
bool ParseStacktraceFrame(const std::string& trace, size_t& position, int& line, std::string& file);
bool IsPathInsideProject(const std::string& path);

// The folder that relative paths resolve against (the bundle's data folder).
std::string GetScriptingBaseDirectory();
