#include "Runtime/Mono/MonoBehaviourSerialization.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerializationTypes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Numerics/AABB.h"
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
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const uint32_t kFieldStatic = 0x10;
const uint32_t kFieldInitOnly = 0x20;
const uint32_t kFieldNotSerialized = 0x80;
const uint32_t kTypeSerializable = 0x2000;

bool HasAttributeOfClass(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    if (attributes == nullptr)
        return false;
    bool has = attributeClass != nullptr && mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}

bool IsFieldSelected(const ScriptFieldContext& context, MonoClassField* field)
{
    uint32_t flags = mono_field_get_flags(field);
    if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    uint32_t access = flags & 7;
    bool needsAttribute = (access & 1) != 0 || access == 4;
    if (!needsAttribute || context.serializePrivate)
        return true;
    return HasAttributeOfClass(mono_custom_attrs_from_field(context.klass, field), context.classTable->serializeField);
}

// A class level's selected fields and what the transfers ask of each depend only on its
// metadata and the class table, so the field walk, the attribute look-ups, the dispatch of
// each field, its offset, the engine class of a reference and its type name are found once
// per class instead of once per field per transfer. Loading threads transfer too, hence the
// lock; entries go only when the assemblies are reloaded or the class table is rebuilt.
enum class FieldKind : uint8_t
{
    kOneByte,
    kInt,
    kFloat,
    kDouble,
    kString,
    kVector3,
    kVector2,
    kVector4,
    kRect,
    kQuaternion,
    kMatrix4x4,
    kBounds,
    kColor,
    kColor32,
    kLayerMask,
    kEnumByte,
    kEnumInt,
    kEnumUnsupported,
    kReference,
    kCurve,
    // The class that the level walks: skipped before the depth rule.
    kOwnClass,
    kNestedObject,
    // A class that is not walked, but still ends a level past the depth limit.
    kOtherClass,
    kSequence,
    kSkipped
};

struct SelectedField
{
    MonoClassField* field;
    const char* name;
    MonoType* type;
    int code;
    int offset;
    FieldKind kind;
    // For value and class fields.
    MonoClass* klass;
    std::string referenceTypeName;
    ScriptSequenceLayout sequence;
};
typedef std::vector<SelectedField> SelectedFields;

// Bytes of an instance: plain value fields that lie next to each other in one run.
struct ByteRange
{
    int offset;
    int size;
};

// One class level as every transfer walks it, learnt once: its base level (null when the base
// is the script root class), its selected fields, and the fields the reference remapping
// visits, in field order: those that hold or reach references, may end the level past the
// depth limit or log; every other field does nothing in that transfer. A clone
// (kCloneCopiesPlainScriptFields) copies the level's plain values as byte ranges and its
// strings straight from the original, and streams only the other fields, in field order.
struct ClassLevel
{
    const ClassLevel* base = nullptr;
    MonoClass* baseClass = nullptr;
    bool baseSerializePrivate = false;
    SelectedFields fields;
    std::vector<const SelectedField*> remapFields;
    std::vector<ByteRange> cloneValueRanges;
    std::vector<const SelectedField*> cloneStrings;
    std::vector<const SelectedField*> cloneStreamedFields;
};
typedef std::map<std::pair<MonoClass*, bool>, ClassLevel> SelectedFieldsByClass;

Mutex& SelectedFieldsMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

SelectedFieldsByClass& SelectedFieldsCache()
{
    static SelectedFieldsByClass* cache = new SelectedFieldsByClass();
    return *cache;
}

std::map<MonoClass*, bool>& SerializePrivateCache()
{
    static std::map<MonoClass*, bool>* cache = new std::map<MonoClass*, bool>();
    return *cache;
}

// Changes whenever what was learnt is dropped, so that a remembered level can tell it is stale.
std::atomic<unsigned> gSelectionGeneration{ 0 };

