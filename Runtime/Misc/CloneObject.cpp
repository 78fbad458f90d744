/*
 * Clones objects in stages: produce empty copies, fill them with data, then wake them.
 * CloneObjectImpl records each source and copy ID in a TempRemapTable, writes each source into
 * memory blocks, reads them into its copy, and uses the same table to turn references within the
 * hierarchy towards the copies. Renaming and placing follow, and AwakeClonedObjects comes last, so
 * that no copy is woken here before the whole set is filled.
 */
#include "Runtime/Misc/CloneObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// ---------------------------------------------------------- TempRemapTable

void TempRemapTable::Insert(int sourceID, int copyID)
{
    // Only the source ID is compared, so the 0 in the probe has no effect. The first copy recorded
    // for a source stays; a second insert for it is ignored.
    std::vector<Entry>::iterator it = std::lower_bound(m_Entries.begin(), m_Entries.end(), Entry(sourceID, 0),
                                                       [](const Entry& a, const Entry& b) { return a.first < b.first; });
    if (it != m_Entries.end() && it->first == sourceID)
        return;
    m_Entries.insert(it, Entry(sourceID, copyID));
}

int TempRemapTable::Find(int sourceID) const
{
    std::vector<Entry>::const_iterator it = std::lower_bound(
        m_Entries.begin(), m_Entries.end(), Entry(sourceID, 0),
        [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return it != m_Entries.end() && it->first == sourceID ? it->second : 0;
}

namespace
{
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        int copy = m_Table.Find(instanceID);
        // An ID that is not in the table comes back unchanged, so a reference to something outside
        // the cloned hierarchy still points to the original.
        return copy != 0 ? copy : instanceID;
    }

private:
    const TempRemapTable& m_Table;
};
}

