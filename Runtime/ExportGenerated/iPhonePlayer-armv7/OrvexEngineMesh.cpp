// Bindings of OrvexEngine.Mesh: whole-mesh operations, vertex channels as managed
// arrays of value types (copied record by record), sub-meshes and indices.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/GraphicsBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The binding checks this before the mesh does (whose own limit is lower).
constexpr uint32_t kManagedVertexArrayLimit = 65536;

// Returns a reference, so the callers below never test for null: a wrapper without a mesh has to
// leave through the raise inside the lookup.
Mesh& Self(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Mesh>(self);
}

// The table is dereferenced without a test, so the core managed classes must be loaded before any
// getter here builds an array.
const CoreManagedClassTable& Classes()
{
    return *GetCoreManagedClasses();
}

// A null array counts as empty.
uint32_t Length(MonoArray* array)
{
    // Lets the setters pass a null array on as count 0, paired with the null pointer that Elements
    // gives for it.
    return array ? uint32_t(mono_array_length(array)) : 0;
}

// Points straight into the managed array's storage; nothing is copied. T must therefore have the
// same layout as the managed element, and the pointer may be used only while the array is alive. A
// null or empty array gives nullptr, so the pointer must go together with Length and not be read
// when that is 0.
template<class T>
const T* Elements(MonoArray* array)
{
    return Length(array) ? mono_array_addr(array, T, 0) : nullptr;
}

// A count of 0 still makes an array, which is why a getter for absent data returns an empty array
// and not null.
MonoArray* NewArray(MonoClass* elementClass, uint32_t count)
{
    return mono_array_new(mono_domain_get(), elementClass, count);
}

// One element at a time from the interleaved data: the channel's offset and stride.
template<class T>
MonoArray* ChannelToArray(MonoObject* self, int channel, MonoClass* elementClass)
{
    Mesh& mesh = Self(self);
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // The channel must be present, valid and backed by data before the vertex count is used. If
    // one of these fails the count is 0, and neither the address lookup nor the loop below touches
    // the vertex data.
    const uint32_t count = data.HasChannel(channel) && info.IsValid() && data.GetDataPtr() ? mesh.GetVertexCount() : 0;
    MonoArray* array = NewArray(elementClass, count);
    const uint8_t* source = count ? static_cast<const uint8_t*>(data.GetChannelDataPtr(channel)) : nullptr;
    // The source moves by the channel's stride and the destination by sizeof(T). With a stride of
    // 24 and a 12-byte Vector3f, element 2 is read 48 bytes into the channel and written 24 bytes
    // into the array. The bytes are taken as they are, so T has to match the format in which the
    // channel is stored.
    for (uint32_t i = 0; i < count; i++, source += info.stride)
        std::memcpy(mono_array_addr(array, T, i), source, sizeof(T));
    return array;
}

// For data that is already contiguous, one copy does the whole array, where ChannelToArray has to
// step over the other channels.
template<class T>
MonoArray* BlockToArray(const T* data, uint32_t count, MonoClass* elementClass)
{
    MonoArray* array = NewArray(elementClass, count);
    // An empty vector may have a null data pointer and an empty array has no element 0, so neither
    // address is formed for a count of 0.
    if (count)
        std::memcpy(mono_array_addr(array, T, 0), data, sizeof(T) * count);
    return array;
}

// The element class has to stay the 32-bit integer one, because the vector's bytes are copied
// without conversion.
MonoArray* IndicesToArray(const std::vector<int32_t>& indices)
{
    return BlockToArray(indices.data(), uint32_t(indices.size()), Classes().int32);
}

void Mesh_Internal_Create(MonoObject* wrapper)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    // A player without the class makes nothing: the wrapper stays without an object.
    if (mesh == nullptr)
    {
        ErrorString("A mesh can't be created: the Mesh class is not registered");
        return;
    }
    // The order matters: the mesh is reset first, then tied to its wrapper, and only then
    // awakened, so AwakeFromLoad runs on an initialised object that its wrapper can already reach.
    mesh->Reset();
    ConnectScriptingWrapperToObject(wrapper, mesh);
    mesh->AwakeFromLoad(kCreatedAtRunTimeAwakeMode);
}

