using System.Collections.Generic;
using OrvexEngine;
using tessmar.swf;

namespace tessmar.display
{
    // A display tree as one mesh. One walk of the tree counts the quads and sub-meshes and
    // writes the quads into working arrays; the mesh's arrays, sized exactly by the count, then
    // take them, and each sub-mesh's indices follow from where its quads start. Tint, override
    // shader and clipping travel down the tree in a state copy.
    public class SwfMeshBatcher : SwfBatcherPasses, SwfMeshSource
    {
        public List<Mesh> meshPool;
        // Whether the root is a stage that masks, read once a build: nothing sets it during one.
        bool stageMasks;
        // The working arrays the walk writes, kept and grown from build to build; the public
        // arrays are only ever written whole, as a filling pass writes them.
        Vector3[] writtenVertices = new Vector3[0];
        Vector2[] writtenUvs = new Vector2[0];
        Color[] writtenColours = new Color[0];
        public float quadDepthStep;
        public float extraDepthStep;

        public static int CountPass = SwfQuadLayout.CountPass;
        public static int FillPass = SwfQuadLayout.FillPass;

        public SwfMeshBatcher()
        {
            meshPool = new List<Mesh>();
            quadDepthStep = 0.1f;
            extraDepthStep = 0.0f;
        }

        // Nothing the counting does (stand-in materials and their mask parameters) changes what
        // a quad's writing reads, so both are done in the same walk, quad after quad.
        public virtual bool BuildFrom(DisplayContainer tree)
        {
            StartCounting(tree);
            stageMasks = StageMasks();
            vertexCursor = uvCursor = colourCursor = 0;
            VisitContainer(tree, SwfGraphicsRenderState.Initial());
            FinishCounting();
            StartFilling();
            System.Array.Copy(writtenVertices, vertices, vertexCount);
            System.Array.Copy(writtenUvs, uvs, uvCount);
            System.Array.Copy(writtenColours, colours, colourCount);
            WriteCountedIndices();
            SwfQuadLayout.Fill(mesh, vertices, uvs, colours, indexLists, true);
            return true;
        }

        public virtual Mesh TakeMesh(Renderer renderer)
        {
            SwfQuadLayout.GiveMaterials(renderer, materials, ref givenMaterials);
            SwfQuadLayout.Fill(mesh, vertices, uvs, colours, indexLists);
            return mesh;
        }

        // Parent's quads first, then the children's subtrees in list order.
        void VisitContainer(DisplayContainer c, SwfGraphicsRenderState state)
        {
            if (!c.visible)
                return;
            if (c.shaderOverride != 0)
                state.shaderOverride = c.shaderOverride;
            Color own = c.tint;
            SwfQuadLayout.MultiplyInto(ref state.colour, ref own);
            if (c.clipEnabled)
            {
                state.clipActive = true;
                state.clipOwner = c;
                state.stageClipCached = false;
            }
            DisplaySprite sprite = c as DisplaySprite;
            if (sprite != null)
                EmitQuads(sprite.drawList, sprite, ref state);
            List<DisplayObject> children = c.children;
            int count = children.Count;
            for (int i = 0; i < count; ++i)
            {
                DisplayContainer child = children[i] as DisplayContainer;
                if (child != null)
                    VisitContainer(child, state);
            }
            if (sprite != null)
                currentDepth = (float)((double)currentDepth + extraDepthStep);
        }

        // Only clipping writes to the state (the owner's rectangle, cached at the sprite's first
        // quad), so only then do the quads get a copy of their own.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        void EmitQuads(DisplayGraphics g, DisplaySprite sprite, ref SwfGraphicsRenderState inherited)
        {
            if (!inherited.clipActive)
            {
                EmitQuadsWith(g, sprite, ref inherited);
                return;
            }
            SwfGraphicsRenderState own = inherited;
            EmitQuadsWith(g, sprite, ref own);
        }

        // Inlined with EmitQuads into VisitContainer: one call less a sprite and pass.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        void EmitQuadsWith(DisplayGraphics g, DisplaySprite sprite, ref SwfGraphicsRenderState state)
        {
            if (!sprite.visible || sprite.alpha <= 0)
                return;
            List<GraphicsQuad> quads = g.quads;
            if (quads.Count == 0)
                return;
            DisplaySprite mask = stageMasks ? MaskOf(sprite) : null;
            // Without an override or a mask every quad is drawn with its own material.
            bool ownMaterials = state.shaderOverride == 0 && (object)mask == null;
            WriteQuads(quads, sprite, mask, ownMaterials, ref state);
        }

