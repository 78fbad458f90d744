#pragma once
// Serialized files written together from live objects: each object gets a place (the file
// it goes into and its path ID there), and every reference is written as the place of the
// object it points to, as seen from the file being written. Objects without a place are
// written as empty references.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"

class Object;

struct PlacedFile
{
    // An object given as its serialized bytes, under its class.
    struct RawObject
    {
        int pathID;
        int classID;
        std::vector<uint8_t> data;
    };

    std::vector<std::pair<int, Object*>> objects; // path ID, object
    std::vector<RawObject> raw;
    // The other files, by the names the player finds them under; the first is file index 1.
    std::vector<std::string> externals;
    std::map<int, LocalSerializedObjectIdentifier> places;

    void Place(int pathID, Object& object);
    // An object of the `external`-th external file (from 1), referenced from this one.
    void PlaceOutside(int pathID, Object& object, int external = 1);
    // Places the objects at consecutive path IDs from `first`; the next free path ID.
    int PlaceAll(int first, const std::vector<Object*>& objects);
};

// The process's persistent manager while files are written: a write answers from the file's
// places; otherwise it reads files by path name.
class PlacingPersistentManager : public PathNamePersistentManager
{
public:
    PlacingPersistentManager() : PathNamePersistentManager(0, 2) {}
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int instanceID) override;

    // The objects and raw bytes in path ID order, with the file's externals; false when the
    // file cannot be written.
    bool Write(const PlacedFile& file, const std::string& path);

private:
    const PlacedFile* m_Writing = nullptr;
};