// The value rows in the order the dispatch compares them.
FieldKind ValueTypeKind(MonoClass* klass, const CoreManagedClassTable& t)
{
    const std::pair<MonoClass*, FieldKind> rows[] = {
        { t.vector3, FieldKind::kVector3 },       { t.vector2, FieldKind::kVector2 }, { t.vector4, FieldKind::kVector4 },
        { t.rect, FieldKind::kRect },             { t.quaternion, FieldKind::kQuaternion },
        { t.matrix4x4, FieldKind::kMatrix4x4 },   { t.bounds, FieldKind::kBounds },   { t.color, FieldKind::kColor },
        { t.color32, FieldKind::kColor32 },       { t.layerMask, FieldKind::kLayerMask },
    };
    for (const auto& row : rows)
        if (klass == row.first)
            return row.second;
    if (!mono_class_is_enum(klass))
        return FieldKind::kSkipped;
    int underlying = mono_type_get_type(mono_class_enum_basetype(klass));
    if (underlying == MONO_TYPE_U1)
        return FieldKind::kEnumByte;
    if (underlying == MONO_TYPE_I4)
        return FieldKind::kEnumInt;
    return FieldKind::kEnumUnsupported;
}

FieldKind ClassFieldKind(SelectedField& described, MonoClass* level, const CoreManagedClassTable& t)
{
    MonoClass* klass = described.klass;
    if (ScriptFieldClassID(klass) != -1)
    {
        described.referenceTypeName = BuildScriptPPtrTypeName(klass);
        return FieldKind::kReference;
    }
    if (klass == t.animationCurve)
        return FieldKind::kCurve;
    if (klass == level)
        return FieldKind::kOwnClass;
    return IsNestedScriptClass(klass) ? FieldKind::kNestedObject : FieldKind::kOtherClass;
}

FieldKind FieldKindOf(SelectedField& described, MonoClass* level, const CoreManagedClassTable& t)
{
    switch (described.code)
    {
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_U1:
        return FieldKind::kOneByte;
    case MONO_TYPE_I4:
        return FieldKind::kInt;
    case MONO_TYPE_R4:
        return FieldKind::kFloat;
    case MONO_TYPE_R8:
        return FieldKind::kDouble;
    case MONO_TYPE_STRING:
        return FieldKind::kString;
    case MONO_TYPE_VALUETYPE:
        return ValueTypeKind(described.klass, t);
    case MONO_TYPE_CLASS:
        return ClassFieldKind(described, level, t);
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_SZARRAY:
        described.sequence = DescribeScriptSequence(described.code, described.type, t);
        return FieldKind::kSequence;
    default:
        return FieldKind::kSkipped;
    }
}

SelectedField DescribeField(MonoClassField* field, MonoClass* level, const CoreManagedClassTable& table)
{
    SelectedField described = { field, mono_field_get_name(field), mono_field_get_type(field), 0,
                                static_cast<int>(mono_field_get_offset(field)),
                                FieldKind::kSkipped, nullptr, std::string(), ScriptSequenceLayout() };
    described.code = mono_type_get_type(described.type);
    if (described.code == MONO_TYPE_VALUETYPE || described.code == MONO_TYPE_CLASS)
        described.klass = mono_class_from_mono_type(described.type);
    described.kind = FieldKindOf(described, level, table);
    return described;
}

bool RemapVisits(FieldKind kind)
{
    switch (kind)
    {
    case FieldKind::kReference:
    case FieldKind::kNestedObject:
    case FieldKind::kOtherClass:
    case FieldKind::kSequence:
    case FieldKind::kEnumUnsupported:
        return true;
    default:
        return false;
    }
}

// Fields holding a value whose bytes are all there is to it: what the stream carries of it is
// exactly its managed bytes.
bool IsPlainValue(FieldKind kind)
{
    switch (kind)
    {
    case FieldKind::kOneByte:
    case FieldKind::kInt:
    case FieldKind::kFloat:
    case FieldKind::kDouble:
    case FieldKind::kVector3:
    case FieldKind::kVector2:
    case FieldKind::kVector4:
    case FieldKind::kRect:
    case FieldKind::kQuaternion:
    case FieldKind::kMatrix4x4:
    case FieldKind::kBounds:
    case FieldKind::kColor:
    case FieldKind::kColor32:
    case FieldKind::kLayerMask:
    case FieldKind::kEnumByte:
    case FieldKind::kEnumInt:
        return true;
    default:
        return false;
    }
}

