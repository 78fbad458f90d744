/*
 * Copies a component's text fields into layout settings, lays the text out straight into the
 * vertex data of a mesh the component owns, and hands that mesh to the renderer beside it. The
 * mesh is made on first use, refilled by later calls and destroyed with the component.
 * RefreshAllTextMeshes repeats the work for the text meshes that exist.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Has to match TextVertex, 12 bytes of position and 8 of texture coordinate, because ApplyToMesh
// casts the mesh's vertex data to that type.
const unsigned kTextChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
}

TextMesh::~TextMesh()
{
    if (m_Mesh)
        DestroyOneObject(m_Mesh);
}

// The component keeps ownership: the renderer gets a PPtr to this mesh, and the destructor
// destroys it.
Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->Reset();
        m_Mesh->AwakeFromLoad(4);
        m_Mesh->SetHideFlags(13);
    }
    return m_Mesh;
}

Font* TextMesh::GetFont() const
{
    Font* font = m_Font;
    return font ? font : GetDefaultFont();
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    TextLayoutSettings settings;
    settings.Init();
    settings.SetFont(GetFont());
    settings.SetText(m_Text);
    settings.z = m_ZOffset;
    settings.alignment = m_Alignment;
    settings.anchor = m_Anchor;
    settings.characterSize = m_CharacterScale;
    settings.lineSpacing = m_LineSpacing;
    settings.fontSize = m_FontSize;
    settings.fontStyle = m_FontStyle;
    // Without a font the mesh keeps its former contents and the renderer is not touched.
    Font* font = settings.GetFont();
    if (font == nullptr)
        return;
    if (!font->IsGridFont())
        settings.characterSize *= 0.1F;
    // Computed after the scaling above because it includes characterSize: 4 tabs of unit width 5
    // at scale 1 give 4 * 5 * 0.1 = 2 for a font that is no grid.
    settings.tabWidth = m_TabSize * font->GetTabUnitWidth() * settings.characterSize;
    settings.CacheCharacters();

    if (MeshRenderer* renderer = QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));

    const size_t units = settings.text.size();
    mesh->Clear(true);
    // Room for the largest case, since the layout writes without checking sizes. Blanks add no
    // indices, so indexCount can end below 6 * units.
    mesh->ResizeVertices((uint32_t)(4 * units), kTextChannels);
    std::vector<uint16_t> indices(6 * units);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    TextVertex* vertices = reinterpret_cast<TextVertex*>(mesh->GetVertexDataForWriting().GetDataPtr());
    LayoutTextMesh(settings, vertices, indices.data(), vertexCount, indexCount, bounds);
    mesh->ResizeVertices((uint32_t)vertexCount, kTextChannels);
    mesh->SetBounds(bounds);
    mesh->SetSubMeshCount(1);
    mesh->SetTrianglesFromText(indices.data(), (uint32_t)indexCount, 0, false);
    mesh->SetChannelsDirty(mesh->GetAvailableChannels(), true);
}

void RefreshAllTextMeshes()
{
    if (!Object::IsClassRegistered(ClassID(TextMesh)))
        return;
    // The search is finished before the first rebuild, as ApplyToMesh may itself create a Mesh
    // object.
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(ClassID(TextMesh), &meshes);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

IMPLEMENT_CLASS(TextMesh)
