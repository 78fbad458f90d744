#pragma once
// References between engine objects: PPtr holds an instance ID and finds (or loads) the object
// when used; ImmediateRef holds the address once known and the marked instance ID until then.

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"

struct LocalSerializedObjectIdentifier;

// The persistent manager's mappings between instance IDs and (file ID, path ID) pairs: relative to
// the file being read (file ID 0 is that file, path ID 0 gives 0) and to the file being written
// (an object of no file gives (0, 0)).
void PathIDToInstanceID(const LocalSerializedObjectIdentifier& local, int& instanceID);
void InstanceIDToPathID(int instanceID, LocalSerializedObjectIdentifier& local);

// Finds or loads the object of the ID. An object that is not of the expected class is refused
// with a logged error: IDs come from files, and typed code must never see the wrong class.
Object* DereferencePPtr(int instanceID, int expectedClassID);

template<class T>
class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(int instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    T* Dereference() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        return static_cast<T*>(DereferencePPtr(m_InstanceID, T::GetClassIDStatic()));
    }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    static const char* GetTypeString()
    {
        static const std::string typeName = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return typeName.c_str();
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }

private:
    int m_InstanceID = 0;
};

template<class T>
class ImmediateRef
{
public:
    ImmediateRef() = default;
    ImmediateRef(T* object) { SetObject(object); }

    void SetObject(T* object) { m_Value = reinterpret_cast<uintptr_t>(object); }
    // Instance IDs are even, so the low bit is free for the mark.
    void SetUnresolvedInstanceID(int instanceID)
    {
        m_Value = instanceID == 0 ? 0 : (static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1u);
    }
    bool IsResolved() const { return (m_Value & 1u) == 0; }
    bool IsNull() const { return m_Value == 0; }

    int GetInstanceID() const
    {
        if (!IsResolved())
            return static_cast<int>(static_cast<intptr_t>(m_Value & ~static_cast<uintptr_t>(1)));
        T* object = reinterpret_cast<T*>(m_Value);
        return object ? object->GetInstanceID() : 0;
    }

    // A reference that cannot be found or loaded becomes 0 and is not retried.
    T* Resolve()
    {
        if (!IsResolved())
        {
            T* object = PPtr<T>::FromInstanceID(GetInstanceID()).Dereference();
            m_Value = reinterpret_cast<uintptr_t>(object);
        }
        return reinterpret_cast<T*>(m_Value);
    }
    T* operator->() { return Resolve(); }
    operator T*() { return Resolve(); }

    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        int instanceID = GetInstanceID();
        transfer.TransferPPtr(instanceID);
        if (transfer.IsReadingPPtr())
            SetUnresolvedInstanceID(instanceID);
    }

private:
    uintptr_t m_Value = 0;
};
