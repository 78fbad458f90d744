/*
 * Reaches engine data inside managed objects by stepping over the object header, so the managed
 * classes must keep that data first. Events are copied field by field in both directions, while an
 * ID list holds only the engine list's address.
 */
#include "Runtime/Mono/MonoGUIEvent.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

InputEvent& ManagedEventRecord(MonoObject* managedEvent)
{
    return *reinterpret_cast<InputEvent*>(reinterpret_cast<uint8_t*>(managedEvent) + sizeof(MonoObject));
}

void CopyEventFields(InputEvent& to, const InputEvent& from)
{
    // A field added to the event must be added here too, or it is silently lost both ways.
    to.type = from.type;
    to.mousePosition = from.mousePosition;
    to.delta = from.delta;
    to.button = from.button;
    to.modifiers = from.modifiers;
    to.pressure = from.pressure;
    to.clickCount = from.clickCount;
    to.character = from.character;
    to.keyCode = from.keyCode;
}

MonoObject* CreateManagedGUIEvent(const InputEvent& event)
{
    const CoreManagedClassTable* classes = GetCoreManagedClasses();
    if (classes == nullptr || classes->event == nullptr)
        return nullptr;
    MonoObject* managed = mono_object_new(mono_domain_get(), classes->event);
    InputEvent& record = ManagedEventRecord(managed);
    CopyEventFields(record, event);
    record.commandName = nullptr;
    return managed;
}

IDList*& ManagedIDListNative(MonoObject* managedList)
{
    return *reinterpret_cast<IDList**>(reinterpret_cast<uint8_t*>(managedList) + sizeof(MonoObject));
}

uint32_t CreateManagedIDListHandle(IDList* list, MonoClass* klass)
{
    if (klass == nullptr)
        return 0;
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    RunDefaultConstructorLogged(managed);
    // Set after the constructor, which could otherwise overwrite the address.
    ManagedIDListNative(managed) = list;
    // The handle keeps the object alive and unmoved until the caller frees it.
    return mono_gchandle_new(managed, true);
}
