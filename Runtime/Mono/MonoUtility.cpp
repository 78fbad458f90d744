// Strings, class queries and the report of managed exceptions.

#include "Runtime/Mono/MonoUtility.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Utilities/File.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Plain ASCII text of at most 256 bytes widens unit by unit into what the runtime's converter
// makes of it, without its decoding and its temporary copy; null for any other text.
MonoString* NewAsciiString(const char* utf8)
{
    mono_unichar2 units[256];
    int length = 0;
    for (; utf8[length] != 0; length++)
    {
        unsigned char c = static_cast<unsigned char>(utf8[length]);
        // The length test must precede the write. A text of 256 bytes meets its zero at index 256
        // and leaves the loop; one of 257 bytes has a nonzero byte there and is refused before
        // units[256] is written.
        if (length == 256 || c >= 128)
            return nullptr;
        units[length] = c;
    }
    return mono_string_new_utf16(mono_domain_get(), units, length);
}
}

// Null counts as empty text. A null from the fast path means only that the text is too long or not
// ASCII, so the runtime's converter takes over; if that gives null as well, an empty string is
// asked for instead.
MonoString* MonoStringNew(const char* utf8)
{
    if (utf8 != nullptr)
    {
        if (MonoString* ascii = NewAsciiString(utf8))
            return ascii;
    }
    MonoString* string = mono_string_new_wrapper(utf8 ? utf8 : "");
    if (string == nullptr)
        string = mono_string_new_wrapper("");
    return string;
}

MonoString* CppStringToMonoString(const std::string& text)
{
    return MonoStringNew(text.c_str());
}

namespace
{
// Plain ASCII text of at most 256 units converts without the runtime's converter.
bool ConvertAsciiUTF16(const mono_unichar2* chars, int length, char* out)
{
    for (int i = 0; i < length; i++)
    {
        if (chars[i] >= 128)
            return false;
        out[i] = (char)chars[i];
    }
    // The buffer needs length + 1 chars: 256 units fill out[0] to out[255], and the zero takes the
    // last of the caller's 257.
    out[length] = 0;
    return true;
}
}

std::string MonoStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    int length = mono_string_length(string);
    if (length <= 256)
    {
        char buffer[257];
        if (ConvertAsciiUTF16(mono_string_chars(string), length, buffer))
            return std::string(buffer, length);
    }
    char* utf8 = mono_string_to_utf8(string);
    std::string result(utf8 ? utf8 : "");
    mono_free(utf8);
    return result;
}

std::string MonoClassGetName(MonoClass* klass)
{
    return mono_class_get_name(klass);
}

std::string MonoClassGetNamespace(MonoClass* klass)
{
    return mono_class_get_namespace(klass);
}

const char* GetMonoMethodName(MonoMethod* method)
{
    return mono_method_get_name(method);
}

