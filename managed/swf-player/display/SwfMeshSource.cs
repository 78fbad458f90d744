using System.Collections.Generic;
using OrvexEngine;
using tessmar.swf;

namespace tessmar.display
{
    // Turns a display tree into one engine mesh with a sub-mesh per run of one material.
    public interface SwfMeshSource
    {
        // True when the mesh data was rebuilt.
        bool BuildFrom(DisplayContainer root);
        Mesh TakeMesh(Renderer renderer);
    }

    // What a batcher carries down the tree: the tints multiplied so far, the nearest
    // override shader and the clipping owner.
    public struct SwfGraphicsRenderState
    {
        public bool clipActive;
        public Color colour;
        public int shaderOverride;
        public DisplayObject clipOwner;
        public Rect stageClip;
        public bool stageClipCached;

        public static SwfGraphicsRenderState Initial()
        {
            SwfGraphicsRenderState state = new SwfGraphicsRenderState();
            state.colour = new Color(1, 1, 1, 1);
            return state;
        }
    }

    // The layout both batchers write: four vertices a quad, the texture's v flipped, the
    // triangles (0, 1, 3) and (3, 1, 2) numbered over the whole mesh.
    public static class SwfQuadLayout
    {
        public const int CountPass = 0;
        public const int FillPass = 1;

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public static void WriteUvs(Vector2[] uvs, int at, float u, float v, float uw, float vh)
        {
            float top = (float)(1.0 - v);
            float bottom = (float)(1.0 - v - vh);
            float right = (float)((double)u + uw);
            SetUv(ref uvs[at], right, top);
            SetUv(ref uvs[at + 1], right, bottom);
            SetUv(ref uvs[at + 2], u, bottom);
            SetUv(ref uvs[at + 3], u, top);
        }

        // Written field by field through one reference to the element, as the corners and colours
        // below: a vector constructor is a call into the engine's assembly, a value assigned whole
        // is copied through the stack, and every indexing is a bounds check of its own.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static void SetUv(ref Vector2 p, float x, float y)
        {
            p.x = x;
            p.y = y;
        }

        // The tint product in place, channel by channel (a white factor changes nothing, x · 1 = x
        // exactly, so no test is needed). Colours go by reference and field by field: passed by
        // value they are copied through the stack at every call.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public static void MultiplyInto(ref Color into, ref Color by)
        {
            into.r = by.r * into.r;
            into.g = by.g * into.g;
            into.b = by.b * into.b;
            into.a = by.a * into.a;
        }

