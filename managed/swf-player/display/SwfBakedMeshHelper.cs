using System.Collections;
using System.Collections.Generic;
using OrvexEngine;

namespace tessmar.display
{
    public class BakedFrame
    {
        public Vector3[] positions;
        public Vector2[] texCoords;
    }

    public class BakedAnimation
    {
        public string name;
        public int[] frameIndexes;
        public int index;
    }

    // Records frames of a clip as vertex snapshots of one mesh, and plays them back by
    // swapping the vertices. One material and one triangle list serve every frame.
    public class SwfBakedMeshHelper
    {
        public static int Stopped;
        public static int Playing;

        static SwfBakedMeshHelper()
        {
            Stopped = 0;
            Playing = 1;
        }

        public Mesh mesh = new Mesh();
        public int[] triangles;
        public List<BakedFrame> frames = new List<BakedFrame>();
        public List<BakedAnimation> animations = new List<BakedAnimation>();
        public Hashtable animationIndexByName = new Hashtable();
        public Material material;
        public BakedAnimation currentAnimation;
        public int maxVertexCount;
        public bool loop = true;
        public int playState = Playing;
        public int position;

        // Frame numbers are 1-based; a last frame before the first or past the end means the end.
        public int Bake(string name, DisplayContainer root, tessmar.swf.SwfTimelineClip clip, int firstFrame, int lastFrame)
        {
            if (animationIndexByName.ContainsKey(name))
                return -1;
            int total = clip.totalFrames;
            if (firstFrame > total)
                firstFrame = total - 1;
            if (lastFrame < firstFrame || lastFrame > total)
                lastFrame = total;
            int k = AddAnimation(name);
            int[] indexes = new int[lastFrame - firstFrame + 1];
            for (int n = firstFrame; n <= lastFrame; ++n)
            {
                clip.GotoFrameNumber(n);
                indexes[n - firstFrame] = RecordFrame(root);
            }
            animations[k].frameIndexes = indexes;
            return k;
        }

        public int RecordFrame(DisplayContainer root)
        {
            // A batcher of its own rebuilds whatever the tree's change stamps say.
            SwfMeshBatcherAlt b = new SwfMeshBatcherAlt();
            b.rebuildOnlyWhenChanged = false;
            b.BuildFrom(root);
            // Only its arrays are kept: its mesh, never filled nor shown, would stay behind.
            b.ReleaseMeshes();
            BakedFrame f = new BakedFrame();
            if (b.indexLists.Count == 0)
            {
                f.positions = new Vector3[0];
                f.texCoords = new Vector2[0];
                frames.Add(f);
                return frames.Count - 1;
            }
            material = b.materials[b.materials.Count - 1];
            f.positions = b.vertices;
            f.texCoords = b.uvs;
            frames.Add(f);
            if (f.positions.Length > maxVertexCount)
            {
                maxVertexCount = f.positions.Length;
                triangles = b.indexLists[0];
            }
            return frames.Count - 1;
        }

        public int AddAnimation(string name)
        {
            BakedAnimation a = new BakedAnimation();
            a.name = name;
            a.index = animations.Count;
            animations.Add(a);
            animationIndexByName[name] = a.index;
            return a.index;
        }

        // An index outside the animations, or an animation without frames, plays nothing.
        public int Play(int index)
        {
            if (index < 0 || index >= animations.Count || animations[index].frameIndexes == null
                || animations[index].frameIndexes.Length == 0)
                return -1;
            playState = Playing;
            currentAnimation = animations[index];
            position = 0;
            ShowFrame(currentAnimation.frameIndexes[0]);
            return index;
        }

        public int Play(string name)
        {
            if (name == null || !animationIndexByName.ContainsKey(name))
                return -1;
            return Play((int)animationIndexByName[name]);
        }

        public void ShowFrame(int frameIndex)
        {
            BakedFrame f = frames[frameIndex];
            Vector3[] v = mesh.vertices;
            Vector2[] u = mesh.uv;
            for (int j = 0; j < v.Length; ++j)
            {
                bool recorded = j < f.positions.Length;
                v[j] = recorded ? f.positions[j] : Vector3.zero;
                u[j] = recorded && j < f.texCoords.Length ? f.texCoords[j] : Vector2.zero;
            }
            mesh.vertices = v;
            mesh.uv = u;
        }

        public Mesh BuildMesh()
        {
            foreach (BakedFrame f in frames)
            {
                if (f.positions.Length < maxVertexCount)
                {
                    Vector3[] positions = new Vector3[maxVertexCount];
                    System.Array.Copy(f.positions, positions, f.positions.Length);
                    f.positions = positions;
                }
                if (f.texCoords.Length < maxVertexCount)
                {
                    Vector2[] texCoords = new Vector2[maxVertexCount];
                    System.Array.Copy(f.texCoords, texCoords, f.texCoords.Length);
                    f.texCoords = texCoords;
                }
            }
            // The mesh replaced is no longer animated; nothing else would destroy it.
            SwfBatcherPasses.ReleaseMesh(mesh);
            mesh = new Mesh();
            if (frames.Count > 0)
            {
                mesh.vertices = frames[0].positions;
                mesh.uv = frames[0].texCoords;
            }
            if (triangles != null)
                mesh.triangles = triangles;
            return mesh;
        }

        public void Advance()
        {
            if (currentAnimation == null || playState != Playing)
                return;
            int count = currentAnimation.frameIndexes.Length;
            if (position >= count)
            {
                if (loop)
                {
                    position = 0;
                }
                else
                {
                    playState = Stopped;
                    position = count - 1;
                }
            }
            ShowFrame(currentAnimation.frameIndexes[position]);
            position += 1;
        }
    }
}