MonoClass* MonoClassFromReflectionType(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

MonoClass* GetCorlibClass(const char* nameSpace, const char* name)
{
    return mono_class_from_name(mono_get_corlib(), nameSpace, name);
}

namespace
{
struct ClassSearch
{
    const char* nameSpace;
    const char* name;
    MonoClass* found;
};

void SearchAssemblyForClass(void* assembly, void* userData)
{
    ClassSearch* search = static_cast<ClassSearch*>(userData);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    // The walk over the assemblies has no early stop, so of two classes with this name the one
    // visited last is kept. An assembly without a match leaves found as it was.
    if (MonoClass* klass = mono_class_from_name(image, search->nameSpace, search->name))
        search->found = klass;
}
}

MonoClass* FindClassInAllAssemblies(const char* nameSpace, const char* name)
{
    ClassSearch search = { nameSpace, name, nullptr };
    mono_assembly_foreach(SearchAssemblyForClass, &search);
    return search.found;
}

bool IsEngineClassOutsideMonoBehaviour(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return false;
    if (mono_class_get_image(klass) != manager->GetEngineImage())
        return false;
    MonoClass* monoBehaviour = manager->GetCommonClasses().monoBehaviour;
    // While the MonoBehaviour class is not known, a class of the engine image counts as outside
    // it. The subclass test also holds for MonoBehaviour itself, which is therefore not outside.
    return monoBehaviour == nullptr || !mono_class_is_subclass_of(klass, monoBehaviour, false);
}

bool MonoMethodHasAttribute(MonoMethod* method, MonoClass* attributeClass)
{
    if (method == nullptr || attributeClass == nullptr)
        return false;
    MonoCustomAttrInfo* info = mono_custom_attrs_from_method(method);
    if (info == nullptr)
        return false;
    bool has = mono_custom_attrs_has_attr(info, attributeClass);
    mono_custom_attrs_free(info);
    return has;
}

// Accepts only an instance of the core library's own List; a script's class that is also named
// List`1 fails the image test.
MonoClassField* GetListItemsField(int typeKind, MonoClass* klass)
{
    if (typeKind != MONO_TYPE_GENERICINST || klass == nullptr)
        return nullptr;
    if (strcmp(mono_class_get_name(klass), "List`1") != 0 || mono_class_get_image(klass) != mono_get_corlib())
        return nullptr;
    // The iterator advances twice and the second field is the answer, so this depends on the order
    // in which the core library declares List's fields.
    void* iterator = nullptr;
    mono_class_get_fields(klass, &iterator);
    return mono_class_get_fields(klass, &iterator);
}

bool IsBoxedTrue(MonoObject* object)
{
    if (object == nullptr || mono_object_get_class(object) != mono_get_boolean_class())
        return false;
    return *static_cast<bool*>(mono_object_unbox(object));
}

// Sets passed to what mono_runtime_invoke expects: a pointer to the data inside the box for a
// value type, the object itself for a reference type. The argument must not be null, because its
// class is read at once. On a mismatch passed stays null.
bool ArgumentFitsParameter(MonoType* parameter, MonoObject* argument, void*& passed)
{
    MonoClass* argumentClass = mono_object_get_class(argument);
    int kind = mono_type_get_type(parameter);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    passed = nullptr;
    // Primitives are compared by element kind, without widening: a boxed int (I4) is refused for a
    // float parameter (R4). A boxed enum has the value type kind, so an int parameter refuses it
    // too.
    if (kind >= MONO_TYPE_BOOLEAN && kind <= MONO_TYPE_R8)
    {
        if (mono_type_get_type(mono_class_get_type(argumentClass)) != kind)
            return false;
        passed = mono_object_unbox(argument);
        return true;
    }
    if (mono_class_is_valuetype(parameterClass))
    {
        if (argumentClass != parameterClass)
            return false;
        passed = mono_object_unbox(argument);
        return true;
    }
    // An object parameter takes whatever gets this far, boxed values included. The final true lets
    // an interface parameter accept a class that implements it.
    if (kind == MONO_TYPE_OBJECT || mono_class_is_subclass_of(argumentClass, parameterClass, true))
    {
        passed = argument;
        return true;
    }
    return false;
}

bool IsGenericOrInflatedClass(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    if (mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST)
        return true;
    return strchr(mono_class_get_name(klass), '`') != nullptr;
}

MonoMethod* FindDefaultConstructor(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    void* iterator = nullptr;
    // Only the class's own methods are enumerated, so a base class's constructor is not found. A
    // static constructor is named .cctor and fails the name test.
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), ".ctor") != 0)
            continue;
        if (mono_signature_get_param_count(mono_method_signature(method)) != 0)
            continue;
        return method;
    }
    return nullptr;
}

// A null exception afterwards also covers a class without a parameterless constructor, for which
// nothing runs. The object itself must not be null.
void RunDefaultConstructor(MonoObject* object, MonoException** exception)
{
    *exception = nullptr;
    if (MonoMethod* method = FindDefaultConstructor(mono_object_get_class(object)))
        mono_runtime_invoke(method, object, nullptr, reinterpret_cast<MonoObject**>(exception));
}

void RunDefaultConstructorLogged(MonoObject* object)
{
    MonoException* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    if (exception)
        LogMonoException(exception);
}

std::string GetScriptingBaseDirectory()
{
    return GetCurrentDirectory();
}