// Managed booleans are compared with 0, so any nonzero value counts as true.
void Mesh_Clear(MonoObject* self, MonoBoolean keepVertexLayout) { Self(self).Clear(keepVertexLayout != 0); }
void Mesh_INTERNAL_CALL_RecalculateNormals(MonoObject* self) { Self(self).RecalculateNormals(); }
void Mesh_INTERNAL_CALL_RecalculateBounds(MonoObject* self) { Self(self).RecalculateBounds(); }
void Mesh_Optimize(MonoObject* self) { Self(self).Optimize(); }
// The bounds travel through a pointer supplied by the caller instead of as a return value; the
// setter below reads them the same way.
void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* value) { *value = Self(self).GetBounds(); }
void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* value) { Self(self).SetBounds(*value); }
int Mesh_get_vertexCount(MonoObject* self) { return int(Self(self).GetVertexCount()); }

void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, MonoBoolean mergeSubMeshes, MonoBoolean useMatrices)
{
    // The managed entries hold wrappers, so they are translated into native instances before the
    // combine starts. A null array gives an empty list, and the combine still runs with it.
    std::vector<CombineInstance> instances(Length(combine));
    // Null when the list is empty; the loop then has no pass, so it is never indexed.
    const ManagedCombineEntry* entries = Elements<ManagedCombineEntry>(combine);
    for (size_t i = 0; i < instances.size(); i++)
    {
        instances[i].transform = entries[i].transform;
        instances[i].subMeshIndex = entries[i].subMeshIndex;
        // This lookup doesn't raise, unlike Self: an entry without a mesh is handed on as a null
        // pointer, and CombineMeshes has to deal with it.
        instances[i].mesh = ManagedWrapperToObject<Mesh>(entries[i].mesh);
    }
    CombineMeshes(instances, Self(self), mergeSubMeshes != 0, useMatrices != 0);
}

MonoArray* Mesh_get_vertices(MonoObject* self)
{
    return ChannelToArray<Vector3f>(self, kShaderChannelVertex, Classes().vector3);
}

void Mesh_set_vertices(MonoObject* self, MonoArray* values)
{
    // An array of 65535 elements passes here and is left to the mesh's own lower limit; 65536 is
    // refused. The test comes before Self, so an oversized array is only logged, even for a
    // wrapper without a mesh, and the existing vertices stay as they were.
    if (Length(values) >= kManagedVertexArrayLimit)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    // A null array arrives as a null pointer with count 0, just like an empty one.
    Self(self).SetVertices(Elements<Vector3f>(values), Length(values));
}

MonoArray* Mesh_get_normals(MonoObject* self)
{
    // A mesh without normals gives an empty array, so the result's length can differ from the
    // vertex count.
    return ChannelToArray<Vector3f>(self, kShaderChannelNormal, Classes().vector3);
}

void Mesh_set_normals(MonoObject* self, MonoArray* values)
{
    // The length isn't compared with the vertex count here; whether it fits is for the mesh to
    // decide. The same goes for the other channel setters.
    Self(self).SetNormals(Elements<Vector3f>(values), Length(values));
}

MonoArray* Mesh_get_tangents(MonoObject* self)
{
    // Tangents have four components, so both directions use Vector4f where normals use Vector3f.
    return ChannelToArray<Vector4f>(self, kShaderChannelTangent, Classes().vector4);
}

void Mesh_set_tangents(MonoObject* self, MonoArray* values)
{
    Self(self).SetTangents(Elements<Vector4f>(values), Length(values));
}

MonoArray* Mesh_get_uv(MonoObject* self)
{
    return ChannelToArray<Vector2f>(self, kShaderChannelTexCoord0, Classes().vector2);
}

void Mesh_set_uv(MonoObject* self, MonoArray* values)
{
    // Set 0 here is the channel that Mesh_get_uv reads as kShaderChannelTexCoord0; the two must
    // stay paired.
    Self(self).SetUv(0, Elements<Vector2f>(values), Length(values));
}

MonoArray* Mesh_get_uv2(MonoObject* self)
{
    return ChannelToArray<Vector2f>(self, kShaderChannelTexCoord1, Classes().vector2);
}

