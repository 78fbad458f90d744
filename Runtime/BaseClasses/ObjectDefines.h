/*
 * Gives engine classes their ID, name, factory and serialization entry points through paired
 * macros, one used in the class body and one in its .cpp file. RegisterClass hands Object the
 * class's data together with PRODUCE, which creates instances through ObjectProducer. The
 * TransferVirtual overloads lead from a virtual call into the class's single Transfer template,
 * because a member template cannot itself be virtual.
 */
#pragma once
// Declaration macros of engine classes.
//
//   class Foo : public Bar
//   {
//       REGISTER_DERIVED_CLASS(Foo, Bar)
//       DECLARE_OBJECT_SERIALIZE(Foo)
//   public:
//       Foo(MemLabelId label, ObjectCreationMode mode);
//   };
//
// and in Foo.cpp, after the definition of Foo::Transfer:
//   IMPLEMENT_CLASS(Foo)
//   IMPLEMENT_OBJECT_SERIALIZE(Foo)
//
// ClassID(Foo) must name the class ID (ClassIDs.h, or a constant ClassID_Foo in scope).

#include <new>

#include "Runtime/Allocator/MemoryManager.h"

class Object;

// Super names the direct base, which RegisterClass and Transfer use to climb one level at a time.
// GetClassIDStatic answers for the type named in the code, GetClassIDVirtual for the actual object
// behind a base pointer. IsAbstract is constexpr because IMPLEMENT_CLASS uses it as a template
// argument. The macro ends in public, so members after it are public until the class says
// otherwise.
#define ORVEX_DECLARE_CLASS_COMMON(CLASS, BASE, ABSTRACT)                                   \
public:                                                                                      \
    typedef BASE Super;                                                                      \
    static const char* GetClassStringStatic() { return #CLASS; }                             \
    static int GetClassIDStatic() { return ClassID(CLASS); }                                 \
    int GetClassIDVirtual() const override { return ClassID(CLASS); }                        \
    static constexpr bool IsAbstract() { return ABSTRACT; }                                  \
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);                       \
    static void RegisterClass();                                                             \
public:

#define REGISTER_DERIVED_CLASS(CLASS, BASE) ORVEX_DECLARE_CLASS_COMMON(CLASS, BASE, false)
// The flag is the engine's own: PRODUCE returns null for such a class, even if it has no pure
// virtual functions.
#define REGISTER_DERIVED_ABSTRACT_CLASS(CLASS, BASE) ORVEX_DECLARE_CLASS_COMMON(CLASS, BASE, true)

// Creates an object in two steps, memory and then constructor, so T needs a constructor taking a
// label and a mode.
template<class T, bool isAbstract>
struct ObjectProducer
{
    static Object* Produce(MemLabelId label, ObjectCreationMode mode, const char* file, int line)
    {
        // A class aligned beyond the default (to a cache line) gets its alignment.
        constexpr int alignment = alignof(T) > kDefaultMemoryAlignment ? (int)alignof(T) : (int)kDefaultMemoryAlignment;
        void* memory = AllocateAlignedWithLabel(sizeof(T), alignment, label, kAllocateOptionNone, file, line);
        // A failed allocation gives null and the constructor does not run.
        return memory ? new (memory) T(label, mode) : nullptr;
    }
};

// A separate specialization, because new T for a type with pure virtual functions would not
// compile even in a branch that is never taken.
template<class T>
struct ObjectProducer<T, true>
{
    static Object* Produce(MemLabelId, ObjectCreationMode, const char*, int) { return nullptr; }
};

// RegisterClass climbs to the nearest registered base and registers downwards from there. For Foo
// derived from Bar, with Bar unregistered, Bar goes in first and Foo after it, so a base is
// registered before its derived class. __FILE__ and __LINE__ expand where the macro is used, so an
// allocation is recorded against the class's own .cpp file.
#define IMPLEMENT_CLASS(CLASS)                                                               \
    Object* CLASS::PRODUCE(MemLabelId label, ObjectCreationMode mode)                        \
    {                                                                                        \
        return ObjectProducer<CLASS, CLASS::IsAbstract()>::Produce(label, mode, __FILE__, __LINE__); \
    }                                                                                        \
    void CLASS::RegisterClass()                                                              \
    {                                                                                        \
        if (!Object::IsClassRegistered(Super::GetClassIDStatic()))                           \
            Super::RegisterClass();                                                          \
        Object::RegisterClass(ClassID(CLASS), Super::GetClassIDStatic(), #CLASS, sizeof(CLASS), \
                              &CLASS::PRODUCE, CLASS::IsAbstract());                         \
    }

// Has one override per transfer type, and the base must declare the same four. A new transfer type
// needs an overload here, and a body and an instantiation in the implementing macro.
#define DECLARE_OBJECT_SERIALIZE(CLASS)                                                      \
public:                                                                                      \
    template<class TransferFunction>                                                         \
    void Transfer(TransferFunction& transfer);                                               \
    void TransferVirtual(BinaryWriteTransfer& transfer) override;                            \
    void TransferVirtual(BinaryReadTransfer& transfer) override;                             \
    void TransferVirtual(ReferenceRemapTransfer& transfer) override;                         \
    void TransferVirtual(TypeTreeTransfer& transfer) override;                               \
public:

// Needs Runtime/Serialize/TransferFunctions/SerializeTransfer.h. The type tree of an object is a
// root "Base" of the class's name holding the fields of the whole class chain.
#define IMPLEMENT_OBJECT_SERIALIZE_WITH_ROOT_TYPE(CLASS, ROOT_TYPE)                         \
    void CLASS::TransferVirtual(BinaryWriteTransfer& transfer) { Transfer(transfer); }       \
    void CLASS::TransferVirtual(BinaryReadTransfer& transfer) { Transfer(transfer); }        \
    void CLASS::TransferVirtual(ReferenceRemapTransfer& transfer) { Transfer(transfer); }    \
    void CLASS::TransferVirtual(TypeTreeTransfer& transfer)                                  \
    {                                                                                        \
        transfer.BeginTransfer("Base", ROOT_TYPE, this, kNoTransferFlags);                   \
        Transfer(transfer);                                                                  \
        transfer.EndTransfer();                                                              \
    }                                                                                        \
    template void CLASS::Transfer(BinaryWriteTransfer&);                                     \
    template void CLASS::Transfer(BinaryReadTransfer&);                                      \
    template void CLASS::Transfer(ReferenceRemapTransfer&);                                  \
    template void CLASS::Transfer(TypeTreeTransfer&);

// Uses the class's own name as the root type; the longer macro accepts another. The root is opened
// in TransferVirtual and not in Transfer, so calls to Super::Transfer add base fields without
// nesting further roots. The explicit instantiations need the body of Transfer in view, and let
// derived classes in other files link to it.
#define IMPLEMENT_OBJECT_SERIALIZE(CLASS) \
    IMPLEMENT_OBJECT_SERIALIZE_WITH_ROOT_TYPE(CLASS, CLASS::GetClassStringStatic())

// Needs a variable called transfer in scope. TRANSFER(m_Speed) becomes transfer.Transfer(m_Speed,
// "m_Speed"), so renaming the member also renames the serialized field.
#define TRANSFER(x) transfer.Transfer(x, #x)
// TRANSFER_WITH_FLAGS(m_Name, kHideInEditorMask) gives the same call that NamedObject::Transfer
// writes out by hand.
#define TRANSFER_WITH_FLAGS(x, flags) transfer.Transfer(x, #x, flags)
