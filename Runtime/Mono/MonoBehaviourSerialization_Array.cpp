// Script fields holding sequences: one-dimensional arrays and the core library's generic
// list. A list goes through its backing array and its count, so an array field and a list
// field of the same elements have the same bytes and the same type tree.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoBehaviourSerializationTypes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/Rect.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Numerics/Vector4.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// The field being transferred, after a list has been resolved to its backing array.
struct ScriptArrayField
{
    // The object whose field refers to the array: the script instance for an array field, the list
    // object for a list field. It is null while a type tree is built without an instance, and
    // ReadArray and Store then do nothing.
    MonoObject* holder = nullptr;
    int offset = -1;
    MonoClass* elementClass = nullptr;
    int elementSize = 0;
    // Lists only: the list's count, and where the list itself is stored.
    int32_t* count = nullptr;
    MonoObject* list = nullptr;
    MonoObject* listHolder = nullptr;
    int listOffset = -1;

    // Returns null without a holder as well as for a null field, so callers get the count from
    // CountOf, which turns both into 0.
    MonoArray* ReadArray() const
    {
        return holder ? reinterpret_cast<MonoArray*>(ReadScriptReferenceField(holder, offset)) : nullptr;
    }

    int CountOf(MonoArray* array) const
    {
        int length = array ? (int)mono_array_length(array) : 0;
        // A list's backing array is usually longer than the list. With 8 slots and a count of 3
        // this gives 3; a count of 10 is cut to 8 and a negative one to 0, so no caller's loop
        // runs past the array.
        return count ? std::clamp(*count, 0, length) : length;
    }

    void Store(MonoArray* array, int elements) const
    {
        if (holder == nullptr)
            return;
        // The reference goes in through the write barrier, because the collector must learn of an
        // array that an older object now refers to. The list's count follows, so both change
        // together; a plain array carries its own length and ignores the element count.
        StoreScriptReferenceField(holder, offset, reinterpret_cast<MonoObject*>(array));
        if (count)
            *count = elements;
    }
};

