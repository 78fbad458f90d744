#pragma once
// The persistent manager maps serialized files and path IDs to instance IDs and loads objects.
// This is the part the object model and the transfers call; until the file-backed manager exists
// there is none (GetPersistentManagerPtr() is null) and every object lives in memory only.

class Object;

enum MakeUnpersistentMode
{
    kKeepInObjectTable = 0,
    kDestroyFromFile = 1,
    kDestroyFromFileAndForget = 2,
};

struct LocalSerializedObjectIdentifier
{
    int localSerializedFileIndex = 0;
    int localIdentifierInFile = 0;
};

class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();

    // Main-thread load of one object (activates one waiting for integration); null when the ID
    // names nothing loadable.
    virtual Object* ReadObject(int instanceID) { return nullptr; }
    // Loading-thread read; the object waits for integration.
    virtual Object* ReadObjectThreaded(int instanceID) { return nullptr; }
    virtual bool IsObjectAvailable(int instanceID) { return false; }
    virtual void MakeObjectUnpersistent(int instanceID, MakeUnpersistentMode mode) {}

    // Relative to the file being written; (0, 0) for an object of no file.
    virtual LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int instanceID) { return {}; }
    // Relative to the file being read; path ID 0 gives 0.
    virtual int FileAndPathIDToInstanceID(int fileID, int pathID) { return 0; }
};

// The single manager, or null before one is created. Creating one registers it.
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
