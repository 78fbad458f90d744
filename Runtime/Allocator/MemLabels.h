#pragma once
// The built-in memory labels. Each named label n has a temporary variant n + 74, served by the
// calling thread's stack allocator; 73 separates the two ranges and 147 is the count of built-in
// labels (never a valid label); values above 147 are custom labels.

typedef int MemLabelId;

#define ORVEX_MEM_LABELS(DO) \
    DO(Default) DO(Permanent) DO(NewDelete) DO(MallocFree) DO(PVS) DO(DynamicGeometry) \
    DO(VertexData) DO(ImmediateGeometry) DO(Geometry) DO(BatchedGeometry) DO(Particles) \
    DO(Texture) DO(TextureCache) DO(Animation) DO(Audio) DO(AudioData) DO(AudioProcessing) \
    DO(Font) DO(Physics) DO(Serialization) DO(IO) DO(IO2) DO(ThreadStack) DO(TextAsset) \
    DO(GarbageCollector) DO(GLib) DO(GLibImage) DO(Mono) DO(MonoCode) DO(BaseObject) \
    DO(Resource) DO(Renderer) DO(Transform) DO(File) DO(TempOverflow) DO(Network) DO(WebCam) \
    DO(Profiler) DO(MemoryProfiler) DO(MemoryProfilerString) DO(Skinning) DO(Terrain) \
    DO(Shadow) DO(STL) DO(DynamicArray) DO(UTF16String) DO(Utility) DO(PoolAlloc) \
    DO(Navigation) DO(AssetServerCache) DO(TypeTree) DO(ScriptManager) DO(EditorGui) \
    DO(EditorUtility) DO(VersionControl) DO(UndoBuffer) DO(AssetDatabase) DO(WiiDefault1) \
    DO(WiiDefault2) DO(WiiRVLAux1) DO(WiiRVLAux2) DO(WiiRenderTexture) DO(WiiStrapReminder) \
    DO(WiiHBM) DO(WiiMovie) DO(WiiInput) DO(WiiNand) DO(WiiVI) DO(WiiSkinning) \
    DO(WiiPThreads) DO(PS3VideoMemory) DO(PS3RingBuffers) DO(PS3RSXBuffers)

enum MemLabelIdentifier : MemLabelId
{
#define ORVEX_DECLARE_LABEL(name) kMem##name,
    ORVEX_MEM_LABELS(ORVEX_DECLARE_LABEL)
#undef ORVEX_DECLARE_LABEL
    kMemLabelSeperator,
#define ORVEX_DECLARE_TEMP_LABEL(name) kMem##name##Temp,
    ORVEX_MEM_LABELS(ORVEX_DECLARE_TEMP_LABEL)
#undef ORVEX_DECLARE_TEMP_LABEL
    kMemLabelCount,

    // The usual label for short-lived blocks.
    kMemTempAlloc = kMemDefaultTemp,
};

static_assert(kMemLabelSeperator == 73, "label layout");
static_assert(kMemDefaultTemp == 74 && kMemPS3RSXBuffersTemp == 146, "label layout");
static_assert(kMemLabelCount == 147, "label layout");

// Display name of a label ("Custom" for custom labels).
const char* GetMemLabelName(MemLabelId label);