// The 32-bit count declared right after the backing array. The runtime may lay fields out in
// another order than declared, so its place comes from the field, not from the array's place.
MonoClassField* ListCountField(MonoClass* listClass, MonoClassField* items)
{
    void* iterator = nullptr;
    bool afterItems = false;
    while (MonoClassField* field = mono_class_get_fields(listClass, &iterator))
    {
        // The flag is set at the end of a pass, so this test first succeeds on the field
        // enumerated directly after the backing array. That one field decides the result: if it is
        // static or not a 32-bit int, the search ends with null rather than trying later fields.
        if (afterItems)
        {
            bool isInstance = (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0;
            return isInstance && mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_I4 ? field : nullptr;
        }
        afterItems = field == items;
    }
    return nullptr;
}

// The element transfers in the order the dispatch tests them.
enum ElementTransfer
{
    kElementNone,
    kElementInt,
    kElementFloat,
    kElementByte,
    kElementString,
    kElementVector3,
    kElementVector2,
    kElementVector4,
    kElementQuaternion,
    kElementMatrix4x4,
    kElementColor,
    kElementColor32,
    kElementRect,
    kElementLayerMask,
    kElementBool,
    kElementEnumByte,
    kElementEnumInt,
    kElementEnumUnsupported,
    kElementReference,
    // Walked only while the level's depth allows.
    kElementNestedObject
};

// Sorts an element class into one of the transfers, and the order of the tests matters. An enum's
// own type code is that of a value type, not of its underlying int or byte, so it passes the
// switch and is recognised further down.
ElementTransfer ElementTransferOf(MonoClass* k, int kind, const CoreManagedClassTable& t)
{
    switch (kind)
    {
    case MONO_TYPE_I4:
        return kElementInt;
    case MONO_TYPE_R4:
        return kElementFloat;
    case MONO_TYPE_U1:
        return kElementByte;
    case MONO_TYPE_STRING:
        return kElementString;
    default:
        break;
    }
    // These structs share one type code, so they can only be told apart by comparing the class
    // itself with the table's entries.
    const std::pair<MonoClass*, ElementTransfer> rows[] = {
        { t.vector3, kElementVector3 },     { t.vector2, kElementVector2 }, { t.vector4, kElementVector4 },
        { t.quaternion, kElementQuaternion }, { t.matrix4x4, kElementMatrix4x4 }, { t.color, kElementColor },
        { t.color32, kElementColor32 },     { t.rect, kElementRect },       { t.layerMask, kElementLayerMask },
    };
    for (const auto& row : rows)
        if (k == row.first)
            return row.second;
    if (kind == MONO_TYPE_BOOLEAN)
        return kElementBool;
    if (mono_class_is_enum(k))
    {
        int underlying = mono_type_get_type(mono_class_enum_basetype(k));
        // An enum is transferred as its underlying type: one based on byte takes the byte path,
        // one based on int the int path. Any other base, such as short or long, is refused at
        // dispatch with a log message.
        return underlying == MONO_TYPE_U1 ? kElementEnumByte : underlying == MONO_TYPE_I4 ? kElementEnumInt : kElementEnumUnsupported;
    }
    // Tested before the nested case, so a class that stands for an engine class is stored as a
    // reference and its fields are not walked in place.
    if (ScriptFieldClassID(k) != -1)
        return kElementReference;
    // Only plain classes pass. Structs outside the table above and generic instances have other
    // type codes and end as kElementNone, which transfers nothing.
    if (kind == MONO_TYPE_CLASS && IsNestedScriptClass(k))
        return kElementNestedObject;
    return kElementNone;
}

// Turns an array or list field into one common form, so that the element transfers need not know
// which of the two they work on. On false the caller leaves the field alone and puts nothing in
// the stream.
bool ResolveScriptArrayField(const ScriptSequenceLayout& layout, MonoObject* holder, int fieldOffset, ScriptArrayField& out)
{
    if (!layout.valid)
        return false;
    out.holder = holder;
    out.offset = fieldOffset;
    if (layout.listClass)
    {
        out.listHolder = holder;
        out.listOffset = fieldOffset;
        // Cleared until a list object is found. Without an instance it stays null, while the
        // element class and size are still filled in below for the type tree.
        out.holder = nullptr;
        if (holder)
        {
            out.list = ReadScriptReferenceField(holder, fieldOffset);
            // A null list field gets a fresh list, which at this point is known only to `out`.
            // TransferScriptArray puts it into the script's field once an element transfer has
            // run.
            if (out.list == nullptr)
                out.list = CreateConstructedScriptObject(layout.listClass);
            if (out.list == nullptr)
                return false;
            out.holder = out.list;
            if (layout.countOffset < 0)
                return false;
            // Points into the list object itself, so the assignment in Store changes the list's
            // own count.
            out.count = ScriptFieldAddress<int32_t>(out.list, layout.countOffset);
        }
        // From here the offset is that of the backing array within the list, no longer that of the
        // list within the script object.
        out.offset = layout.itemsOffset;
    }
    out.elementClass = layout.elementClass;
    out.elementSize = layout.elementSize;
    return out.elementClass != nullptr;
}

// Moves elements as raw bytes by way of a vector of engine values. Engine must match the managed
// element's layout: each copy takes sizeof(Engine) bytes, while the step from one element to the
// next is the array's own element size.
template<class Engine, class TransferFunction>
void TransferScriptValueArray(const ScriptArrayField& a, const char* name, TransferFunction& transfer, int metaFlags, bool alignAfter)
{
    // Plain values hold no references, so a remap has nothing to visit here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    std::vector<Engine> values;
    if constexpr (TransferFunction::IsWriting())
    {
        MonoArray* array = a.ReadArray();
        int count = a.CountOf(array);
        values.resize(count);
        for (int i = 0; i < count; i++)
            std::memcpy(&values[i], mono_array_addr_with_size(array, a.elementSize, i), sizeof(Engine));
    }
    transfer.Transfer(values, name, metaFlags);
    // Requested for the one-byte elements, bytes and bools. Three of them would otherwise leave
    // the next field starting at an odd position. Writing and reading must both align here, or
    // they would disagree about where that field begins.
    if (alignAfter)
        transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // A read replaces the array instead of filling the old one, so its length is exactly the
        // number of values read. A list therefore ends up with no spare capacity.
        MonoArray* array = mono_array_new(mono_domain_get(), a.elementClass, values.size());
        for (size_t i = 0; i < values.size(); i++)
            std::memcpy(mono_array_addr_with_size(array, a.elementSize, i), &values[i], sizeof(Engine));
        a.Store(array, (int)values.size());
    }
}

