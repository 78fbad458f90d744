using System.Collections.Generic;
using OrvexEngine;

namespace tessmar.display
{
    // The batcher of the movie behaviours: the same mesh layout, but the rebuild is
    // skipped when nothing in the tree changed since the last one. Containers and draw
    // lists carry the frame count of the build that wrote them; anything reset since
    // counts as changed. Tint and override come from each sprite's ancestors.
    public class SwfMeshBatcherAlt : SwfBatcherPasses, SwfMeshSource
    {
        public Vector3[] normals;
        public bool writeNormals;
        float quadDepth;
        float extraDepth;
        public bool rebuildOnlyWhenChanged;
        public bool useTint;
        bool unchanged;
        public int lastBuildFrame;
        int frame;

        public SwfMeshBatcherAlt()
        {
            normals = new Vector3[0];
            ResetSettings();
        }

        // The settings and build stamp of a new batcher; its arrays and mesh are kept for reuse.
        public void ResetSettings()
        {
            writeNormals = false;
            quadDepth = 0.0001f;
            extraDepth = 0.0f;
            rebuildOnlyWhenChanged = true;
            useTint = true;
            unchanged = false;
            lastBuildFrame = -2;
            frame = 0;
        }

        public float quadDepthStep
        {
            get { return quadDepth; }
            set { quadDepth = value; }
        }

        public float extraDepthStep
        {
            get { return extraDepth; }
            set { extraDepth = value; }
        }

        // The mesh itself is left alone: owners take it after a rebuild.
        public virtual bool BuildFrom(DisplayContainer tree)
        {
            frame = Time.frameCount;
            StartCounting(tree);
            unchanged = true;
            VisitContainer(tree);
            FinishCounting();
            if (unchanged && rebuildOnlyWhenChanged)
            {
                EmptySubMeshes();
                return false;
            }
            bool replaced = StartFilling();
            if (writeNormals && (replaced || normals.Length != vertexCount))
                normals = new Vector3[vertexCount];
            VisitContainer(tree);
            lastBuildFrame = frame;
            return true;
        }

        public virtual Mesh TakeMesh(Renderer renderer)
        {
            SwfQuadLayout.GiveMaterials(renderer, materials, ref givenMaterials);
            SwfQuadLayout.Fill(mesh, vertices, uvs, colours, indexLists);
            if (writeNormals)
                mesh.normals = normals;
            return mesh;
        }

        // In the counting pass a stamp other than the last build's frame is a change; the
        // filling pass writes this build's frame.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        void Stamp(ref int stamp)
        {
            if (pass == SwfQuadLayout.CountPass)
            {
                if (stamp != lastBuildFrame)
                    unchanged = false;
            }
            else
            {
                stamp = frame;
            }
        }

        // The root's own quads are never drawn.
        void VisitContainer(DisplayContainer c)
        {
            Stamp(ref c.batchStamp);
            if (c.visible)
                VisitChildren(c);
        }

        void VisitChildren(DisplayContainer c)
        {
            List<DisplayObject> children = c.children;
            int count = children.Count;
            Inherited inherited = default(Inherited);
            inherited.owner = c;
            for (int i = 0; i < count; ++i)
            {
                DisplayObject child = children[i];
                DisplaySprite sprite = child as DisplaySprite;
                if (sprite != null)
                    VisitSprite(sprite, ref inherited);
                else if (child is DisplayContainer)
                    VisitContainer((DisplayContainer)child);
            }
        }