bool IsPathInsideProject(const std::string& path)
{
    // Relative paths resolve against the base directory, so they count as inside, as does an empty
    // path. Only absolute paths are compared with the base.
    if (path.empty() || path[0] != '/')
        return true;
    std::string base = GetScriptingBaseDirectory();
    return !base.empty() && path.compare(0, base.size(), base) == 0;
}

// For "Run () (at Assets\A.cs:12)" this gives Assets/A.cs and 12, then moves position to the colon
// so that the next call finds a later frame. When it returns false, position and the outputs are
// untouched.
bool ParseStacktraceFrame(const std::string& trace, size_t& position, int& line, std::string& file)
{
    size_t at = trace.find("(at ", position);
    if (at == std::string::npos)
        return false;
    size_t begin = at + 4;
    size_t colon = trace.find(':', begin);
    if (colon == std::string::npos)
        return false;
    file = trace.substr(begin, colon - begin);
    for (char& c : file)
        if (c == '\\')
            c = '/';
    line = atoi(trace.c_str() + colon + 1);
    position = colon;
    return true;
}

// The first frame wins if its path is inside the project. Otherwise the first later frame with a
// relative path replaces it: an outside /build/List.cs:30 followed by Assets/Player.cs:12 gives
// the latter. Without such a frame the first one stays; without any frame, line and file keep the
// caller's values.
void ExtractFileAndLineFromStacktrace(const std::string& trace, int& line, std::string& file)
{
    size_t position = 0;
    int frameLine = -1;
    std::string frameFile;
    if (!ParseStacktraceFrame(trace, position, frameLine, frameFile))
        return;
    line = frameLine;
    file = frameFile;
    if (IsPathInsideProject(file))
        return;
    while (ParseStacktraceFrame(trace, position, frameLine, frameFile))
    {
        if (!frameFile.empty() && frameFile[0] != '/')
        {
            line = frameLine;
            file = frameFile;
            return;
        }
    }
}

std::string CallPostprocessStacktrace(const char* trace)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().postprocessStacktrace == nullptr)
        return std::string();
    MonoBoolean strip = 1;
    // The string object is passed as it is but the boolean by address, so strip must live until
    // the call returns.
    void* arguments[] = { MonoStringNew(trace), &strip };
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(manager->GetCommonClasses().postprocessStacktrace, nullptr, arguments, &exception);
    if (exception)
    {
        // LogMonoException calls this function, so reporting the failure through it could go round
        // without end.
        PrintToConsole("Failed to postprocess stacktrace\n");
        return std::string();
    }
    return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
}

namespace
{
std::string ToUtf8AndFree(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    char* utf8 = mono_string_to_utf8(string);
    std::string result(utf8 ? utf8 : "");
    mono_free(utf8);
    return result;
}
}

void LogMonoException(MonoException* exception, int instanceID, const char* prefix)
{
    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager && manager->GetCommonClasses().extractStringFromExceptionInternal)
    {
        // The managed method fills message and trace through their addresses. Without the manager
        // or that method both stay null and are logged as empty text.
        void* arguments[] = { exception, &message, &trace };
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(manager->GetCommonClasses().extractStringFromExceptionInternal, nullptr, arguments, &thrown);
        if (thrown)
        {
            std::string text = "Couldn't extract exception string from exception (another exception of class '";
            text += mono_class_get_name(mono_object_get_class(thrown));
            text += "' was thrown while processing the stack trace)";
            WriteLogEntry(text.c_str(), 0, __FILE__, __LINE__, kError, instanceID, 0);
            return;
        }
    }

    std::string messageText = ToUtf8AndFree(message);
    std::string rawTrace = ToUtf8AndFree(trace);
    if (prefix && *prefix)
        messageText = prefix + messageText;

    std::string file;
    int line = -1;
    std::string processed;
    if (!rawTrace.empty())
    {
        // If postprocessing gives empty text, no frame is found and the entry keeps line -1 and an
        // empty file name; the raw trace is still handed on.
        processed = CallPostprocessStacktrace(rawTrace.c_str());
        ExtractFileAndLineFromStacktrace(processed, line, file);
    }
    WriteLogEntryPostprocessed(messageText.c_str(), processed.c_str(), rawTrace.c_str(), 0, file.c_str(), line,
                               kScriptingException | kScriptingError | kLog, instanceID, 0);
}