template<class TransferFunction>
void TransferScriptStringArray(const ScriptArrayField& a, const char* name, TransferFunction& transfer, int metaFlags)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    std::vector<std::string> values;
    if constexpr (TransferFunction::IsWriting())
    {
        MonoArray* array = a.ReadArray();
        int count = a.CountOf(array);
        values.resize(count);
        for (int i = 0; i < count; i++)
        {
            MonoString* element = mono_array_get(array, MonoString*, i);
            // A null element keeps the vector's empty string, so null and empty strings look the
            // same in the stream and cannot be told apart on reading.
            if (element)
                values[i] = MonoStringToCpp(element);
        }
    }
    transfer.Transfer(values, name, metaFlags);
    if constexpr (TransferFunction::IsReading())
    {
        MonoArray* array = mono_array_new(mono_domain_get(), a.elementClass, values.size());
        // Strings are managed references, so each is stored with the barrier form rather than
        // copied as bytes like the plain values.
        for (size_t i = 0; i < values.size(); i++)
            mono_array_setref(array, i, CppStringToMonoString(values[i]));
        a.Store(array, (int)values.size());
    }
}

template<class TransferFunction>
void TransferScriptReferenceArray(const ScriptArrayField& a, const char* name, TransferFunction& transfer, int metaFlags)
{
    // The type tree describes one element for the whole array. It is built by hand because the
    // element's type name contains the script class's name, which the vector's ordinary transfer
    // would not supply.
    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        std::string typeName = BuildScriptPPtrTypeName(a.elementClass);
        PPtr<Object> element;
        transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
        transfer.TransferWithTypeString(element, "data", typeName.c_str());
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        std::vector<PPtr<Object>> references;
        MonoArray* array = nullptr;
        // Writing and remapping both start from the references now in the array. A null element
        // becomes instance ID 0.
        if constexpr (!TransferFunction::IsReading())
        {
            array = a.ReadArray();
            int count = a.CountOf(array);
            references.resize(count);
            for (int i = 0; i < count; i++)
            {
                MonoObject* wrapper = mono_array_get(array, MonoObject*, i);
                references[i].SetInstanceID(wrapper ? AsWrapper(wrapper)->instanceID : 0);
            }
        }
        transfer.Transfer(references, name, metaFlags);
        // Asked at run time, because a remap may also change the references it visits. Whenever
        // this holds, the IDs are turned back into managed wrappers and stored.
        if (transfer.IsReadingPPtr())
        {
            bool threaded = transfer.IsThreadedSerialization();
            // A remap keeps the existing array if it is long enough: for a list with 8 slots and 3
            // elements, the first 3 slots are overwritten and the spare capacity stays. A read
            // starts with no array and so makes one of the exact size.
            if (TransferFunction::IsReading() || array == nullptr || (int)mono_array_length(array) < (int)references.size())
                array = mono_array_new(mono_domain_get(), a.elementClass, references.size());
            for (size_t i = 0; i < references.size(); i++)
                mono_array_setref(array, i, InstanceIDToManagedWrapper(references[i].GetInstanceID(), threaded));
            a.Store(array, (int)references.size());
        }
    }
}

// Nested elements are held by value in the stream, so a null one cannot be expressed. It is
// replaced by a constructed object in the array itself, during writes and remaps as well as reads.
MonoObject* GetOrCreateScriptArrayElement(MonoArray* array, MonoClass* elementClass, int index)
{
    MonoObject* element = mono_array_get(array, MonoObject*, index);
    if (element == nullptr)
    {
        element = CreateConstructedScriptObject(elementClass);
        mono_array_setref(array, index, element);
    }
    return element;
}

// A count read from the data is outside input: it must fit in what is left before anything
// is allocated. Each element is taken to need at least one byte.
int32_t ReadNestedArraySize(BinaryReadTransfer& transfer)
{
    int32_t size = 0;
    transfer.Transfer(size, "size");
    BlockCacheReader& reader = transfer.GetCachedReader();
    // A count of 50 with 20 bytes left marks the reader as corrupted and returns 0, so the caller
    // stores an empty array and walks no elements. A count of exactly 20 would still pass.
    if (size < 0 || static_cast<size_t>(size) > reader.GetRemainingBytes())
    {
        if (size != 0)
            reader.SetCorrupted();
        return 0;
    }
    return size;
}

