// Bindings of OrvexEngine.OrvexLogWriter and OrvexEngine.WWW.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kBindingSource = "Runtime/ExportGenerated/iPhonePlayer-armv7/Utils";
const char* const kCachedDataError = "WWWCached data can only be accessed using the assetBundle property!";

// The request pointer sits directly behind the object header, at offset 8 on armv7 where
// MonoObject is two pointers, so it must stay the first field of the managed class. The result is
// a reference because WWW_InitWWW and WWW_DestroyWWW write through it.
WWW*& RequestField(MonoObject* self)
{
    return *reinterpret_cast<WWW**>(reinterpret_cast<uint8_t*>(self) + sizeof(MonoObject));
}

// A null wrapper and one without a request raise the same exception. The raise must not return, as
// the line after it dereferences the pointer.
WWW& RequestOrRaise(MonoObject* self)
{
    WWW* request = self ? RequestField(self) : nullptr;
    if (request == nullptr)
        RaiseNullException("WWW class has already been disposed.");
    return *request;
}

MonoArray* NewByteArray(const uint8_t* data, size_t length)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), length);
    if (length > 0)
        memcpy(mono_array_addr(array, char, 0), data, length);
    return array;
}

void OrvexLogWriter_WriteStringToOrvexLog(MonoString* text)
{
    if (text == nullptr)
        return;
    // The text goes in as an argument, not as the format, so a percent sign in a script's message
    // prints as it is.
    PrintToConsole("%s", ScriptingStringToCpp(text).c_str());
}

MonoString* WWW_get_url(MonoObject* self)
{
    return MonoStringNew(RequestOrRaise(self).GetUrl());
}

MonoBoolean WWW_get_isDone(MonoObject* self)
{
    return ToMonoBool(RequestOrRaise(self).IsDone());
}

MonoObject* WWW_GetAudioClip(MonoObject* self, MonoBoolean threeD, MonoBoolean stream, int audioType)
{
    WWW& request = RequestOrRaise(self);
    // Checked before a clip is produced, so this way out has nothing to clean up.
    if (request.GetType() == WWW::kCachedRequest)
    {
        WriteLogEntry(kCachedDataError, 0, kBindingSource, 194, kError, 0, 0);
        return nullptr;
    }
    // Every request of this platform allows access, so no clip is ever marked unreadable.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemAudio, kCreateObjectDefault));
    clip->Reset();
    // Set after Reset, which could otherwise overwrite it, and before the load from the stream.
    clip->m_3D = threeD != 0;
    if (!clip->InitFromWebStream(&request, stream != 0, audioType))
    {
        // The new clip has not been handed to a script yet, so a failed load must destroy it here.
        DestroyOneObject(clip);
        return nullptr;
    }
    return ObjectToManagedWrapper(clip);
}

MonoString* WWW_get_error(MonoObject* self)
{
    const char* error = RequestOrRaise(self).GetError();
    // No error is a null string, not an empty one, so scripts can test for null.
    return error ? MonoStringNew(error) : nullptr;
}

// A script can meet three outcomes before the data is ready to read: null and a log entry for a
// cached request, an exception when access is refused, and an empty array while the download is
// still running.
MonoArray* WWW_get_bytes(MonoObject* self)
{
    WWW& request = RequestOrRaise(self);
    if (request.GetType() == WWW::kCachedRequest)
    {
        WriteLogEntry(kCachedDataError, 0, kBindingSource, 126, kError, 0, 0);
        return nullptr;
    }
    if (request.IsAccessAllowed() != 1)
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    if (!request.IsDownloadFinished())
        return NewByteArray(nullptr, 0);
    return NewByteArray(request.GetData(), request.GetSize());
}

MonoString* WWW_get_responseHeadersString(MonoObject* self)
{
    return MonoStringNew(RequestOrRaise(self).GetResponseHeaders().c_str());
}

void WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headerPairs)
{
    std::string text = url ? ScriptingStringToCpp(url) : std::string();
    WWWHeaders headers;
    int count = headerPairs ? (int)mono_array_length(headerPairs) : 0;
    // Names and values alternate in a flat array. The bound of count - 1 keeps i + 1 inside it:
    // with 5 elements i takes 0 and 2, and the unpaired element 4 is ignored. The signed count
    // makes the bound -1 for an empty array, so the loop doesn't run.
    for (int i = 0; i < count - 1; i += 2)
    {
        MonoString* name = mono_array_get(headerPairs, MonoString*, i);
        MonoString* value = mono_array_get(headerPairs, MonoString*, i + 1);
        headers[name ? ScriptingStringToCpp(name) : std::string()] = value ? ScriptingStringToCpp(value) : std::string();
    }
    const char* data = nullptr;
    // Null data with length -1 stands for no post data at all. An empty array is kept apart from
    // that: it passes a non-null "" with length 0.
    int length = -1;
    if (postData)
    {
        length = (int)mono_array_length(postData);
        data = length > 0 ? mono_array_addr(postData, char, 0) : "";
    }
    WWW* request = WWW::Create(text.c_str(), data, length, headers);
    // If Create returns null the field is null too, and later calls on the wrapper raise the
    // disposed exception. Otherwise the wrapper holds a reference of its own, given back in
    // WWW_DestroyWWW.
    RequestField(self) = request;
    if (request)
        request->Retain();
}

// Also the finalizer's path: it runs on the runtime's finalizer thread and only releases.
void WWW_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    // Reads the field directly instead of through RequestOrRaise, so that disposing twice, or
    // finalizing after a dispose, returns quietly.
    WWW* request = RequestField(self);
    if (request == nullptr)
        return;
    RequestField(self) = nullptr;
    // Cancel has to come before Release, which may give up the last reference to the request.
    if (cancel)
        request->Cancel();
    request->Release();
}
}

void RegisterOrvexEngineUtilsBindings()
{
    RegisterBindingFunction("OrvexEngine.OrvexLogWriter::WriteStringToOrvexLog", OrvexLogWriter_WriteStringToOrvexLog);
    RegisterBindingFunction("OrvexEngine.WWW::get_url", WWW_get_url);
    RegisterBindingFunction("OrvexEngine.WWW::get_isDone", WWW_get_isDone);
    RegisterBindingFunction("OrvexEngine.WWW::GetAudioClip", WWW_GetAudioClip);
    RegisterBindingFunction("OrvexEngine.WWW::get_error", WWW_get_error);
    RegisterBindingFunction("OrvexEngine.WWW::get_bytes", WWW_get_bytes);
    RegisterBindingFunction("OrvexEngine.WWW::get_responseHeadersString", WWW_get_responseHeadersString);
    RegisterBindingFunction("OrvexEngine.WWW::InitWWW", WWW_InitWWW);
    RegisterBindingFunction("OrvexEngine.WWW::DestroyWWW", WWW_DestroyWWW);
}