        // Each drawable quad is counted with the material it is drawn with (making the override
        // and mask stand-ins and setting the mask's parameters), then written. The sprite's
        // matrix, 3D angles and clipping hold for all its quads: read once.
        void WriteQuads(List<GraphicsQuad> quads, DisplaySprite sprite, DisplaySprite mask, bool ownMaterials,
                        ref SwfGraphicsRenderState state)
        {
            SwfAffineMatrix m = sprite.WorldMatrixRef();
            bool rotated = sprite.rotation3D.x != 0 || sprite.rotation3D.y != 0 || sprite.rotation3D.z != 0;
            bool clipping = state.clipActive && root.clipEnabled;
            Color colour = state.colour;
            int count = quads.Count;
            for (int k = 0; k < count; ++k)
            {
                GraphicsQuad q = quads[k];
                Material material = q.material;
                if (!Drawable(material))
                    continue;
                if (!ownMaterials)
                    material = DrawnMaterial(q, material, sprite, mask, state.shaderOverride);
                CountQuad(material);
                if (vertexCursor + 4 > writtenVertices.Length)
                    GrowWrittenArrays();
                if (clipping)
                    WriteClippedQuad(q, sprite, m, ref colour, ref state);
                else
                    WriteQuad(q, m, ref colour, q.rect.x, q.rect.y, q.width, q.height, q.textureRect.x, q.textureRect.y,
                              q.textureRect.width, q.textureRect.height);
                if (rotated)
                    SwfQuadLayout.Rotate(writtenVertices, vertexCursor - 4, sprite.rotation3D);
                currentDepth = (float)((double)currentDepth + quadDepthStep);
            }
        }

        // Twice the room, keeping what was written.
        void GrowWrittenArrays()
        {
            int length = System.Math.Max(64, 2 * writtenVertices.Length);
            Vector3[] grownVertices = new Vector3[length];
            Vector2[] grownUvs = new Vector2[length];
            Color[] grownColours = new Color[length];
            System.Array.Copy(writtenVertices, grownVertices, vertexCursor);
            System.Array.Copy(writtenUvs, grownUvs, uvCursor);
            System.Array.Copy(writtenColours, grownColours, colourCursor);
            writtenVertices = grownVertices;
            writtenUvs = grownUvs;
            writtenColours = grownColours;
        }

        bool StageMasks()
        {
            DisplayStage stage = root as DisplayStage;
            return stage != null && stage.maskingEnabled;
        }

        // The sprite's mask, asked for only when the stage masks; the masking of a quad needs it.
        static DisplaySprite MaskOf(DisplaySprite sprite)
        {
            return sprite.EffectiveMaskObject() as DisplaySprite;
        }

        // The override and mask stand-ins come from the material cache and are stored in the quad.
        Material DrawnMaterial(GraphicsQuad q, Material material, DisplaySprite sprite, DisplaySprite mask,
                               int shaderOverride)
        {
            if (shaderOverride != 0)
            {
                material = SwfQuadLayout.WithOverride(q, SwfMaterialCache.MaskSourceOf(sprite, material), shaderOverride);
                q.material = material;
            }
            if ((object)mask == null)
                return material;
            Shader shader = material.shader;
            if (shader != SwfMaterialCache.auxiliaryShader && shader != SwfMaterialCache.colourShader)
            {
                Texture texture = material.mainTexture;
                GraphicsQuad first = FirstQuadIn(mask);
                if (first != null && texture != null && first.material != null)
                {
                    material = SwfMaterialCache.Instance().MaskMaterialFor(sprite, material, first.material.mainTexture);
                    q.material = material;
                    shader = material.shader;
                }
            }
            if (shader == SwfMaterialCache.auxiliaryShader)
                SetMaskParameters(mask, sprite, material);
            return material;
        }

        // The owner's stage rectangle is taken at the sprite's first written quad (the state is
        // the sprite's own copy); an empty one leaves the quad whole.
        void WriteClippedQuad(GraphicsQuad q, DisplaySprite sprite, SwfAffineMatrix m, ref Color colour,
                              ref SwfGraphicsRenderState state)
        {
            Rect rect = q.rect, textureRect = q.textureRect;
            float x = rect.x, y = rect.y, w = q.width, h = q.height;
            float u = textureRect.x, v = textureRect.y, uw = textureRect.width, vh = textureRect.height;
            if (!state.stageClipCached)
            {
                state.stageClip = state.clipOwner.StageClipRect();
                state.stageClipCached = true;
            }
            if (state.stageClip.width != 0 && state.stageClip.height != 0)
            {
                Rect r = q.ClipTo(sprite, state.stageClip);
                SwfQuadClipper k = new SwfQuadClipper(x, y, w, h, u, v, uw, vh);
                k.SetWidth(r.width);
                k.SetHeight(r.height);
                k.SetX(r.x);
                k.SetY(r.y);
                x = r.x;
                y = r.y;
                w = r.width;
                h = r.height;
                u = k.textureX;
                v = k.textureY;
                uw = k.textureWidth;
                vh = k.textureHeight;
            }
            WriteQuad(q, m, ref colour, x, y, w, h, u, v, uw, vh);
        }