// Only fields that touch are joined: a gap may hold a field that is not serialized.
void LearnCloneWalk(ClassLevel& level)
{
    std::vector<ByteRange> values;
    for (const SelectedField& field : level.fields)
    {
        if (IsPlainValue(field.kind))
        {
            int alignment = 0;
            values.push_back({ field.offset, mono_type_size(field.type, &alignment) });
        }
        else if (field.kind == FieldKind::kString)
            level.cloneStrings.push_back(&field);
        else
            level.cloneStreamedFields.push_back(&field);
    }
    std::sort(values.begin(), values.end(), [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    for (const ByteRange& range : values)
    {
        if (!level.cloneValueRanges.empty() && level.cloneValueRanges.back().offset + level.cloneValueRanges.back().size == range.offset)
            level.cloneValueRanges.back().size += range.size;
        else
            level.cloneValueRanges.push_back(range);
    }
}

// The reference stays valid: map nodes do not move and are dropped only at a reload. The lock
// is recursive, so the base level is learnt under it.
const ClassLevel& ClassLevelOf(const ScriptFieldContext& context)
{
    Mutex::AutoLock lock(SelectedFieldsMutex());
    SelectedFieldsByClass& cache = SelectedFieldsCache();
    const std::pair<MonoClass*, bool> key(context.klass, context.serializePrivate);
    SelectedFieldsByClass::iterator found = cache.find(key);
    if (found != cache.end())
        return found->second;
    ClassLevel level;
    const CoreManagedClassTable& table = *context.classTable;
    MonoClass* parent = mono_class_get_parent(context.klass);
    if (parent && parent != table.monoBehaviour && parent != table.scriptableObject)
    {
        ScriptFieldContext base = context;
        base.klass = parent;
        base.serializePrivate = HasSerializePrivateVariables(parent, table);
        level.base = &ClassLevelOf(base);
        level.baseClass = parent;
        level.baseSerializePrivate = base.serializePrivate;
    }
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(context.klass, &iterator))
        if (IsFieldSelected(context, field))
            level.fields.push_back(DescribeField(field, context.klass, table));
    ClassLevel& stored = cache[key];
    stored = std::move(level);
    for (const SelectedField& field : stored.fields)
        if (RemapVisits(field.kind))
            stored.remapFields.push_back(&field);
    LearnCloneWalk(stored);
    return stored;
}

template<class TransferFunction>
void TransferOneByte(TransferFunction& transfer, const ScriptFieldContext& context, const SelectedField& field, int metaFlags)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    uint8_t local = 0;
    // A type tree built from an instance records the field's own address (animation binds to it).
    uint8_t* value = context.instance ? ScriptFieldAddress<uint8_t>(context.instance, field.offset) : &local;
    transfer.Transfer(*value, field.name, metaFlags);
    transfer.Align();
}

// Value fields whose managed layout is the engine type's: their bytes go to its transfer.
template<class Engine, class TransferFunction>
void TransferEngineValue(TransferFunction& transfer, const ScriptFieldContext& context, const SelectedField& field)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    Engine local{};
    Engine* value = context.instance ? ScriptFieldAddress<Engine>(context.instance, field.offset) : &local;
    transfer.Transfer(*value, field.name, kScriptFieldMetaFlags);
}

// Text of units 1 to 127 comes back equal from the way through the stream (to UTF-8 and back);
// other text may not (a NUL ends it there), so it takes that way.
bool ComesBackEqual(MonoString* text)
{
    const mono_unichar2* units = mono_string_chars(text);
    const int length = mono_string_length(text);
    for (int i = 0; i < length; i++)
        if (units[i] == 0 || units[i] >= 128)
            return false;
    return true;
}

