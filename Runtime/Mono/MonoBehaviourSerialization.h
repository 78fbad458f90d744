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
};

// The script part of a script component's transfer (after its engine fields).
template<class TransferFunction>
void TransferScriptInstance(TransferFunction& transfer, MonoObject* instance, MonoClass* klass);

// One class level: its base classes first, then its own fields.
template<class TransferFunction>
void TransferScriptFields(const ScriptFieldContext& context, TransferFunction& transfer);

// One array or list field (MonoBehaviourSerialization_Array.cpp).
template<class TransferFunction>
void TransferScriptArray(MonoObject* holder, MonoClassField* field, const char* name, const ScriptFieldContext& context,
                         TransferFunction& transfer, MonoType* fieldType, int typeCode, int metaFlags);

// Drops what was learnt of the script classes' fields; called when the assemblies go.
void ForgetScriptFieldSelections();
bool HasSerializePrivateVariables(MonoClass* klass, const CoreManagedClassTable& table);
// Whether objects of the class are walked as nested objects: serializable, not from the core
// library, from an assembly that the Mono manager loaded.
bool IsNestedScriptClass(MonoClass* klass);
// Fills the child context for a nested-object field; false when the field is skipped.
bool PrepareNestedScriptObject(MonoClassField* field, MonoClass* klass, MonoObject* instance, ScriptFieldContext& child,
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