void Mesh_set_uv2(MonoObject* self, MonoArray* values)
{
    // Set 1 pairs with kShaderChannelTexCoord1 in Mesh_get_uv2.
    Self(self).SetUv(1, Elements<Vector2f>(values), Length(values));
}

// Shared by both colour getters, so that they return arrays of equal length: one entry per vertex,
// or none without a colour channel.
uint32_t ColorCount(const Mesh& mesh)
{
    return mesh.GetVertexData().HasChannel(kShaderChannelColor) ? mesh.GetVertexCount() : 0;
}

MonoArray* Mesh_get_colors(MonoObject* self)
{
    Mesh& mesh = Self(self);
    // The two colour getters read one channel in two element types of different size, so the raw
    // copy of ChannelToArray can't serve both. The array is sized first and the mesh fills it in
    // the type asked for.
    MonoArray* array = NewArray(Classes().color, ColorCount(mesh));
    if (Length(array))
        mesh.GetColors(mono_array_addr(array, ColorRGBAf, 0));
    return array;
}

void Mesh_set_colors(MonoObject* self, MonoArray* values)
{
    Self(self).SetColors(Elements<ColorRGBAf>(values), Length(values));
}

MonoArray* Mesh_get_colors32(MonoObject* self)
{
    Mesh& mesh = Self(self);
    MonoArray* array = NewArray(Classes().color32, ColorCount(mesh));
    // With no colours there is no first element whose address could be passed, so the mesh isn't
    // asked at all.
    if (Length(array))
        mesh.GetColors32(mono_array_addr(array, ColorRGBA32, 0));
    return array;
}

void Mesh_set_colors32(MonoObject* self, MonoArray* values)
{
    Self(self).SetColors32(Elements<ColorRGBA32>(values), Length(values));
}

// One weight record per vertex; a skin shorter than the vertices (vertices added
// after the weights were set) leaves the rest zero instead of reading past it.
MonoArray* Mesh_get_boneWeights(MonoObject* self)
{
    Mesh& mesh = Self(self);
    const Mesh::Skin& skin = mesh.GetSkin();
    // An unskinned mesh gives an empty array, not an array of zero weights.
    const uint32_t count = skin.empty() ? 0 : mesh.GetVertexCount();
    MonoArray* array = NewArray(Classes().boneWeight, count);
    // The smaller of the two sizes bounds the copy. With 100 vertices and 80 skin records, 80 are
    // copied and 20 stay zero; with 120 records, only the first 100 are copied, as the array has
    // no room for more.
    const uint32_t copied = std::min<uint32_t>(count, uint32_t(skin.size()));
    if (count)
    {
        // The clear covers the whole array and so must come before the copy, which overwrites only
        // the front of it.
        std::memset(static_cast<void*>(mono_array_addr(array, BoneInfluence, 0)), 0, sizeof(BoneInfluence) * count);
        std::memcpy(mono_array_addr(array, BoneInfluence, 0), skin.data(), sizeof(BoneInfluence) * copied);
    }
    return array;
}

void Mesh_set_boneWeights(MonoObject* self, MonoArray* values)
{
    Self(self).SetBoneWeights(Elements<BoneInfluence>(values), Length(values));
}

MonoArray* Mesh_get_bindposes(MonoObject* self)
{
    const Mesh::BindPoses& poses = Self(self).GetBindposes();
    // The length is the number of poses the mesh holds and has nothing to do with its vertex
    // count.
    return BlockToArray(poses.data(), uint32_t(poses.size()), Classes().matrix4x4);
}

void Mesh_set_bindposes(MonoObject* self, MonoArray* values)
{
    Self(self).SetBindposes(Elements<Matrix4x4f>(values), Length(values));
}

int Mesh_get_subMeshCount(MonoObject* self) { return int(Self(self).GetSubMeshCount()); }

// A negative count would wrap to a huge one; it clears like 0.
void Mesh_set_subMeshCount(MonoObject* self, int count)
{
    Self(self).SetSubMeshCount(uint32_t(std::max(count, 0)));
}

