using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // The placements of one movie read, kept as their values until a frame's records are
    // asked for. Three records a placement, all kept, were most of a read's cost (a large
    // movie has tens of thousands, and the collector copied each record it made); values in
    // a few large arrays are not copied, and a frame's records are made once, as the reader
    // made them.
    sealed class SwfPlacementStore
    {
        // A placement's values, in this order: the placement's kind, character and depth, the
        // matrix's six entries, the transform's offsets, alpha and visible word, the four
        // trailing integers and the colour's three (the floats as their bits).
        internal const int Kind = 0;
        internal const int Character = 1;
        internal const int Depth = 2;
        internal const int Matrix = 3;
        internal const int Transform = 9;
        internal const int Trailing = 13;
        internal const int Colour = 17;
        internal const int Fields = 20;

        // Placements a chunk: a full chunk of values is one large array, which the collector
        // does not move.
        const int ChunkShift = 9;
        const int ChunkPlacements = 1 << ChunkShift;
        const int ChunkMask = ChunkPlacements - 1;
        // The first chunk grows from this size, so a small movie keeps small arrays.
        const int FirstPlacements = 16;

        // Placements of a version below 4 have no trailing integers or colour.
        readonly bool hasTrailing;
        readonly List<int[]> values = new List<int[]>();
        readonly List<string[]> names = new List<string[]>();
        // By placement index; text placements are few.
        Dictionary<int, SwfTextProperties> texts;
        int count;

        // Where the placement last reserved writes its values.
        internal int[] slot;
        internal int at;

        internal SwfPlacementStore(int version)
        {
            hasTrailing = version >= 4;
        }

        internal int Count { get { return count; } }

        // The next placement's index; its values go to slot from at.
        internal int Reserve()
        {
            int chunk = count >> ChunkShift;
            int within = count & ChunkMask;
            if (chunk == values.Count)
            {
                int size = chunk == 0 ? FirstPlacements : ChunkPlacements;
                values.Add(new int[size * Fields]);
                names.Add(new string[size * 2]);
            }
            else if (within * Fields == values[chunk].Length)
            {
                Grow(chunk);
            }
            slot = values[chunk];
            at = within * Fields;
            return count++;
        }

        // Only the first chunk is ever short of a full one.
        void Grow(int chunk)
        {
            int[] oldValues = values[chunk];
            string[] oldNames = names[chunk];
            int size = System.Math.Min(2 * (oldValues.Length / Fields), ChunkPlacements);
            int[] newValues = new int[size * Fields];
            string[] newNames = new string[size * 2];
            System.Array.Copy(oldValues, newValues, oldValues.Length);
            System.Array.Copy(oldNames, newNames, oldNames.Length);
            values[chunk] = newValues;
            names[chunk] = newNames;
        }

        internal void SetNames(int index, string name, string secondName)
        {
            string[] chunk = names[index >> ChunkShift];
            int within = (index & ChunkMask) * 2;
            chunk[within] = name;
            chunk[within + 1] = secondName;
        }

        internal void SetText(int index, SwfTextProperties text)
        {
            if (texts == null)
                texts = new Dictionary<int, SwfTextProperties>();
            texts[index] = text;
        }

        internal int CharacterId(int index)
        {
            return values[index >> ChunkShift][(index & ChunkMask) * Fields + Character];
        }

        // The records of placements first .. first + length - 1, in a list of that capacity.
        internal List<SwfPlacement> Make(int first, int length)
        {
            List<SwfPlacement> made = new List<SwfPlacement>(length);
            for (int i = first; i < first + length; ++i)
                made.Add(Make(i));
            return made;
        }

        SwfPlacement Make(int index)
        {
            int[] v = values[index >> ChunkShift];
            int o = (index & ChunkMask) * Fields;
            SwfPlacement p = new SwfPlacement();
            p.placementKind = v[o + Kind];
            p.characterId = v[o + Character];
            p.depth = v[o + Depth];
            int m = o + Matrix;
            SwfPlacementTransform t = new SwfPlacementTransform(new SwfAffineMatrix(
                F(v[m]), F(v[m + 1]), F(v[m + 2]), F(v[m + 3]), F(v[m + 4]), F(v[m + 5])));
            int f = o + Transform;
            t.offsetX = F(v[f]);
            t.offsetY = F(v[f + 1]);
            t.alpha = F(v[f + 2]);
            t.visible = v[f + 3] != 0;
            p.transform = t;
            string[] n = names[index >> ChunkShift];
            int within = (index & ChunkMask) * 2;
            p.name = n[within];
            p.secondName = n[within + 1];
            if (texts != null)
                texts.TryGetValue(index, out p.textProperties);
            if (hasTrailing)
            {
                int r = o + Trailing;
                p.reservedA = v[r];
                p.reservedB = v[r + 1];
                p.reservedC = v[r + 2];
                p.shaderMode = v[r + 3];
                p.colour = SwfMovieReader.ColourOfBits(v[o + Colour], v[o + Colour + 1], v[o + Colour + 2]);
            }
            return p;
        }

        static float F(int bits) { return SwfBlockReader.FloatOfBits(bits); }
    }
}