// --------------------------------------------------- BlockMemoryCacheWriter

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label)
    : m_Length(0), m_LockCount(0), m_Label(label)
{
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    // Blocks past the new count are freed before the vector drops their pointers. Blocks that stay
    // keep their address, because growing moves only the array of pointers.
    for (size_t i = count; i < m_Blocks.size(); i++)
        ReleaseWithLabel(m_Blocks[i], m_Label);
    size_t old = std::min(count, m_Blocks.size());
    m_Blocks.resize(count);
    for (size_t i = old; i < count; i++)
        m_Blocks[i] = static_cast<uint8_t*>(
            AllocateAlignedWithLabel(kBlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t length)
{
    m_Length = length;
    // The division rounds down and one block is added, so there is always at least one: length 0
    // gives 1 block, 600 gives 600 / 256 + 1 = 3, and an exact 512 also gives 3.
    ResizeBlocks(length / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Blocks are made on demand as the writer moves forward, so the final length need not be known
    // beforehand.
    if (m_Blocks.size() < block + 1)
        ResizeBlocks(block + 1);
    *begin = m_Blocks[block];
    *end = m_Blocks[block] + kBlockSize;
    m_LockCount++;
}

// ----------------------------------------------------------------- cloning

namespace
{
const int kCloneAwakeMode = 4;

Object* ResolveLiveOrLoaded(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object ? object : LoadObjectByInstanceID(instanceID);
}

Object* ProduceCloneOf(Object& object)
{
    Object* copy = Object::Produce(object.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
    if (copy && object.GetClassID() == ClassID(MonoBehaviour))
    {
        // The copy gets its source's script here, before CopyObjectData transfers any fields into
        // it.
        if (ScriptComponentBridge* bridge = GetScriptComponentBridge())
            bridge->SetScript(*static_cast<Component*>(copy), bridge->GetScript(*static_cast<Component*>(&object)));
    }
    return copy;
}

// Produces empty copies of the game object, its components and, through recursion, its
// descendants. It returns the copy of the given transform so that the calling level can link
// parent and child; without a transform it returns null and visits no children.
Transform* ProduceHierarchyClones(GameObject& go, Transform* transform, TempRemapTable& table)
{
    GameObject* goCopy = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    table.Insert(go.GetInstanceID(), goCopy->GetInstanceID());

    Transform* transformCopy = nullptr;
    GameObject::Container& components = goCopy->GetComponentContainerInternal();
    components.reserve(go.GetComponentCount());
    for (int i = 0; i < go.GetComponentCount(); i++)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        Component* copy = static_cast<Component*>(ProduceCloneOf(*component));
        if (copy == nullptr)
            continue;
        // The class ID comes from the source's slot, and a copy is appended only if it was
        // produced, so the components keep their order but an index may shift past a skipped one.
        components.push_back(GameObject::ComponentPair(go.GetComponentClassIDAtIndex(i), ImmediateRef<Component>(copy)));
        copy->SetGameObjectInternal(goCopy);
        table.Insert(component->GetInstanceID(), copy->GetInstanceID());
        if (component == transform)
            transformCopy = static_cast<Transform*>(copy);
    }

    if (transform && transformCopy)
    {
        Transform::TransformComList& children = transformCopy->GetChildrenInternal();
        children.reserve(transform->GetChildrenCount());
        for (int i = 0; i < transform->GetChildrenCount(); i++)
        {
            Transform* child = transform->GetChildPtr(i);
            GameObject* childGO = child ? child->GetGameObjectPtr() : nullptr;
            if (childGO == nullptr)
                continue;
            Transform* childCopy = ProduceHierarchyClones(*childGO, child, table);
            if (childCopy == nullptr)
                continue;
            // The link is made in both directions: the child's parent pointer here, the parent's
            // child list on the next line.
            childCopy->GetParentPtrInternal() = transformCopy;
            children.push_back(ImmediateRef<Transform>(childCopy));
        }
    }
    return transformCopy;
}

void CopyObjectData(Object& source, Object& copy, BlockMemoryCacheWriter& writer, MemoryCacherReadBlocks& reader,
                    ReferenceRemapTransfer& remap)
{
    // Writer and reader share these flags because the fields transferred may depend on them;
    // different flags could make the reader expect another layout.
    const int flags = kIsCloningObject | kCloneCopiesPlainScriptFields;
    BinaryWriteTransfer write(writer, flags);
    source.TransferVirtual(write);
    // Must precede the reader's Reset: it sets the length and the final block list that the reader
    // is given.
    write.CompleteWriting();

    reader.Reset(writer.GetBlocks(), writer.GetFileLength());
    BinaryReadTransfer read(reader, 0, writer.GetFileLength(), flags);
    read.SetCloneSource(&source);
    copy.TransferVirtual(read);
    read.EndReading();

    // Set after the read, so the data copied from the source cannot overwrite it.
    if (GameObject* go = ObjectCast<GameObject>(&copy))
        go->SetIsActiveFlag(true);
    // Comes last because the read has just brought in the source's references, which this pass
    // replaces with those of the copies.
    copy.TransferVirtual(remap);
}

void RenameClone(Object& copy)
{
    static const char kSuffix[] = "(Clone)";
    const char* name = copy.GetName();
    const size_t length = std::strlen(name);
    // Most names fit on the stack, so the new name is copied once, into the object.
    char buffer[128];
    // The suffix size is 8, as it counts the terminator. A name of 120 characters just fills the
    // 128 bytes; one of 121 takes the string path. The second memcpy below brings the terminator
    // along.
    if (length + sizeof(kSuffix) > sizeof(buffer))
    {
        copy.SetName((std::string(name, length) + kSuffix).c_str());
        return;
    }
    std::memcpy(buffer, name, length);
    std::memcpy(buffer + length, kSuffix, sizeof(kSuffix));
    copy.SetName(buffer);
}
}

// Fills the table and the copies but wakes nothing; the caller must pass the table to
// AwakeClonedObjects afterwards. For a component the whole game object is cloned.
Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    GameObject* root = nullptr;
    if (GameObject* go = ObjectCast<GameObject>(&source))
        root = go;
    else if (Component* component = ObjectCast<Component>(&source))
        root = component->GetGameObjectPtr();

    if (root)
        ProduceHierarchyClones(*root, root->QueryTransform(), table);
    else if (Object* copy = ProduceCloneOf(source))
        table.Insert(source.GetInstanceID(), copy->GetInstanceID());

    BlockMemoryCacheWriter writer(kMemIOTemp);
    MemoryCacherReadBlocks reader(writer.GetBlocks(), 0, BlockMemoryCacheWriter::kBlockSize);
    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapTransfer remap(kIsCloningObject, true, &functor);
    // The table is complete before this loop starts, so a reference to an object whose data is
    // copied later is already mapped. The writer and reader serve all pairs in turn.
    for (const TempRemapTable::Entry& entry : table)
    {
        Object* from = ResolveLiveOrLoaded(entry.first);
        Object* to = ResolveLiveOrLoaded(entry.second);
        if (from && to)
            CopyObjectData(*from, *to, writer, reader, remap);
    }
    // Looked up by the source's own ID, so cloning a component returns that component's copy and
    // not its game object.
    return Object::IDToPointer(table.Find(source.GetInstanceID()));
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    Object* copy = CloneObjectImpl(source, table);
    if (copy == nullptr)
        return nullptr;
    RenameClone(*copy);

    GameObject* go = ObjectCast<GameObject>(copy);
    if (go == nullptr)
        if (Component* component = ObjectCast<Component>(copy))
            go = component->GetGameObjectPtr();
    if (go)
    {
        if (Transform* transform = go->QueryTransform())
        {
            // Done before the copies wake, so they already stand at their place when they do.
            transform->SetPosition(position);
            transform->SetRotation(rotation);
        }
    }
    return copy;
}

void AwakeClonedObjects(const TempRemapTable& table)
{
    // A hierarchy's copies are game objects and components; the queues of other kinds grow
    // only for what they get.
    LoadAwakeQueue queue;
    queue.Reserve(LoadAwakeQueue::kGameObjectsAndComponents, table.size());
    queue.Reserve(LoadAwakeQueue::kScriptComponents, table.size());
    for (const TempRemapTable::Entry& entry : table)
    {
        Object* copy = ResolveLiveOrLoaded(entry.second);
        if (copy == nullptr)
            continue;
        // The source's hide flags are not kept on the copy.
        copy->SetHideFlags(0);
        queue.Add(*copy);
    }
    // Waking starts only once every copy is queued, so the queue, not the order of the table, can
    // decide who wakes first.
    queue.AwakeAll(kCloneAwakeMode);
}

Object* Instantiate(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = InstantiateObject(source, position, rotation, table);
    AwakeClonedObjects(table);
    return copy;
}

Object* CloneObject(Object& source)
{
    TempRemapTable table;
    Object* copy = CloneObjectImpl(source, table);
    if (copy)
        RenameClone(*copy);
    AwakeClonedObjects(table);
    return copy;
}

namespace
{
void DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectWithComponents(object, false);
}
}

void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    // The object is passed as a PPtr, which refers to it by instance ID, so the pending call holds
    // no raw pointer to an object that may be destroyed earlier.
    CallDelayed(&DelayedDestroyCallback, PPtr<Object>(object), delaySeconds, nullptr, 0.0f, nullptr,
                kDelayedCallFixedStep | kDelayedCallFrameUpdate);
}
