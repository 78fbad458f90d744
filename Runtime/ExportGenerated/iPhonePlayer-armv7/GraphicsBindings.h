#pragma once
// What the graphics and mesh bindings share.
#include <mutex>

#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Mono/MonoIncludes.h"

#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Rect.h"
#include "Runtime/Numerics/Color.h"

class ChannelAssigns;
class Mesh;

// Records that scripts hand over by reference; the fields sit where the managed
// structs put them on this host (a test compares both sides).
struct ManagedMeshDrawArguments
{
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int layer;
    int subMeshIndex;
    Matrix4x4f matrix;
};

struct ManagedTextureDrawArguments
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int leftBorder;
    int rightBorder;
    int topBorder;
    int bottomBorder;
    ColorRGBA32 color;
    MonoObject* material;
};

// The element of the array that Mesh.CombineMeshes takes.
struct ManagedCombineEntry
{
    MonoObject* mesh;
    int subMeshIndex;
    Matrix4x4f transform;
};

// Awake mode of objects that scripts create.
constexpr int kCreatedAtRunTimeAwakeMode = 4;

// A shader property name as its interned ID; -1 for null.
int ScriptingStringToPropertyID(MonoString* name);

// The native block behind a managed MaterialPropertyBlock; rendering may hold
// references too, so the count changes under the block's own lock.
struct ScriptingPropertyBlock
{
    std::mutex mutex;
    int references = 1;
    MaterialPropertyBlock block;
};

// Drops one reference; the last one destroys the block. Null is ignored.
void ReleasePropertyBlock(ScriptingPropertyBlock* block);

// Draws the mesh at once with the pass that is set: one sub-mesh, or all for a negative index.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
