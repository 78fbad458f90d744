// Bindings of OrvexEngine.TextAsset.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include <cstring>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The text ends at the first zero byte; the bytes keep every byte.
MonoString* TextAsset_get_text(MonoObject* self)
{
    // c_str() carries no length: a text of the five bytes a, b, 0, c, d reads as "ab" here, while
    // TextAsset_get_bytes returns an array of 5.
    return MonoStringNew(ManagedWrapperToObjectOrRaise<TextAsset>(self).GetScriptText().c_str());
}

MonoArray* TextAsset_get_bytes(MonoObject* self)
{
    const std::string* text = &ManagedWrapperToObjectOrRaise<TextAsset>(self).GetScriptText();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), text->size());
    // An empty text still gives an array, of length 0 and not null; the copy is skipped because
    // such an array has no element 0 to address.
    if (!text->empty())
        memcpy(mono_array_addr(array, char, 0), text->data(), text->size());
    return array;
}
}

void RegisterOrvexEngineTextAssetBindings()
{
    RegisterBindingFunction("OrvexEngine.TextAsset::get_text", TextAsset_get_text);
    RegisterBindingFunction("OrvexEngine.TextAsset::get_bytes", TextAsset_get_bytes);
}