MonoArray* Mesh_get_triangles(MonoObject* self)
{
    std::vector<int32_t> indices;
    // Collects the indices of the mesh as a whole; Mesh_GetTriangles below asks for a single
    // sub-mesh.
    Self(self).GetTriangles(indices);
    return IndicesToArray(indices);
}

void Mesh_set_triangles(MonoObject* self, MonoArray* triangles)
{
    Mesh& mesh = Self(self);
    // Cutting the mesh to one sub-mesh comes first: it drops the others and makes sure that index
    // 0, used on the next line, exists.
    mesh.SetSubMeshCount(1);
    mesh.SetTriangles(Elements<int32_t>(triangles), Length(triangles), 0, false);
}

MonoArray* Mesh_GetTriangles(MonoObject* self, int subMesh)
{
    std::vector<int32_t> indices;
    // The index is converted to unsigned without a test, so -1 reaches the mesh as 4294967295. The
    // other bindings that take a sub-mesh index convert it in the same way.
    Self(self).GetTrianglesOfSubMesh(indices, uint32_t(subMesh));
    return IndicesToArray(indices);
}

void Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int subMesh)
{
    // The last argument says that the indices form a plain list; Mesh_SetTriangleStrip makes the
    // same call with true. The sub-mesh count is left alone here, unlike in Mesh_set_triangles.
    Self(self).SetTriangles(Elements<int32_t>(triangles), Length(triangles), uint32_t(subMesh), false);
}

// The managed lists one at a time: a list is read only while the mesh stores it.
class ManagedTriangleLists : public TriangleListSource
{
public:
    ManagedTriangleLists(MonoArray* lists, int count)
        : m_Lists(lists), m_Count(std::min(Length(lists), uint32_t(std::max(count, 0))))
    {
    }
    uint32_t GetListCount() const override { return m_Count; }
    List GetList(uint32_t subMesh) const override
    {
        // An inner list may be null: it then becomes a null pointer with length 0, an empty list
        // for that sub-mesh. The index must be below GetListCount.
        MonoArray* list = mono_array_get(m_Lists, MonoArray*, subMesh);
        return List{Elements<int32_t>(list), Length(list)};
    }

private:
    // Borrowed from the caller and not kept alive by this object, which is meant to last for a
    // single call.
    MonoArray* m_Lists;
    // Clamped once in the constructor: 3 lists with a count of 5 give 3, a count of -1 gives 0,
    // and a null array gives 0 for any count.
    uint32_t m_Count;
};

// A count beyond the array (or below 0) is cut to it.
void Mesh_SetTrianglesOfSubMeshes(MonoObject* self, MonoArray* lists, int count)
{
    Mesh& mesh = Self(self);
    // The source is a temporary that dies at the end of this statement, so the mesh must read the
    // lists during the call and not hold on to it.
    mesh.SetTrianglesOfSubMeshes(ManagedTriangleLists(lists, count));
}

MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int subMesh)
{
    std::vector<int32_t> indices;
    Self(self).GetTriangleStrip(indices, uint32_t(subMesh));
    return IndicesToArray(indices);
}

void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int subMesh)
{
    Self(self).SetTriangles(Elements<int32_t>(triangles), Length(triangles), uint32_t(subMesh), true);
}

void Mesh_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* indices, MonoBoolean strip,
                                                    int subMesh)
{
    // Goes through SetIndices instead of SetTriangles, which takes a number where the other takes
    // a flag: 2 for a strip, 0 otherwise.
    Self(self).SetIndices(Elements<int32_t>(indices), Length(indices), uint32_t(subMesh), strip ? 2 : 0);
}
} // namespace

