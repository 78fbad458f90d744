/*
 * Decides at start whether the runtime's library maps can be used, first by reading the
 * configuration as text and then by asking the runtime itself. The text scan looks only at dllmap
 * and dllentry tags, collects their attribute names and stops at the first incomplete one. If it
 * passes, one platform invoke of the core library is resolved as a sample for the whole helper
 * library. That second step needs a started runtime, while the text scan needs none.
 */
#include "Runtime/Mono/NativeHelperCheck.h"

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
MonoClass* NestedClass(MonoClass* outer, const char* name)
{
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(outer, &iterator))
        if (std::strcmp(mono_class_get_name(nested), name) == 0)
            return nested;
    return nullptr;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EndsName(char c)
{
    return IsSpace(c) || c == '=' || c == '>' || c == '/' || c == '<';
}

// The attribute names of the tag whose name ends at `at`, up to its '>'; false when the tag is
// cut or an attribute is not name="value" (or name='value').
bool ReadAttributeNames(const std::string& text, size_t at, std::set<std::string>& names)
{
    // One turn reads one attribute. From ` dll="a" target="b"/>` the first turn stores dll, the
    // second target, and the third stops at the closing mark.
    for (;;)
    {
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        if (at < text.size() && text[at] == '>')
            return true;
        if (at + 1 < text.size() && text[at] == '/' && text[at + 1] == '>')
            return true;
        const size_t nameStart = at;
        while (at < text.size() && !EndsName(text[at]))
            ++at;
        // An empty name means that the text ended inside the tag, or that a stray '=', '/' or '<'
        // stands where a name should begin.
        if (at == nameStart)
            return false;
        const std::string name = text.substr(nameStart, at - nameStart);
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        if (at >= text.size() || text[at] != '=')
            return false;
        ++at;
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return false;
        // The value ends at the same quote character that opened it, so the other quote and a '>'
        // may occur inside.
        const size_t close = text.find(text[at], at + 1);
        if (close == std::string::npos)
            return false;
        names.insert(name);
        at = close + 1;
    }
}

bool HasAll(const std::set<std::string>& names, std::initializer_list<const char*> wanted)
{
    for (const char* name : wanted)
        if (!names.count(name))
            return false;
    return true;
}

const size_t kMostConfigBytes = 1 << 20;

// Every platform invoke of the core library's Interop.Sys goes to the helper.
MonoMethod* HelperImport()
{
    MonoClass* interop = mono_class_from_name(mono_get_corlib(), "", "Interop");
    MonoClass* sys = interop ? NestedClass(interop, "Sys") : nullptr;
    void* iterator = nullptr;
    // Without the Sys class the condition is null at once and the loop does not run.
    while (MonoMethod* method = sys ? mono_class_get_methods(sys, &iterator) : nullptr)
    {
        uint32_t implementationFlags = 0;
        if (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_PINVOKE_IMPL)
            return method;
    }
    return nullptr;
}
}

bool CheckRuntimeConfigMaps(const std::string& text, std::string& problem)
{
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
    {
        size_t end = at + 1;
        while (end < text.size() && !EndsName(text[end]))
            ++end;
        // In a closing tag such as </dllmap> the slash ends the name at once, which leaves it
        // empty, so the tag is passed over.
        const std::string tag = text.substr(at + 1, end - at - 1);
        if (tag != "dllmap" && tag != "dllentry")
            continue;
        std::set<std::string> names;
        if (!ReadAttributeNames(text, end, names))
        {
            problem = "a " + tag + " tag at byte " + std::to_string(at) + " is not well formed";
            return false;
        }
        // A lone <dllmap dll="a"/> is well formed but yields only the name dll, so it is refused
        // here for its missing target.
        const bool whole = tag == "dllmap" ? HasAll(names, { "dll", "target" }) : HasAll(names, { "name", "target" });
        if (!whole)
        {
            problem = "the " + tag + " element at byte " + std::to_string(at) +
                      (tag == "dllmap" ? " lacks its dll or its target" : " lacks its name or its target");
            return false;
        }
    }
    return true;
}

namespace
{
// The configuration file's maps, read as the runtime read them; a missing file has none.
bool HasWholeMaps(const std::string& path, std::string& problem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    std::string text;
    // Room for one byte more than the limit lets an oversized file show itself without being read
    // to its end: it fills all 1048577 bytes, while a smaller one is cut to what was read.
    text.resize(kMostConfigBytes + 1);
    in.read(&text[0], std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (text.size() > kMostConfigBytes)
    {
        problem = "it is larger than " + std::to_string(kMostConfigBytes) + " bytes";
        return false;
    }
    return CheckRuntimeConfigMaps(text, problem);
}
}

bool CanLoadNativeHelper(const std::string& configDirectory)
{
    const std::string path = configDirectory + "/mono/config";
    std::string problem;
    // The maps must pass before the lookup below, which makes the runtime resolve a call through
    // them.
    if (!HasWholeMaps(path, problem))
    {
        PrintToConsole("The runtime's configuration '%s' is missing or damaged: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    MonoMethod* import = HelperImport();
    if (!import)
        return true;   // a core library that has no such helper
    const char* exceptionClass = nullptr;
    const char* exceptionArgument = nullptr;
    // The lookup gives null on failure and describes the error through the two out parameters;
    // only the argument is printed, with a fallback when it is null.
    if (mono_lookup_pinvoke_call(import, &exceptionClass, &exceptionArgument))
        return true;
    PrintToConsole("The runtime's configuration '%s' is missing or damaged: the class libraries' native library "
                   "System.Native does not load (%s)\n",
                   path.c_str(), exceptionArgument ? exceptionArgument : "no library");
    return false;
}
