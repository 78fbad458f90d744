/*
 * Writes live objects into one serialized file whose references follow a plan the caller makes
 * first. The caller fills a PlacedFile by giving objects a place in this file or in an external
 * one; Write then adds them, and reference lookups made meanwhile answer from that plan through
 * m_Writing. Child lists of placed transforms are trimmed to the placed children for the length of
 * the write and put back when it returns.
 */
#include "tools/scenewriter/PlacedFiles.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Transform.h"
#include "tools/assetwriter/SerializedFileWriter.h"
#include "tools/scenewriter/ManagedSceneWriter.h"

// File index 0 means the file itself. Only a pointer is kept, so the object must stay alive until
// the write is done.
void PlacedFile::Place(int pathID, Object& object)
{
    objects.push_back({ pathID, &object });
    places[object.GetInstanceID()] = { 0, pathID };
}

// Adds a place but no entry in `objects`: references to the object resolve, yet its data is not
// written here.
void PlacedFile::PlaceOutside(int pathID, Object& object, int external)
{
    places[object.GetInstanceID()] = { external, pathID };
}

int PlacedFile::PlaceAll(int first, const std::vector<Object*>& placed)
{
    for (Object* object : placed)
        Place(first++, *object);
    return first;
}

LocalSerializedObjectIdentifier PlacingPersistentManager::InstanceIDToFileAndPathID(int instanceID)
{
    if (m_Writing == nullptr)
        return PathNamePersistentManager::InstanceIDToFileAndPathID(instanceID);
    auto found = m_Writing->places.find(instanceID);
    return found == m_Writing->places.end() ? LocalSerializedObjectIdentifier() : found->second;
}

namespace
{
// A stored transform lists only the children that have a place: an unstored child (one
// flagged DontSave) would be read back as a child that cannot be loaded.
class UnplacedChildrenSetAside
{
public:
    explicit UnplacedChildrenSetAside(const PlacedFile& file)
    {
        for (const auto& entry : file.objects)
        {
            Transform* transform = ObjectCast<Transform>(entry.second);
            if (transform == nullptr)
                continue;
            Transform::TransformComList& children = transform->GetChildrenInternal();
            Transform::TransformComList kept;
            for (ImmediateRef<Transform>& child : children)
            {
                Transform* resolved = child.Resolve();
                if (resolved && file.places.count(resolved->GetInstanceID()))
                    kept.push_back(child);
            }
            if (kept.size() == children.size())
                continue;
            // The full list is saved before it is replaced, and only for a transform that loses a
            // child; a child that no longer resolves is dropped too.
            m_Lists.push_back({ transform, children });
            children = kept;
        }
    }
    ~UnplacedChildrenSetAside()
    {
        for (auto& list : m_Lists)
            list.first->GetChildrenInternal() = list.second;
    }

private:
    std::vector<std::pair<Transform*, Transform::TransformComList>> m_Lists;
};
}

bool PlacingPersistentManager::Write(const PlacedFile& file, const std::string& path)
{
    // Must come before the objects are added and last until Write returns, when its destructor
    // restores the lists.
    UnplacedChildrenSetAside setAside(file);
    // Script fields are written by the running runtime's manager.
    ReinstateWritingMonoManager();
    m_Writing = &file;
    SerializedFileWriter writer;
    for (const std::string& external : file.externals)
        writer.AddExternal(external);
    for (const auto& entry : file.objects)
        writer.AddObject(entry.first, *entry.second);
    for (const PlacedFile::RawObject& object : file.raw)
        writer.AddObjectData(object.pathID, object.classID, object.data);
    m_Writing = nullptr;
    return writer.WriteToFile(path);
}
