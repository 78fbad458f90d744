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
            if (unchanged && rebuildOnlyWhenChanged)
            {
                TakeCountedSubMeshes();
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
            if (!c.visible)
                return;
            for (int i = 0; i < c.children.Count; ++i)
            {
                DisplayObject child = c.ChildAt(i);
                DisplaySprite sprite = child as DisplaySprite;
                if (sprite != null)
                    VisitSprite(sprite);
                else if (child is DisplayContainer)
                    VisitContainer((DisplayContainer)child);
            }
        }

        // A hidden sprite keeps its stamp too, so that hiding it counts as a change.
        void VisitSprite(DisplaySprite s)
        {
            if (!s.visible)
            {
                Stamp(ref s.batchStamp);
                return;
            }
            EmitQuads(s.drawList, s);
            VisitContainer(s);
            currentDepth = (float)((double)currentDepth + extraDepth);
        }

        void EmitQuads(DisplayGraphics g, DisplaySprite s)
        {
            Stamp(ref g.batchStamp);
            if (!s.visible)
                return;
            int[] indices = null;
            int shaderOverride = s.EffectiveShaderOverride();
            List<GraphicsQuad> quads = g.quads;
            for (int k = 0; k < quads.Count; ++k)
            {
                GraphicsQuad q = quads[k];
                if (q.material == null)
                    continue;
                Material material = SwfQuadLayout.WithOverride(q.material, shaderOverride);
                if (pass == SwfQuadLayout.CountPass)
                {
                    CountQuad(material, quadDepth);
                    continue;
                }
                if (material != currentMaterial)
                {
                    subMeshIndex += 1;
                    currentMaterial = material;
                    indexCursor = 0;
                    indices = indexLists[subMeshIndex];
                }
                WriteQuad(q, s);
                if (indices == null)
                    indices = indexLists[subMeshIndex];
                SwfQuadLayout.WriteIndices(indices, indexCursor, quadIndex);
                indexCursor += 6;
                quadIndex += 1;
                currentDepth = (float)((double)currentDepth + quadDepth);
            }
        }

        void WriteQuad(GraphicsQuad q, DisplaySprite s)
        {
            SwfAffineMatrix m = s.WorldMatrixRef();
            Rect t = q.textureRect;
            SwfQuadLayout.WriteUvs(uvs, uvCursor, t.x, t.y, t.width, t.height);
            uvCursor += 4;
            Color c = useTint ? s.EffectiveTint() * q.tint : new Color(1, 1, 1, 1);
            for (int i = 0; i < 4; ++i)
                colours[colourCursor + i] = c;
            colourCursor += 4;
            SwfQuadLayout.WriteCorners(vertices, vertexCursor, m, q.rect.x, q.rect.y, q.width, q.height, currentDepth, q.mirrored);
            if (writeNormals)
                for (int i = 0; i < 4; ++i)
                    normals[vertexCursor + i] = new Vector3(0, 0, 1);
            if (!useTint)
                SwfQuadLayout.Rotate(vertices, vertexCursor, s.rotation3D);
            vertexCursor += 4;
        }
    }
}