// Walks every element as a class level of its own. Reading and writing agree on a 32-bit size
// followed by the elements' fields; a remap uses neither and only visits the elements.
template<class TransferFunction>
void TransferNestedScriptArray(const ScriptArrayField& a, const char* name, const ScriptFieldContext& parent, TransferFunction& transfer)
{
    const CoreManagedClassTable& table = *parent.classTable;
    // One context serves all elements; only its instance changes in the loop. The depth grows by
    // one here, which is what ends the walk of classes that contain arrays of themselves.
    ScriptFieldContext element = { nullptr, a.elementClass, HasSerializePrivateVariables(a.elementClass, table), &table, parent.depth + 1 };
    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        transfer.BeginTransfer(name, ScriptClassNameWithoutNamespace(a.elementClass).c_str(), nullptr, kScriptFieldMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, kNoTransferFlags);
        // The instance is still null here, so the walk describes the fields from the class alone.
        TransferScriptFields(element, transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        if (a.holder == nullptr)
            return;
        MonoArray* array = a.ReadArray();
        int count = a.CountOf(array);
        if constexpr (TransferFunction::IsReading())
        {
            count = ReadNestedArraySize(transfer);
            // An array of the same length is kept along with its element objects, which are then
            // read into in place. With 4 slots and 3 elements in the stream a new array is made,
            // even for a list whose count was already 3.
            if (array == nullptr || (int)mono_array_length(array) != count)
                array = mono_array_new(mono_domain_get(), a.elementClass, count);
            // Stored before the loop, so the holder already refers to the array while its elements
            // are constructed and filled.
            a.Store(array, count);
        }
        else if constexpr (TransferFunction::IsWriting())
        {
            int32_t size = count;
            transfer.Transfer(size, "size");
        }
        for (int i = 0; i < count; i++)
        {
            element.instance = GetOrCreateScriptArrayElement(array, a.elementClass, i);
            // The elements have no named transfer that could carry the flags during a remap, so
            // they are pushed around each walk. Every push needs its pop, or the flags would leak
            // into the fields that follow.
            if constexpr (TransferFunction::IsRemapPPtrTransfer())
                transfer.PushMetaFlag(kScriptFieldMetaFlags);
            TransferScriptFields(element, transfer);
            if constexpr (TransferFunction::IsRemapPPtrTransfer())
                transfer.PopMetaFlag();
        }
    }
}

// Whether a case ran (a list is then stored back into its field).
template<class TransferFunction>
bool DispatchScriptArray(const ScriptArrayField& a, ElementTransfer element, const char* name, const ScriptFieldContext& context,
                         TransferFunction& transfer, int metaFlags)
{
    switch (element)
    {
    case kElementInt:
    // Int enums share the int path, so changing a field between int and such an enum leaves its
    // bytes and type tree unchanged.
    case kElementEnumInt:
        TransferScriptValueArray<ScriptInt32>(a, name, transfer, metaFlags, false);
        return true;
    case kElementFloat:
        TransferScriptValueArray<float>(a, name, transfer, metaFlags, false);
        return true;
    case kElementByte:
    case kElementEnumByte:
        TransferScriptValueArray<uint8_t>(a, name, transfer, metaFlags, true);
        return true;
    case kElementString:
        TransferScriptStringArray(a, name, transfer, metaFlags);
        return true;
    case kElementVector3:
        TransferScriptValueArray<Vector3f>(a, name, transfer, metaFlags, false);
        return true;
    case kElementVector2:
        TransferScriptValueArray<Vector2f>(a, name, transfer, metaFlags, false);
        return true;
    case kElementVector4:
        TransferScriptValueArray<Vector4f>(a, name, transfer, metaFlags, false);
        return true;
    case kElementQuaternion:
        TransferScriptValueArray<Quaternionf>(a, name, transfer, metaFlags, false);
        return true;
    case kElementMatrix4x4:
        TransferScriptValueArray<Matrix4x4f>(a, name, transfer, metaFlags, false);
        return true;
    case kElementColor:
        TransferScriptValueArray<ColorRGBAf>(a, name, transfer, metaFlags, false);
        return true;
    case kElementColor32:
        TransferScriptValueArray<ColorRGBA32>(a, name, transfer, metaFlags, false);
        return true;
    case kElementRect:
        TransferScriptValueArray<Rectf>(a, name, transfer, metaFlags, false);
        return true;
    case kElementLayerMask:
        TransferScriptValueArray<ScriptBitField>(a, name, transfer, metaFlags, false);
        return true;
    case kElementBool:
        // A bool travels as one byte with an extra flag: field flags of 0x800 become 0x900, the
        // value of kScriptBoolMetaFlags.
        TransferScriptValueArray<uint8_t>(a, name, transfer, metaFlags | 0x100, true);
        return true;
    case kElementEnumUnsupported:
        LogUnsupportedEnum(name, "Runtime/Mono/MonoBehaviourSerialization_Array", __LINE__);
        return false;
    case kElementReference:
        TransferScriptReferenceArray(a, name, transfer, metaFlags);
        return true;
    case kElementNestedObject:
        // At depth 7 the array is still walked and its elements run at depth 8, where further
        // arrays of nested objects are skipped. The test depends only on the depth, so every
        // transfer kind stops at the same place.
        if (context.depth > kMaximumScriptFieldDepth)
            return false;
        TransferNestedScriptArray(a, name, context, transfer);
        return true;
    case kElementNone:
        break;
    }
    return false;
}
}