        // A hidden sprite keeps its stamp too, so that hiding it counts as a change. A visible
        // one stamps its draw list and itself, draws its quads, then its children's.
        void VisitSprite(DisplaySprite s, ref Inherited inherited)
        {
            Stamp(ref s.batchStamp);
            if (!s.visible)
                return;
            EmitQuads(s.drawList, s, ref inherited);
            if (s.children.Count > 0)
                VisitChildren(s);
            currentDepth = (float)((double)currentDepth + extraDepth);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        void EmitQuads(DisplayGraphics g, DisplaySprite s, ref Inherited inherited)
        {
            Stamp(ref g.batchStamp);
            if (pass == SwfQuadLayout.CountPass)
                CountQuads(g.quads, inherited.ShaderOverrideOf(s));
            else
                FillQuads(g.quads, s, ref inherited);
        }

        void CountQuads(List<GraphicsQuad> quads, int shaderOverride)
        {
            int count = quads.Count;
            for (int k = 0; k < count; ++k)
            {
                GraphicsQuad q = quads[k];
                Material material = q.material;
                if (!Drawable(material))
                    continue;
                if (shaderOverride != 0)
                    material = SwfQuadLayout.WithOverride(q, material, shaderOverride);
                CountQuad(material);
            }
        }

        // The counting pass stored the override stand-ins in the quads, and the filling pass
        // follows its sub-mesh boundaries, so only the drawable test is repeated here.
        void FillQuads(List<GraphicsQuad> quads, DisplaySprite s, ref Inherited inherited)
        {
            int count = quads.Count;
            // The sprite's colour and matrix, taken at its first written quad.
            bool spriteRead = false;
            Color spriteTint = default(Color);
            SwfAffineMatrix m = null;
            for (int k = 0; k < count; ++k)
            {
                GraphicsQuad q = quads[k];
                Material material = q.material;
                if (!Drawable(material))
                    continue;
                int[] indices = IndicesForNextQuad();
                if (!spriteRead)
                {
                    m = s.WorldMatrixRef();
                    if (useTint)
                        inherited.TintOf(s, out spriteTint);
                    spriteRead = true;
                }
                WriteQuad(q, s, m, ref spriteTint);
                WriteQuadIndices(indices);
                currentDepth = (float)((double)currentDepth + quadDepth);
            }
        }

        // What a container's sprites inherit, read from the container once for all of them
        // and only when a sprite asks; a sprite listed under another parent reads its own.
        struct Inherited
        {
            public DisplayContainer owner;
            bool overrideRead, tintRead;
            int shaderOverride;
            Color tint;

            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
            public int ShaderOverrideOf(DisplaySprite s)
            {
                int own = s.shaderOverride;
                if (own != 0)
                    return own;
                if ((object)s.parent != (object)owner)
                    return s.EffectiveShaderOverride();
                if (!overrideRead)
                {
                    shaderOverride = owner.EffectiveShaderOverride();
                    overrideRead = true;
                }
                return shaderOverride;
            }

            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
            public void TintOf(DisplaySprite s, out Color spriteTint)
            {
                if ((object)s.parent != (object)owner)
                {
                    spriteTint = s.EffectiveTint();
                    return;
                }
                if (!tintRead)
                {
                    tint = owner.EffectiveTint();
                    tintRead = true;
                }
                s.EffectiveTintUnder(ref tint, out spriteTint);
            }
        }

        void WriteQuad(GraphicsQuad q, DisplaySprite s, SwfAffineMatrix m, ref Color spriteTint)
        {
            SwfQuadLayout.WriteUvs(uvs, uvCursor, q.textureRect.x, q.textureRect.y, q.textureRect.width,
                                   q.textureRect.height);
            uvCursor += 4;
            if (useTint)
                SwfQuadLayout.WriteColours(colours, colourCursor, ref spriteTint, ref q.tint);
            else
                WriteWhiteColours();
            colourCursor += 4;
            SwfQuadLayout.WriteCorners(vertices, vertexCursor, m, q.rect.x, q.rect.y, q.width, q.height, currentDepth,
                                       q.mirrored);
            if (writeNormals || !useTint)
                WriteNormalsAndTurn(s);
            vertexCursor += 4;
        }

        // Normals and the turn without tints, which the movie behaviours do not ask for, are out of
        // line: inlined, their code would sit between the parts that every quad writes.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        void WriteWhiteColours()
        {
            Color white = new Color(1, 1, 1, 1);
            SwfQuadLayout.WriteColours(colours, colourCursor, ref white, ref white);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        void WriteNormalsAndTurn(DisplaySprite s)
        {
            if (writeNormals)
                for (int i = 0; i < 4; ++i)
                    normals[vertexCursor + i] = new Vector3(0, 0, 1);
            if (!useTint)
                SwfQuadLayout.Rotate(vertices, vertexCursor, s.rotation3D);
        }
    }
}