// A clone's string field gets a new string equal to what the stream would give (a null gives an
// empty one), made from the original's units where they come back equal, else the stream's way.
// The copy allocates what the stream's way does, so the collector runs as it did.
void CopyStringField(const ScriptFieldContext& context, const SelectedField& field)
{
    MonoString* text = reinterpret_cast<MonoString*>(ReadScriptReferenceField(context.plainFieldSource, field.offset));
    static const mono_unichar2 kNoUnits[1] = { 0 };
    MonoString* copy = text == nullptr      ? mono_string_new_utf16(mono_domain_get(), kNoUnits, 0)
                       : ComesBackEqual(text) ? mono_string_new_utf16(mono_domain_get(), mono_string_chars(text), mono_string_length(text))
                                              : CppStringToMonoString(MonoStringToCpp(text));
    StoreScriptReferenceField(context.instance, field.offset, reinterpret_cast<MonoObject*>(copy));
}

template<class TransferFunction>
void TransferStringField(TransferFunction& transfer, const ScriptFieldContext& context, const SelectedField& field)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    std::string text;
    if constexpr (TransferFunction::IsWriting())
    {
        MonoString* managed = reinterpret_cast<MonoString*>(ReadScriptReferenceField(context.instance, field.offset));
        text = managed ? MonoStringToCpp(managed) : std::string();
    }
    transfer.Transfer(text, field.name, kScriptFieldMetaFlags);
    if constexpr (TransferFunction::IsReading())
        StoreScriptReferenceField(context.instance, field.offset, reinterpret_cast<MonoObject*>(CppStringToMonoString(text)));
}

int ManagedInstanceIDOf(MonoObject* wrapper)
{
    return wrapper ? AsWrapper(wrapper)->instanceID : 0;
}

template<class TransferFunction>
void TransferScriptObjectReference(TransferFunction& transfer, const ScriptFieldContext& context, const SelectedField& field)
{
    PPtr<Object> reference;
    if constexpr (!TransferFunction::IsTypeTreeTransfer())
    {
        if (!TransferFunction::IsReading())
            reference.SetInstanceID(ManagedInstanceIDOf(ReadScriptReferenceField(context.instance, field.offset)));
    }
    transfer.TransferWithTypeString(reference, field.name, field.referenceTypeName.c_str(), kScriptFieldMetaFlags);
    if constexpr (!TransferFunction::IsTypeTreeTransfer())
    {
        if (transfer.IsReadingPPtr())
        {
            MonoObject* wrapper = InstanceIDToManagedWrapper(reference.GetInstanceID(), transfer.IsThreadedSerialization());
            StoreScriptReferenceField(context.instance, field.offset, wrapper);
        }
    }
}

// The engine curve behind a managed curve field; a null field first gets a new curve. Null
// without an instance (a type tree built from the class alone).
AnimationCurve* GetAnimationCurveOfField(const ScriptFieldContext& context, const SelectedField& field)
{
    if (context.instance == nullptr)
        return nullptr;
    MonoObject* managed = ReadScriptReferenceField(context.instance, field.offset);
    if (managed == nullptr)
    {
        managed = mono_object_new(mono_domain_get(), context.classTable->animationCurve);
        RunDefaultConstructorLogged(managed);
        StoreScriptReferenceField(context.instance, field.offset, managed);
    }
    // The managed curve keeps its engine curve in its first field.
    return *reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(managed) + sizeof(MonoObject));
}

template<class TransferFunction>
void TransferCurveField(TransferFunction& transfer, const ScriptFieldContext& context, const SelectedField& field)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    AnimationCurve* curve = GetAnimationCurveOfField(context, field);
    AnimationCurve standIn;
    transfer.Transfer(curve ? *curve : standIn, field.name, kScriptFieldMetaFlags);
}

