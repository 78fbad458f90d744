// Bindings of OrvexEngine.TouchScreenKeyboard.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Classes/Keyboard.h"

namespace
{
// Arrives by value as a single argument, so the order and width of the fields must match the
// managed struct. With 4-byte pointers on armv7 the seven fields take 28 bytes without padding.
// The switches are whole 32-bit words, and any nonzero value counts as true.
struct KeyboardConstructorArguments
{
    MonoString* text;
    MonoString* placeholder;
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// Null for a null wrapper and also for one whose keyboard was destroyed, since
// DestroyKeyboardWrapper clears the field. The accessors below test for that and do nothing, or
// return a plain default, instead of raising.
TouchScreenKeyboardData* KeyboardRecord(MonoObject* self)
{
    return self ? FirstWrapperField<TouchScreenKeyboardData*>(self) : nullptr;
}

// IsDone takes no record, so the answer isn't specific to this wrapper; the record only decides
// whether to ask. Without one the result is false, so a script that waits for done after Destroy
// would not see it become true.
MonoBoolean TouchScreenKeyboard_get_done(MonoObject* self)
{
    return ToMonoBool(KeyboardRecord(self) && TouchScreenKeyboard::IsDone());
}

void TouchScreenKeyboard_set_active(MonoObject* self, MonoBoolean active)
{
    if (TouchScreenKeyboardData* record = KeyboardRecord(self))
        TouchScreenKeyboard::SetActive(*record, active);
}

void TouchScreenKeyboard_set_text(MonoObject* self, MonoString* text)
{
    if (TouchScreenKeyboardData* record = KeyboardRecord(self))
        TouchScreenKeyboard::SetText(*record, ScriptingStringToCpp(text));
}

MonoString* TouchScreenKeyboard_get_text(MonoObject* self)
{
    TouchScreenKeyboardData* record = KeyboardRecord(self);
    return CppStringToMonoString(record ? TouchScreenKeyboard::GetText(*record) : std::string());
}

void TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(MonoObject* self, KeyboardConstructorArguments arguments)
{
    std::string text = ScriptingStringToCpp(arguments.text);
    std::string placeholder = ScriptingStringToCpp(arguments.placeholder);
    // Create takes the placeholder last, although the struct holds it second. The record is stored
    // in the wrapper, where KeyboardRecord finds it from then on.
    FirstWrapperField<TouchScreenKeyboardData*>(self) =
        TouchScreenKeyboard::Create(text, (int)arguments.keyboardType, arguments.autocorrection != 0, arguments.multiline != 0,
                                    arguments.secure != 0, arguments.alert != 0, placeholder);
}
}

void DestroyKeyboardWrapper(MonoObject* self)
{
    // A reference to the wrapper's field, not a copy of the pointer, so that the null written at
    // the end lands in the wrapper. A second call then returns early and the record isn't
    // destroyed twice.
    TouchScreenKeyboardData*& record = FirstWrapperField<TouchScreenKeyboardData*>(self);
    if (record == nullptr)
        return;
    TouchScreenKeyboard::Destroy(record);
    record = nullptr;
}

void RegisterOrvexEngineTouchScreenKeyboardBindings()
{
    RegisterBindingFunction("OrvexEngine.TouchScreenKeyboard::get_done", TouchScreenKeyboard_get_done);
    RegisterBindingFunction("OrvexEngine.TouchScreenKeyboard::set_active", TouchScreenKeyboard_set_active);
    RegisterBindingFunction("OrvexEngine.TouchScreenKeyboard::set_text", TouchScreenKeyboard_set_text);
    RegisterBindingFunction("OrvexEngine.TouchScreenKeyboard::get_text", TouchScreenKeyboard_get_text);
    RegisterBindingFunction("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                            TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper);
    RegisterBindingFunction("OrvexEngine.TouchScreenKeyboard::Destroy", DestroyKeyboardWrapper);
}
