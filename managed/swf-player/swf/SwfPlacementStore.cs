using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // The placements of one movie read, kept as their values until a frame's records are
    // asked for. Three records a placement, all kept, were most of a read's cost (a large
    // movie has tens of thousands, and every byte kept is memory the collector takes anew);
    // the values take far less room: each placement keeps only the values that differ from
    // the one before it in its frame, and a frame's records are made once, as the reader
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
        // Bits of a placement's mask past the values': its two names differ from the last.
        const int NameBit = 1 << Fields;
        const int SecondNameBit = 1 << (Fields + 1);

        // Placements of a version below 4 have no trailing integers or colour.
        readonly bool hasTrailing;
        // Each placement: a mask of the values (and names) that differ from the placement
        // before it in the frame (from zero and null for the first), then those values.
        readonly ChunkedList<int> values = new ChunkedList<int>();
        readonly ChunkedList<string> names = new ChunkedList<string>();
        // By placement index; text placements are few.
        Dictionary<int, SwfTextProperties> texts;
        int count;

        // The placement being read, then the last one added.
        internal readonly int[] current = new int[Fields];
        readonly int[] last = new int[Fields];
        string lastName;
        string lastSecondName;

        internal SwfPlacementStore(int version)
        {
            hasTrailing = version >= 4;
        }

        internal int Count { get { return count; } }

        // Where the next frame's placements start.
        internal Position Start()
        {
            System.Array.Clear(last, 0, Fields);
            lastName = null;
            lastSecondName = null;
            Position at;
            at.index = count;
            at.value = values.Count;
            at.name = names.Count;
            return at;
        }

        // The placement in current, with its names and text properties (or null).
        internal void Add(string name, string secondName, SwfTextProperties text)
        {
            int maskAt = values.Count;
            values.Add(0);
            int mask = 0;
            for (int i = 0; i < Fields; ++i)
            {
                int value = current[i];
                if (value == last[i])
                    continue;
                mask |= 1 << i;
                values.Add(value);
                last[i] = value;
            }
            if (!string.Equals(name, lastName))
            {
                mask |= NameBit;
                names.Add(name);
            }
            if (!string.Equals(secondName, lastSecondName))
            {
                mask |= SecondNameBit;
                names.Add(secondName);
            }
            lastName = name;
            lastSecondName = secondName;
            values[maskAt] = mask;
            if (text != null)
            {
                if (texts == null)
                    texts = new Dictionary<int, SwfTextProperties>();
                texts[count] = text;
            }
            ++count;
        }

        // The characters of a frame's placements, in order, added to ids.
        internal void CharacterIds(Position at, int length, List<int> ids)
        {
            int v = at.value;
            int character = 0;
            for (int p = 0; p < length; ++p)
            {
                int mask = values[v++];
                for (int i = 0; i < Fields; ++i)
                {
                    if ((mask & (1 << i)) == 0)
                        continue;
                    int value = values[v++];
                    if (i == Character)
                        character = value;
                }
                ids.Add(character);
            }
        }

        // The records of a frame's placements, in a list of their count's capacity.
        internal List<SwfPlacement> Make(Position at, int length)
        {
            List<SwfPlacement> made = new List<SwfPlacement>(length);
            int[] fields = new int[Fields];
            string name = null;
            string secondName = null;
            int v = at.value;
            int n = at.name;
            for (int p = 0; p < length; ++p)
            {
                int mask = values[v++];
                for (int i = 0; i < Fields; ++i)
                    if ((mask & (1 << i)) != 0)
                        fields[i] = values[v++];
                if ((mask & NameBit) != 0)
                    name = names[n++];
                if ((mask & SecondNameBit) != 0)
                    secondName = names[n++];
                SwfTextProperties text = null;
                if (texts != null)
                    texts.TryGetValue(at.index + p, out text);
                made.Add(Make(fields, name, secondName, text));
            }
            return made;
        }

        SwfPlacement Make(int[] v, string name, string secondName, SwfTextProperties text)
        {
            SwfPlacement p = new SwfPlacement();
            p.placementKind = v[Kind];
            p.characterId = v[Character];
            p.depth = v[Depth];
            SwfPlacementTransform t = new SwfPlacementTransform(new SwfAffineMatrix(
                F(v[Matrix]), F(v[Matrix + 1]), F(v[Matrix + 2]), F(v[Matrix + 3]), F(v[Matrix + 4]), F(v[Matrix + 5])));
            t.offsetX = F(v[Transform]);
            t.offsetY = F(v[Transform + 1]);
            t.alpha = F(v[Transform + 2]);
            t.visible = v[Transform + 3] != 0;
            p.transform = t;
            p.name = name;
            p.secondName = secondName;
            p.textProperties = text;
            if (hasTrailing)
            {
                p.reservedA = v[Trailing];
                p.reservedB = v[Trailing + 1];
                p.reservedC = v[Trailing + 2];
                p.shaderMode = v[Trailing + 3];
                p.colour = SwfMovieReader.ColourOfBits(v[Colour], v[Colour + 1], v[Colour + 2]);
            }
            return p;
        }

        static float F(int bits) { return SwfBlockReader.FloatOfBits(bits); }

        // Where a frame's placements start: the first's index, value and name.
        internal struct Position
        {
            internal int index;
            internal int value;
            internal int name;
        }

        // A list in chunks: a full chunk is one large array, which the collector does not
        // move, and growing copies only the first chunk, while it is short of a full one.
        sealed class ChunkedList<T>
        {
            const int ChunkShift = 14;
            const int ChunkLength = 1 << ChunkShift;
            const int ChunkMask = ChunkLength - 1;
            const int FirstLength = 64;

            readonly List<T[]> chunks = new List<T[]>();
            T[] tail;
            int tailUsed;
            int count;

            internal int Count { get { return count; } }

            internal void Add(T item)
            {
                if (tail == null || tailUsed == tail.Length)
                    Extend();
                tail[tailUsed++] = item;
                ++count;
            }

            void Extend()
            {
                if (tail != null && tail.Length < ChunkLength)
                {
                    T[] longer = new T[System.Math.Min(2 * tail.Length, ChunkLength)];
                    System.Array.Copy(tail, longer, tailUsed);
                    tail = longer;
                    chunks[chunks.Count - 1] = longer;
                    return;
                }
                tail = new T[chunks.Count == 0 ? FirstLength : ChunkLength];
                tailUsed = 0;
                chunks.Add(tail);
            }

            internal T this[int index]
            {
                get { return chunks[index >> ChunkShift][index & ChunkMask]; }
                set { chunks[index >> ChunkShift][index & ChunkMask] = value; }
            }
        }
    }
}