        // Texture coordinates, colours and corners of one quad at the cursors. Inlined: passed
        // to a call, its eleven arguments go through the stack for every quad.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        void WriteQuad(GraphicsQuad q, SwfAffineMatrix m, ref Color colour, float x, float y, float w, float h,
                       float u, float v, float uw, float vh)
        {
            SwfQuadLayout.WriteUvs(writtenUvs, uvCursor, u, v, uw, vh);
            uvCursor += 4;
            SwfQuadLayout.WriteColours(writtenColours, colourCursor, ref colour, ref q.tint);
            colourCursor += 4;
            SwfQuadLayout.WriteCorners(writtenVertices, vertexCursor, m, x, y, w, h, currentDepth, q.mirrored);
            vertexCursor += 4;
        }

        public static GraphicsQuad FirstQuadIn(DisplayObject o)
        {
            DisplaySprite sprite = o as DisplaySprite;
            if (sprite != null && sprite.drawList.quads.Count > 0)
                return sprite.drawList.quads[0];
            DisplayContainer container = o as DisplayContainer;
            if (container == null)
                return null;
            foreach (DisplayObject child in container.children)
            {
                GraphicsQuad found = FirstQuadIn(child);
                if (found != null)
                    return found;
            }
            return null;
        }

        // Where the mask stands relative to the sprite, for the mask shader.
        static void SetMaskParameters(DisplayObject mask, DisplayObject sprite, Material material)
        {
            const double Pi = 3.141592653589793;
            SwfAffineMatrix wm = mask.GetWorldMatrix().Clone();
            SwfAffineMatrix ws = sprite.GetWorldMatrix().Clone();
            Vector2 pm = wm.TransformPoint(0, 0);
            Vector2 ps = ws.TransformPoint(0, 0);
            double sxm = wm.GetScaleX(), sym = wm.GetScaleY();
            double sxs = ws.GetScaleX(), sys = ws.GetScaleY();
            SwfAffineMatrix a = new SwfAffineMatrix((float)(sxm * (1 / sxs)), 0, 0, (float)(-sym * (1 / sys)), 0, 0);
            a.Rotate(((double)mask.rotation - sprite.rotation) * Pi / 180.0);
            material.SetVector(SwfMaterialCache.MaskMatrixProperty, new Vector4(a.a, a.b, a.c, a.d));
            SwfAffineMatrix b = new SwfAffineMatrix(1, 0, 0, 1, (float)((double)pm.x - ps.x), (float)((double)pm.y - ps.y));
            b.Rotate(-(double)mask.rotation * Pi / 180.0);
            Vector2 p = b.TransformPoint(0, 0);
            Texture t = material.mainTexture;
            if (t == null)
                return;
            material.SetFloat(SwfMaterialCache.MaskOffsetXProperty, (float)(-((double)p.x / t.width) * (1 / sxs)));
            material.SetFloat(SwfMaterialCache.MaskOffsetYProperty, (float)(((double)p.y / t.height) * (1 / sys)));
        }

        // The pool's meshes are this batcher's as much as its own mesh.
        public override void ReleaseMeshes()
        {
            base.ReleaseMeshes();
            foreach (Mesh part in meshPool)
                ReleaseMesh(part);
        }

        // Draws the built sub-meshes now with the current camera.
        public void DrawWithTransform(Matrix4x4 transform, Vector3 offset, Vector3 scale)
        {
            offset.z += 1;
            scale.z = scale.x;
            Matrix4x4 w = transform * Matrix4x4.TRS(offset, Quaternion.identity, scale);
            mesh.subMeshCount = indexLists.Count;
            for (int k = 0; k < indexLists.Count; ++k)
            {
                Material material = materials[k];
                if (material != null && material.SetPass(0))
                    Graphics.DrawMeshNow(mesh, w, k);
            }
        }

        // Queues the built sub-meshes for this frame, one pooled mesh each.
        public void DrawWithInverse(Matrix4x4 transform, Vector3 offset, Vector3 scale)
        {
            scale.z = scale.x * -10;
            Matrix4x4 w = transform * Matrix4x4.TRS(offset, Quaternion.identity, scale);
            while (meshPool.Count < indexLists.Count)
                meshPool.Add(new Mesh());
            mesh.subMeshCount = indexLists.Count;
            for (int k = 0; k < indexLists.Count; ++k)
            {
                Mesh part = meshPool[k];
                part.Clear();
                part.vertices = vertices;
                part.uv = uvs;
                part.colors = colours;
                part.triangles = indexLists[k];
                Graphics.DrawMesh(part, w, materials[k], 0, null, 0, null);
            }
        }
    }
}