// The bindings above have internal linkage, so they are reached through the pointers handed over
// here. Each string is the managed type and method name; a new binding needs its own row, and a
// renamed managed method needs its string changed.
void RegisterOrvexEngineMeshBindings()
{
    RegisterBindingFunction("OrvexEngine.Mesh::Internal_Create", Mesh_Internal_Create);
    RegisterBindingFunction("OrvexEngine.Mesh::Clear", Mesh_Clear);
    RegisterBindingFunction("OrvexEngine.Mesh::INTERNAL_CALL_RecalculateNormals", Mesh_INTERNAL_CALL_RecalculateNormals);
    RegisterBindingFunction("OrvexEngine.Mesh::INTERNAL_CALL_RecalculateBounds", Mesh_INTERNAL_CALL_RecalculateBounds);
    RegisterBindingFunction("OrvexEngine.Mesh::Optimize", Mesh_Optimize);
    RegisterBindingFunction("OrvexEngine.Mesh::INTERNAL_get_bounds", Mesh_INTERNAL_get_bounds);
    RegisterBindingFunction("OrvexEngine.Mesh::INTERNAL_set_bounds", Mesh_INTERNAL_set_bounds);
    RegisterBindingFunction("OrvexEngine.Mesh::get_vertexCount", Mesh_get_vertexCount);
    RegisterBindingFunction("OrvexEngine.Mesh::CombineMeshes", Mesh_CombineMeshes);
    RegisterBindingFunction("OrvexEngine.Mesh::get_vertices", Mesh_get_vertices);
    RegisterBindingFunction("OrvexEngine.Mesh::set_vertices", Mesh_set_vertices);
    RegisterBindingFunction("OrvexEngine.Mesh::get_normals", Mesh_get_normals);
    RegisterBindingFunction("OrvexEngine.Mesh::set_normals", Mesh_set_normals);
    RegisterBindingFunction("OrvexEngine.Mesh::get_tangents", Mesh_get_tangents);
    RegisterBindingFunction("OrvexEngine.Mesh::set_tangents", Mesh_set_tangents);
    RegisterBindingFunction("OrvexEngine.Mesh::get_uv", Mesh_get_uv);
    RegisterBindingFunction("OrvexEngine.Mesh::set_uv", Mesh_set_uv);
    RegisterBindingFunction("OrvexEngine.Mesh::get_uv2", Mesh_get_uv2);
    RegisterBindingFunction("OrvexEngine.Mesh::set_uv2", Mesh_set_uv2);
    RegisterBindingFunction("OrvexEngine.Mesh::get_colors", Mesh_get_colors);
    RegisterBindingFunction("OrvexEngine.Mesh::set_colors", Mesh_set_colors);
    RegisterBindingFunction("OrvexEngine.Mesh::get_colors32", Mesh_get_colors32);
    RegisterBindingFunction("OrvexEngine.Mesh::set_colors32", Mesh_set_colors32);
    RegisterBindingFunction("OrvexEngine.Mesh::get_boneWeights", Mesh_get_boneWeights);
    RegisterBindingFunction("OrvexEngine.Mesh::set_boneWeights", Mesh_set_boneWeights);
    RegisterBindingFunction("OrvexEngine.Mesh::get_bindposes", Mesh_get_bindposes);
    RegisterBindingFunction("OrvexEngine.Mesh::set_bindposes", Mesh_set_bindposes);
    RegisterBindingFunction("OrvexEngine.Mesh::get_subMeshCount", Mesh_get_subMeshCount);
    RegisterBindingFunction("OrvexEngine.Mesh::set_subMeshCount", Mesh_set_subMeshCount);
    RegisterBindingFunction("OrvexEngine.Mesh::get_triangles", Mesh_get_triangles);
    RegisterBindingFunction("OrvexEngine.Mesh::set_triangles", Mesh_set_triangles);
    RegisterBindingFunction("OrvexEngine.Mesh::GetTriangles", Mesh_GetTriangles);
    RegisterBindingFunction("OrvexEngine.Mesh::SetTriangles", Mesh_SetTriangles);
    RegisterBindingFunction("OrvexEngine.Mesh::SetTrianglesOfSubMeshes", Mesh_SetTrianglesOfSubMeshes);
    RegisterBindingFunction("OrvexEngine.Mesh::GetTriangleStrip", Mesh_GetTriangleStrip);
    RegisterBindingFunction("OrvexEngine.Mesh::SetTriangleStrip", Mesh_SetTriangleStrip);
    RegisterBindingFunction("OrvexEngine.Mesh::SetTrianglesDontRebuildCollisionTriangles",
                            Mesh_SetTrianglesDontRebuildCollisionTriangles);
}