template<class TransferFunction>
void TransferNestedObject(TransferFunction& transfer, const ScriptFieldContext& child, const char* name)
{
    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        transfer.BeginTransfer(name, ScriptClassNameWithoutNamespace(child.klass).c_str(), nullptr, kScriptFieldMetaFlags);
        TransferScriptFields(child, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.PushMetaFlag(kScriptFieldMetaFlags);
        TransferScriptFields(child, transfer);
        transfer.PopMetaFlag();
    }
    else
    {
        TransferScriptFields(child, transfer);
    }
}

enum FieldOutcome
{
    kFieldDone,
    kEndLevel
};

template<class TransferFunction>
FieldOutcome TransferClassField(TransferFunction& transfer, const ScriptFieldContext& context, const SelectedField& field)
{
    switch (field.kind)
    {
    case FieldKind::kReference:
        TransferScriptObjectReference(transfer, context, field);
        return kFieldDone;
    case FieldKind::kCurve:
        TransferCurveField(transfer, context, field);
        return kFieldDone;
    case FieldKind::kOwnClass:
        return kFieldDone;
    default:
        break;
    }
    if (context.depth > kMaximumScriptFieldDepth)
        return kEndLevel;
    ScriptFieldContext child;
    if (field.kind == FieldKind::kNestedObject && PrepareNestedScriptField(context.instance, field.offset, field.klass, child, context))
        TransferNestedObject(transfer, child, field.name);
    return kFieldDone;
}

template<class TransferFunction>
FieldOutcome TransferField(TransferFunction& transfer, const ScriptFieldContext& context, const SelectedField& field)
{
    switch (field.kind)
    {
    case FieldKind::kOneByte:
        TransferOneByte(transfer, context, field, kScriptBoolMetaFlags);
        break;
    case FieldKind::kInt:
    case FieldKind::kEnumInt:
        TransferEngineValue<ScriptInt32>(transfer, context, field);
        break;
    case FieldKind::kFloat:
        TransferEngineValue<float>(transfer, context, field);
        break;
    case FieldKind::kDouble:
        TransferEngineValue<double>(transfer, context, field);
        break;
    case FieldKind::kString:
        TransferStringField(transfer, context, field);
        break;
    case FieldKind::kVector3:
        TransferEngineValue<Vector3f>(transfer, context, field);
        break;
    case FieldKind::kVector2:
        TransferEngineValue<Vector2f>(transfer, context, field);
        break;
    case FieldKind::kVector4:
        TransferEngineValue<Vector4f>(transfer, context, field);
        break;
    case FieldKind::kRect:
        TransferEngineValue<Rectf>(transfer, context, field);
        break;
    case FieldKind::kQuaternion:
        TransferEngineValue<Quaternionf>(transfer, context, field);
        break;
    case FieldKind::kMatrix4x4:
        TransferEngineValue<Matrix4x4f>(transfer, context, field);
        break;
    case FieldKind::kBounds:
        TransferEngineValue<AABB>(transfer, context, field);
        break;
    case FieldKind::kColor:
        TransferEngineValue<ColorRGBAf>(transfer, context, field);
        break;
    case FieldKind::kColor32:
        TransferEngineValue<ColorRGBA32>(transfer, context, field);
        break;
    case FieldKind::kLayerMask:
        TransferEngineValue<ScriptBitField>(transfer, context, field);
        break;
    case FieldKind::kEnumByte:
        TransferOneByte(transfer, context, field, kScriptFieldMetaFlags);
        break;
    case FieldKind::kEnumUnsupported:
        LogUnsupportedEnum(field.name, "Runtime/Mono/MonoBehaviourSerialization", __LINE__);
        break;
    case FieldKind::kReference:
    case FieldKind::kCurve:
    case FieldKind::kOwnClass:
    case FieldKind::kNestedObject:
    case FieldKind::kOtherClass:
        return TransferClassField(transfer, context, field);
    case FieldKind::kSequence:
        TransferScriptArray(context.instance, field.offset, field.name, context, transfer, field.sequence, kScriptFieldMetaFlags);
        break;
    case FieldKind::kSkipped:
        break;
    }
    return kFieldDone;
}
}