        // The product p × q four times, as MultiplyInto gives it.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public static void WriteColours(Color[] colours, int at, ref Color p, ref Color q)
        {
            float r = p.r * q.r, g = p.g * q.g, b = p.b * q.b, a = p.a * q.a;
            SetColour(ref colours[at], r, g, b, a);
            SetColour(ref colours[at + 1], r, g, b, a);
            SetColour(ref colours[at + 2], r, g, b, a);
            SetColour(ref colours[at + 3], r, g, b, a);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static void SetColour(ref Color c, float r, float g, float b, float a)
        {
            c.r = r;
            c.g = g;
            c.b = b;
            c.a = a;
        }

        // Each corner as TransformPoint3 gives it, written in place. A mirrored quad runs its
        // columns the other way; the products the corners share are taken once (the same
        // double products and sums, so the same floats). Inlined: it runs once a quad.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public static void WriteCorners(Vector3[] vertices, int at, SwfAffineMatrix m, float x, float y, float w, float h,
                                        float z, bool mirrored)
        {
            float right = (float)((double)x + w);
            float bottom = (float)((double)y + h);
            float first = mirrored ? x : right;
            float second = mirrored ? right : x;
            double fa = (double)first * m.a, fb = (double)first * m.b;
            double sa = (double)second * m.a, sb = (double)second * m.b;
            double yc = (double)y * m.c, yd = (double)y * m.d;
            double bc = (double)bottom * m.c, bd = (double)bottom * m.d;
            double tx = m.tx, ty = m.ty;
            SetCorner(ref vertices[at], (float)(fa + yc + tx), (float)(fb + yd + ty), z);
            SetCorner(ref vertices[at + 1], (float)(fa + bc + tx), (float)(fb + bd + ty), z);
            SetCorner(ref vertices[at + 2], (float)(sa + bc + tx), (float)(sb + bd + ty), z);
            SetCorner(ref vertices[at + 3], (float)(sa + yc + tx), (float)(sb + yd + ty), z);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static void SetCorner(ref Vector3 p, float x, float y, float z)
        {
            p.x = x;
            p.y = y;
            p.z = z;
        }

        // The four vertices just written turned by the object's 3D angles about the mesh origin.
        public static void Rotate(Vector3[] vertices, int at, Vector3 angles)
        {
            if (angles.x == 0 && angles.y == 0 && angles.z == 0)
                return;
            Quaternion q = Quaternion.FromEulerDegrees(angles.x, angles.y, angles.z);
            Matrix4x4 r = SwfRotationMatrix.FromQuaternion(q.x, q.y, q.z, q.w);
            for (int i = at; i < at + 4; ++i)
            {
                Vector3 p = vertices[i];
                vertices[i] = new Vector3((float)((double)r.m00 * p.x + (double)r.m01 * p.y + (double)r.m02 * p.z),
                                          (float)((double)r.m10 * p.x + (double)r.m11 * p.y + (double)r.m12 * p.z),
                                          (float)((double)r.m20 * p.x + (double)r.m21 * p.y + (double)r.m22 * p.z));
            }
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public static void WriteIndices(int[] indices, int at, int quadIndex)
        {
            int b = 4 * quadIndex;
            indices[at] = b;
            indices[at + 1] = b + 1;
            indices[at + 2] = b + 3;
            indices[at + 3] = b + 3;
            indices[at + 4] = b + 1;
            indices[at + 5] = b + 2;
        }

        // The mesh gets the arrays and one sub-mesh per index list. A cleared mesh (no vertices,
        // one empty sub-mesh) ends the same with its sub-mesh count set first, and the engine
        // then takes the bounds of the vertices once instead of again for the new sub-meshes.
        public static void Fill(Mesh mesh, Vector3[] vertices, Vector2[] uvs, Color[] colours,
                                System.Collections.Generic.List<int[]> indexLists, bool cleared = false)
        {
            if (cleared)
                mesh.subMeshCount = indexLists.Count;
            mesh.vertices = vertices;
            mesh.uv = uvs;
            mesh.colors = colours;
            if (!cleared)
                mesh.subMeshCount = indexLists.Count;
            SetTriangles(mesh, indexLists);
        }

        // Handed over for one engine call: a call per sub-mesh costs more than its indices.
        static int[][] handedLists = new int[0][];

        // Sub-mesh k's triangles = entry k of the lists, for every k in order. Copied and cleared
        // element by element: a movie's mesh has one or two sub-meshes, and the list's block copy
        // and the array clear are two runtime calls that cost more than that.
        static void SetTriangles(Mesh mesh, System.Collections.Generic.List<int[]> indexLists)
        {
            int count = indexLists.Count;
            if (handedLists.Length < count)
                handedLists = new int[count][];
            int[][] handed = handedLists;
            for (int k = 0; k < count; ++k)
                handed[k] = indexLists[k];
            mesh.SetTrianglesOfSubMeshes(handed, count);
            // The lists stay their batcher's alone.
            for (int k = 0; k < count; ++k)
                handed[k] = null;
        }

        // The array handed over last time is handed again while it holds the same materials.
        public static void GiveMaterials(Renderer renderer, System.Collections.Generic.List<Material> materials,
                                         ref Material[] given)
        {
            if (renderer == null)
                return;
            if (!SameMaterials(given, materials))
                given = materials.ToArray();
            renderer.sharedMaterials = given;
        }

        static bool SameMaterials(Material[] given, System.Collections.Generic.List<Material> materials)
        {
            if (given == null || given.Length != materials.Count)
                return false;
            for (int i = 0; i < given.Length; ++i)
                if ((object)given[i] != (object)materials[i])
                    return false;
            return true;
        }

        // Under an override a quad takes a material on the override shader and keeps it. The
        // stand-in is the cache's one per source material, so that quads of one material still
        // batch and a quad placed again does not make another.
        public static Material WithOverride(GraphicsQuad quad, Material material, int shaderOverride)
        {
            if (shaderOverride == 0 || material.shader == SwfMaterialCache.overrideShader)
                return material;
            material = SwfMaterialCache.Instance().OverrideMaterialFor(material);
            quad.material = material;
            return material;
        }
    }

    // What both batchers share: the arrays and lists they fill and the two passes over
    // the tree, counting (which sizes everything exactly) and filling.
    public abstract class SwfBatcherPasses
    {
        protected Material currentMaterial;
        public Mesh mesh;
        public Vector3[] vertices;
        public Vector2[] uvs;
        public Color[] colours;
        public List<Material> materials;
        public List<int[]> indexLists;
        protected Material[] givenMaterials;
        protected DisplayContainer root;
        protected int subMeshIndex;
        protected float currentDepth;
        protected int quadIndex;
        protected int pass;
        protected int vertexCount, uvCount, colourCount;
        protected int indexCount;
        protected int vertexCursor, uvCursor, colourCursor;
        protected int indexCursor;
        protected int[] currentIndices;
        int subMeshFirstQuad;
        // What the counting pass found, a material and an index count per closed sub-mesh: the
        // public lists take it (their index arrays reused, cleared) instead of new lists a pass.
        readonly List<Material> countedMaterials = new List<Material>();
        readonly List<int> countedIndexCounts = new List<int>();
        // The index arrays of the lists a skipped build emptied, for the next build to reuse.
        readonly List<int[]> spareIndexArrays = new List<int[]>();

        protected SwfBatcherPasses()
        {
            mesh = new Mesh();
            vertices = new Vector3[0];
            uvs = new Vector2[0];
            colours = new Color[0];
            materials = new List<Material>();
            indexLists = new List<int[]>();
            pass = SwfQuadLayout.CountPass;
        }

        // The meshes a batcher made are its own; the engine takes a script's mesh back only
        // when unused assets are unloaded, which the game does not do as it plays. The
        // batcher's owner lets them go when it drops the batcher (while the game plays, at
        // the end of the frame, as a destroyed component goes).
        public virtual void ReleaseMeshes()
        {
            ReleaseMesh(mesh);
        }

        public static void ReleaseMesh(Mesh made)
        {
            if (made == null)
                return;
            if (Application.isPlaying)
                Object.Destroy(made);
            else
                Object.DestroyImmediate(made);
        }

        protected void StartCounting(DisplayContainer tree)
        {
            root = tree;
            countedMaterials.Clear();
            countedIndexCounts.Clear();
            StartPass(SwfQuadLayout.CountPass);
            vertexCount = uvCount = colourCount = indexCount = 0;
            subMeshFirstQuad = 0;
        }

        // The counts as the counting pass leaves them: every array four elements a quad, the
        // open sub-mesh six indices for each of its quads.
        protected void FinishCounting()
        {
            vertexCount = uvCount = colourCount = 4 * quadIndex;
            indexCount = 6 * (quadIndex - subMeshFirstQuad);
        }

        // The last sub-mesh is closed also when it has no material, so an empty tree has one.
        // Arrays of the counted length are reused (the filling pass writes every element); true
        // when the vertices were replaced.
        protected bool StartFilling()
        {
            countedMaterials.Add(currentMaterial);
            countedIndexCounts.Add(indexCount);
            TakeCountedSubMeshes();
            mesh.Clear();
            bool replaced = vertices.Length != vertexCount;
            if (replaced)
                vertices = new Vector3[vertexCount];
            if (uvs.Length != uvCount)
                uvs = new Vector2[uvCount];
            if (colours.Length != colourCount)
                colours = new Color[colourCount];
            StartPass(SwfQuadLayout.FillPass);
            vertexCursor = uvCursor = colourCursor = indexCursor = 0;
            currentIndices = null;
            return replaced;
        }

        // The lists as a counting pass leaves them: the sub-meshes it closed. The filling pass
        // that follows writes every index, so reused arrays are not cleared.
        void TakeCountedSubMeshes()
        {
            // Added one by one: a movie has one or two, and the range copy goes through the
            // list's enumerable path, which costs more than that.
            materials.Clear();
            for (int k = 0; k < countedMaterials.Count; ++k)
                materials.Add(countedMaterials[k]);
            int count = countedIndexCounts.Count;
            if (indexLists.Count > count)
                indexLists.RemoveRange(count, indexLists.Count - count);
            for (int k = 0; k < count; ++k)
            {
                int length = countedIndexCounts[k];
                if (k == indexLists.Count)
                    indexLists.Add(SpareIndexArray(k, length));
                else if (indexLists[k].Length != length)
                    indexLists[k] = new int[length];
            }
        }

        // A skipped build leaves no sub-meshes: the lists are empty as new ones, their index
        // arrays kept aside for reuse.
        protected void EmptySubMeshes()
        {
            materials.Clear();
            if (indexLists.Count == 0)
                return;
            spareIndexArrays.Clear();
            spareIndexArrays.AddRange(indexLists);
            indexLists.Clear();
        }

        int[] SpareIndexArray(int k, int length)
        {
            if (k < spareIndexArrays.Count && spareIndexArrays[k].Length == length)
                return spareIndexArrays[k];
            return new int[length];
        }

        // The last two materials found neither null nor destroyed: quads mostly share a few, in
        // runs of one or two taking turns, so the engine is asked once a run. Nothing is
        // destroyed during a pass.
        Material liveMaterial, otherLiveMaterial;

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        protected bool Drawable(Material material)
        {
            if ((object)material == (object)liveMaterial && (object)material != null)
                return true;
            return DrawableAfterTheLast(material);
        }

        bool DrawableAfterTheLast(Material material)
        {
            if ((object)material == (object)otherLiveMaterial && (object)material != null)
            {
                otherLiveMaterial = liveMaterial;
                liveMaterial = material;
                return true;
            }
            if (material == null)
                return false;
            otherLiveMaterial = liveMaterial;
            liveMaterial = material;
            return true;
        }

        // The engine's inequality of a material and the current one, both alive (drawable in
        // this pass, or a stand-in the material cache has just checked): their instance IDs'.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static bool LiveMaterialsDiffer(Material a, Material current)
        {
            return (object)a != (object)current && ((object)current == null || a.GetInstanceID() != current.GetInstanceID());
        }

        void StartPass(int which)
        {
            liveMaterial = otherLiveMaterial = null;
            currentMaterial = null;
            subMeshIndex = -1;
            quadIndex = 0;
            currentDepth = 0;
            pass = which;
        }

        // A new material opens a sub-mesh; the one it ends gets its index array here. Only the
        // quads are counted: the sizes follow from them (FinishCounting), and the depth a
        // counting pass would reach is never read.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        protected void CountQuad(Material material)
        {
            if (LiveMaterialsDiffer(material, currentMaterial))
                OpenCountedSubMesh(material);
            quadIndex += 1;
        }

        void OpenCountedSubMesh(Material material)
        {
            subMeshIndex += 1;
            // A current material passed the drawable test in this pass, so it is alive.
            if ((object)currentMaterial != null)
            {
                countedMaterials.Add(currentMaterial);
                countedIndexCounts.Add(6 * (quadIndex - subMeshFirstQuad));
                subMeshFirstQuad = quadIndex;
            }
            currentMaterial = material;
        }

        // The filling pass meets the sub-meshes the counting pass closed, in the same order and
        // at the same quads, so the next one opens where the current index array is full.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        protected int[] IndicesForNextQuad()
        {
            int[] current = currentIndices;
            if ((object)current != null && indexCursor < current.Length)
                return current;
            return OpenFilledSubMesh();
        }

        int[] OpenFilledSubMesh()
        {
            subMeshIndex += 1;
            indexCursor = 0;
            if (subMeshIndex >= indexLists.Count)
                Debug.Break();
            currentMaterial = materials[subMeshIndex];
            currentIndices = indexLists[subMeshIndex];
            return currentIndices;
        }

        // Every sub-mesh's indices as a filling pass writes them: its quads follow the previous
        // sub-mesh's in drawing order, so only the index lists' lengths are needed.
        protected void WriteCountedIndices()
        {
            int quad = 0;
            for (int k = 0; k < indexLists.Count; ++k)
            {
                int[] indices = indexLists[k];
                for (int at = 0; at < indices.Length; at += 6)
                    SwfQuadLayout.WriteIndices(indices, at, quad++);
            }
        }

        // Six indices for the quad just written, numbered over the whole mesh.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        protected void WriteQuadIndices(int[] indices)
        {
            SwfQuadLayout.WriteIndices(indices, indexCursor, quadIndex);
            indexCursor += 6;
            quadIndex += 1;
        }
    }
}