// Works from types alone, without an instance, so the result can be kept and used for every object
// of the class.
ScriptSequenceLayout DescribeScriptSequence(int typeCode, MonoType* fieldType, const CoreManagedClassTable& table)
{
    ScriptSequenceLayout layout;
    MonoType* arrayType = fieldType;
    if (typeCode == MONO_TYPE_GENERICINST)
    {
        MonoClass* listClass = mono_class_from_mono_type(fieldType);
        MonoClassField* items = GetListItemsField(typeCode, listClass);
        if (items == nullptr)
            return layout;
        layout.listClass = listClass;
        layout.itemsOffset = static_cast<int>(mono_field_get_offset(items));
        if (MonoClassField* count = ListCountField(listClass, items))
            layout.countOffset = static_cast<int>(mono_field_get_offset(count));
        // For a list, the element type comes from its backing array's type, so both kinds of field
        // share the steps below.
        arrayType = mono_field_get_type(items);
    }
    // Set before the element class is known. A missing element class still stops the transfer,
    // since ResolveScriptArrayField checks for it separately.
    layout.valid = true;
    MonoClass* arrayClass = mono_class_from_mono_type(arrayType);
    layout.elementClass = mono_class_get_element_class(arrayClass);
    if (layout.elementClass == nullptr)
        return layout;
    int elementKind = mono_type_get_type(mono_class_get_type(layout.elementClass));
    // Taken from the array class because it is the distance between slots: 4 for ints, the size of
    // a pointer for references.
    layout.elementSize = mono_array_element_size(arrayClass);
    layout.elementTransfer = ElementTransferOf(layout.elementClass, elementKind, table);
    return layout;
}

template<class TransferFunction>
void TransferScriptArray(MonoObject* holder, int fieldOffset, const char* name, const ScriptFieldContext& context,
                         TransferFunction& transfer, const ScriptSequenceLayout& layout, int metaFlags)
{
    ScriptArrayField array;
    if (!ResolveScriptArrayField(layout, holder, fieldOffset, array))
        return;
    ElementTransfer element = static_cast<ElementTransfer>(layout.elementTransfer);
    // Puts a list created for a null field into that field; for an existing list it stores the
    // same reference again. When no element transfer ran, a null field stays null.
    if (DispatchScriptArray(array, element, name, context, transfer, metaFlags) && array.list && array.listHolder)
        StoreScriptReferenceField(array.listHolder, array.listOffset, array.list);
}

// The template's body is visible only in this source file, so each transfer kind needs its line
// below. A new kind without one would compile but fail to link.
#define INSTANTIATE_SCRIPT_ARRAY_TRANSFER(KIND)                                                                      \
    template void TransferScriptArray<KIND>(MonoObject*, int, const char*, const ScriptFieldContext&, KIND&,          \
                                            const ScriptSequenceLayout&, int);

INSTANTIATE_SCRIPT_ARRAY_TRANSFER(BinaryWriteTransfer)
INSTANTIATE_SCRIPT_ARRAY_TRANSFER(BinaryReadTransfer)
INSTANTIATE_SCRIPT_ARRAY_TRANSFER(ReferenceRemapTransfer)
INSTANTIATE_SCRIPT_ARRAY_TRANSFER(TypeTreeTransfer)