void ForgetScriptFieldSelections()
{
    Mutex::AutoLock lock(SelectedFieldsMutex());
    gSelectionGeneration.fetch_add(1, std::memory_order_acq_rel);
    SelectedFieldsCache().clear();
    SerializePrivateCache().clear();
}

void LogUnsupportedEnum(const char* fieldName, const char* source, int line)
{
    WriteLogEntry(Format("Unsupported enum type: %s", fieldName).c_str(), 0, source, line, 1, 0, 0);
}

// Asked at every class level of every transfer; the attribute is metadata, so it is looked up
// once per class.
bool HasSerializePrivateVariables(MonoClass* klass, const CoreManagedClassTable& table)
{
    Mutex::AutoLock lock(SelectedFieldsMutex());
    std::map<MonoClass*, bool>& cache = SerializePrivateCache();
    std::map<MonoClass*, bool>::iterator found = cache.find(klass);
    if (found != cache.end())
        return found->second;
    bool has = HasAttributeOfClass(mono_custom_attrs_from_class(klass), table.serializePrivateVariables);
    cache[klass] = has;
    return has;
}

int ScriptFieldClassID(MonoClass* klass)
{
    return ScriptingClassToClassID(klass);
}

std::string ScriptClassNameWithoutNamespace(MonoClass* klass)
{
    return mono_class_get_name(klass);
}

std::string BuildScriptPPtrTypeName(MonoClass* klass)
{
    // The name grows with the class name instead of being cut at a fixed buffer.
    return std::string("PPtr<$") + mono_class_get_name(klass) + ">";
}

bool IsNestedScriptClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & kTypeSerializable) == 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

MonoObject* CreateConstructedScriptObject(MonoClass* klass)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object)
        RunDefaultConstructorLogged(object);
    return object;
}

bool PrepareNestedScriptField(MonoObject* instance, int fieldOffset, MonoClass* klass, ScriptFieldContext& child,
                              const ScriptFieldContext& parent)
{
    MonoObject* nested = nullptr;
    if (instance)
    {
        nested = ReadScriptReferenceField(instance, fieldOffset);
        if (nested == nullptr)
        {
            nested = CreateConstructedScriptObject(klass);
            StoreScriptReferenceField(instance, fieldOffset, nested);
        }
    }
    else
    {
        nested = mono_object_new(mono_domain_get(), klass);
    }
    if (nested == nullptr)
        return false;
    child = { nested, klass, HasSerializePrivateVariables(klass, *parent.classTable), parent.classTable, parent.depth + 1 };
    return true;
}

void ApplyGUIStyleAfterTransfer(const ScriptFieldContext& context)
{
    if (context.instance == nullptr || context.classTable->guiStyle == nullptr || context.klass != context.classTable->guiStyle)
        return;
    CallMonoMethodByName(context.instance, "Apply", nullptr, 0);
}

namespace
{
// A clone's plain values and strings, from the original (when it has an instance of the class).
// Values hold no references, so their bytes are copied as they lie.
void CopyPlainFields(const ClassLevel& level, const ScriptFieldContext& context)
{
    if (context.plainFieldSource == nullptr)
        return;
    for (const ByteRange& range : level.cloneValueRanges)
        std::memcpy(ScriptFieldAddress<uint8_t>(context.instance, range.offset),
                    ScriptFieldAddress<uint8_t>(context.plainFieldSource, range.offset), range.size);
    for (const SelectedField* field : level.cloneStrings)
        CopyStringField(context, *field);
}

template<class TransferFunction>
void TransferClassLevel(const ClassLevel& level, const ScriptFieldContext& context, TransferFunction& transfer)
{
    if (level.base)
    {
        ScriptFieldContext base = context;
        base.klass = level.baseClass;
        base.serializePrivate = level.baseSerializePrivate;
        TransferClassLevel(*level.base, base, transfer);
    }

    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (const SelectedField* field : level.remapFields)
            if (TransferField(transfer, context, *field) == kEndLevel)
                return;
    }
    else
    {
        if (context.plainFieldsDirect)
        {
            // Only the instance's own levels copy, where the depth rule never ends a level early.
            if constexpr (TransferFunction::IsReading())
                CopyPlainFields(level, context);
            for (const SelectedField* field : level.cloneStreamedFields)
                if (TransferField(transfer, context, *field) == kEndLevel)
                    return;
        }
        else
        {
            for (const SelectedField& field : level.fields)
                if (TransferField(transfer, context, field) == kEndLevel)
                    return;
        }
    }

