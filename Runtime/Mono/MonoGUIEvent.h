#pragma once
// The records that the engine and the managed GUI share: the managed event object holds
// an engine input event right after its object header, and a managed ID list holds the
// address of its engine list in its first field.

#include <cstdint>

#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Mono/MonoIncludes.h"

class IDList;

// The engine record inside a managed event.
InputEvent& ManagedEventRecord(MonoObject* managedEvent);
// A new managed event (no constructor run) holding a copy of the event; the command name stays behind.
MonoObject* CreateManagedGUIEvent(const InputEvent& event);
// Copies every field but the command name, in either direction.
void CopyEventFields(InputEvent& to, const InputEvent& from);

// A managed ID list wrapping the engine list, held by a pinned handle (0 when the class is missing).
uint32_t CreateManagedIDListHandle(IDList* list, MonoClass* klass);
// The engine list a managed ID list wraps (its first field).
IDList*& ManagedIDListNative(MonoObject* managedList);
