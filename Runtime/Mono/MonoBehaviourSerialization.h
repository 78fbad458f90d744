#pragma once
// The fields of a script class, found by reflection and moved between the managed object
// and a transfer. Every transfer kind walks the same fields in the same order, so the
// bytes, the type tree and the visited references always agree field for field.

#include <string>

#include "Runtime/Mono/MonoIncludes.h"

struct CoreManagedClassTable;
class MonoBehaviour;

enum
{
    kScriptFieldMetaFlags = 0x800,
    kScriptBoolMetaFlags = 0x900,
    // Deeper nested levels end the walk of their level.
    kMaximumScriptFieldDepth = 7
};

struct ScriptFieldContext
{
    // Null only while a type tree is built for the elements of a nested-object array.
    MonoObject* instance;
    MonoClass* klass;
    bool serializePrivate;
    const CoreManagedClassTable* classTable;
    int depth;
    // A clone's own levels of the instance (kCloneCopiesPlainScriptFields; never a nested
    // object): plain values and strings stay out of the stream, and the read copies them from
    // the original's instance (when it has none of the same class, the copy keeps its own).
    bool plainFieldsDirect = false;
    MonoObject* plainFieldSource = nullptr;
};

// The script part of a script component's transfer (after its engine fields).
template<class TransferFunction>
void TransferScriptInstance(TransferFunction& transfer, MonoObject* instance, MonoClass* klass);

// One class level: its base classes first, then its own fields.
template<class TransferFunction>
void TransferScriptFields(const ScriptFieldContext& context, TransferFunction& transfer);

// What an array or list field's type says about its transfer, learnt once per field
// (MonoBehaviourSerialization_Array.cpp). Invalid when the type is neither a one-dimensional
// array nor the core library's generic list, or the list's layout is not the expected one.
struct ScriptSequenceLayout
{
    bool valid = false;
    // Lists only: the list class, the offsets of its backing array and of its count (-1 when
    // the count is not where it is expected).
    MonoClass* listClass = nullptr;
    int itemsOffset = -1;
    int countOffset = -1;
    MonoClass* elementClass = nullptr;
    int elementSize = 0;
    // The element's transfer (values, strings, references or nested objects), as dispatched.
    int elementTransfer = 0;
};
ScriptSequenceLayout DescribeScriptSequence(int typeCode, MonoType* fieldType, const CoreManagedClassTable& table);

// One array or list field at the offset in the holder.
template<class TransferFunction>
void TransferScriptArray(MonoObject* holder, int fieldOffset, const char* name, const ScriptFieldContext& context,
                         TransferFunction& transfer, const ScriptSequenceLayout& layout, int metaFlags);

// Drops what was learnt of the script classes' fields; called when the assemblies go.
void ForgetScriptFieldSelections();
bool HasSerializePrivateVariables(MonoClass* klass, const CoreManagedClassTable& table);
// Whether objects of the class are walked as nested objects: serializable, not from the core
// library, from an assembly that the Mono manager loaded.
bool IsNestedScriptClass(MonoClass* klass);
// Fills the child context for a field of a nested-object class (IsNestedScriptClass), at the
// field's offset in the instance; a null field first gets a new object. False when no object
// results.
bool PrepareNestedScriptField(MonoObject* instance, int fieldOffset, MonoClass* klass, ScriptFieldContext& child,
                              const ScriptFieldContext& parent);
// A new object of the class with its parameterless constructor run (exceptions logged).
MonoObject* CreateConstructedScriptObject(MonoClass* klass);
void ApplyGUIStyleAfterTransfer(const ScriptFieldContext& context);
// "PPtr<$" + class name + ">".
std::string BuildScriptPPtrTypeName(MonoClass* klass);
// The engine class ID that a managed class stands for, or -1.
int ScriptFieldClassID(MonoClass* klass);
std::string ScriptClassNameWithoutNamespace(MonoClass* klass);
// `source` is the walk's fixed source name, given without the file extension.
void LogUnsupportedEnum(const char* fieldName, const char* source, int line);