    if constexpr (TransferFunction::IsReading())
        ApplyGUIStyleAfterTransfer(context);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsReadingPPtr())
            ApplyGUIStyleAfterTransfer(context);
    }
}
}

template<class TransferFunction>
void TransferScriptFields(const ScriptFieldContext& context, TransferFunction& transfer)
{
    TransferClassLevel(ClassLevelOf(context), context, transfer);
}

namespace
{
// The script class a thread transferred last: a copy writes, reads and remaps one instance in a
// row, each transfer asking for the same class's attribute and level.
struct InstanceLevelLookup
{
    MonoClass* klass = nullptr;
    const CoreManagedClassTable* table = nullptr;
    unsigned generation = 0;
    bool serializePrivate = false;
    const ClassLevel* level = nullptr;
};

thread_local InstanceLevelLookup tLastInstanceLevel;

// Fills in the context's serializePrivate and returns the class's level.
const ClassLevel& InstanceLevelOf(ScriptFieldContext& context)
{
    InstanceLevelLookup& last = tLastInstanceLevel;
    const unsigned generation = gSelectionGeneration.load(std::memory_order_acquire);
    if (last.level == nullptr || last.klass != context.klass || last.table != context.classTable || last.generation != generation)
    {
        const bool serializePrivate = HasSerializePrivateVariables(context.klass, *context.classTable);
        context.serializePrivate = serializePrivate;
        last = { context.klass, context.classTable, generation, serializePrivate, &ClassLevelOf(context) };
    }
    context.serializePrivate = last.serializePrivate;
    return *last.level;
}

// The original's instance when it is a script component of the same class.
MonoObject* CloneSourceInstance(Object* source, MonoClass* klass)
{
    MonoBehaviour* original = ObjectCast<MonoBehaviour>(source);
    return original && original->GetClass() == klass ? original->GetInstance() : nullptr;
}
}

template<class TransferFunction>
void TransferScriptInstance(TransferFunction& transfer, MonoObject* instance, MonoClass* klass)
{
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    if (instance == nullptr || klass == nullptr || table == nullptr)
        return;
    ScriptFieldContext context = { instance, klass, false, table, 0 };
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer> || std::is_same_v<TransferFunction, BinaryReadTransfer>)
        context.plainFieldsDirect = (transfer.GetFlags() & kCloneCopiesPlainScriptFields) != 0;
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        if (context.plainFieldsDirect)
            context.plainFieldSource = CloneSourceInstance(transfer.GetCloneSource(), klass);
    }
    const ClassLevel& level = InstanceLevelOf(context);
    TransferClassLevel(level, context, transfer);
}

#define INSTANTIATE_SCRIPT_TRANSFER(KIND)                                                  \
    template void TransferScriptFields<KIND>(const ScriptFieldContext&, KIND&);            \
    template void TransferScriptInstance<KIND>(KIND&, MonoObject*, MonoClass*);

INSTANTIATE_SCRIPT_TRANSFER(BinaryWriteTransfer)
INSTANTIATE_SCRIPT_TRANSFER(BinaryReadTransfer)
INSTANTIATE_SCRIPT_TRANSFER(ReferenceRemapTransfer)
INSTANTIATE_SCRIPT_TRANSFER(TypeTreeTransfer)
