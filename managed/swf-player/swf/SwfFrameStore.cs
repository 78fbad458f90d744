using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // The frames of one movie read, kept as their placements' values and their action lists'
    // bytes until a frame's records are asked for. Three records a placement and several an
    // action, all kept, were most of a read's cost (a large movie has tens of thousands, and
    // every byte kept is memory the collector takes anew); the values take far less room:
    // each placement keeps only the values that differ from the one before it in its frame.
    // A frame's records are made once, as the reader made them.
    sealed class SwfFrameStore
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

        // Of each frame: where its placements start (index, value, name), their count, and
        // where its action list's bytes are (chunk, offset, length), the blocks open around it
        // and its count.
        const int FrameIndex = 0, FrameValue = 1, FrameName = 2, FramePlacements = 3;
        const int FrameChunk = 4, FrameOffset = 5, FrameLength = 6, FrameDepth = 7, FrameActions = 8;
        const int FrameFields = 9;
        readonly ChunkedList<int> frames = new ChunkedList<int>();

        // Action lists' bytes: a list in one chunk; the first chunk grows.
        const int ActionChunkLength = 1 << 16;
        const int FirstActionLength = 1 << 10;
        readonly List<byte[]> actionChunks = new List<byte[]>();
        int actionUsed;
        // Reads the lists again, made at the first.
        SwfBlockReader rereader;
        // Frames (number + 1) whose lists are found again by the hash of their bytes, in a
        // table of fixed size (a clash replaces).
        const int ListSlots = 256;
        readonly int[] listSlots = new int[ListSlots];

        readonly int version;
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

        internal SwfFrameStore(int version)
        {
            this.version = version;
            hasTrailing = version >= 4;
        }

        // A new frame of `placements` placements, added next; its number in the store.
        internal int StartFrame(int placements)
        {
            System.Array.Clear(last, 0, Fields);
            lastName = null;
            lastSecondName = null;
            int frame = frames.Count / FrameFields;
            frames.Add(count);
            frames.Add(values.Count);
            frames.Add(names.Count);
            frames.Add(placements);
            for (int i = FrameChunk; i < FrameFields; ++i)
                frames.Add(0);
            return frame;
        }

        int FrameField(int frame, int field) { return frames[frame * FrameFields + field]; }

        // The frame's action list of `actions` actions: the bytes the reader read since start.
        internal void AddActions(int frame, SwfBlockReader reader, long start, int actions)
        {
            int length = (int)(reader.Position - start);
            byte[] chunk = RoomFor(length);
            reader.CopyRead(start, chunk, actionUsed);
            int at = frame * FrameFields;
            frames[at + FrameChunk] = actionChunks.Count - 1;
            frames[at + FrameOffset] = actionUsed;
            frames[at + FrameLength] = length;
            frames[at + FrameDepth] = reader.Depth;
            frames[at + FrameActions] = actions;
            actionUsed += length;
        }

        // The list of `actions` actions in the length bytes from the reader's position (whose
        // hash is given), inside the reader's open blocks, when a frame kept the same: the
        // frame given then shares them. False otherwise, with nothing changed.
        internal bool FindActions(int frame, SwfBlockReader reader, int length, int hash, int actions)
        {
            int kept = listSlots[hash & (ListSlots - 1)] - 1;
            if (kept < 0)
                return false;
            int from = kept * FrameFields;
            if (frames[from + FrameLength] != length || frames[from + FrameActions] != actions
                || frames[from + FrameDepth] != reader.Depth
                || !reader.SameAhead(actionChunks[frames[from + FrameChunk]], frames[from + FrameOffset], length))
                return false;
            int at = frame * FrameFields;
            for (int i = FrameChunk; i < FrameFields; ++i)
                frames[at + i] = frames[from + i];
            return true;
        }

        // The frame's list, just added, is found again by its hash.
        internal void RememberActions(int frame, int hash)
        {
            listSlots[hash & (ListSlots - 1)] = frame + 1;
        }

        byte[] RoomFor(int length)
        {
            int last = actionChunks.Count - 1;
            if (last >= 0 && actionUsed + length <= actionChunks[last].Length)
                return actionChunks[last];
            if (last == 0 && actionUsed + length <= ActionChunkLength)
            {
                int size = actionChunks[0].Length;
                while (size < actionUsed + length)
                    size *= 2;
                byte[] longer = new byte[System.Math.Min(size, ActionChunkLength)];
                System.Buffer.BlockCopy(actionChunks[0], 0, longer, 0, actionUsed);
                actionChunks[0] = longer;
                return longer;
            }
            byte[] fresh = new byte[System.Math.Max(last < 0 ? FirstActionLength : ActionChunkLength, length)];
            actionChunks.Add(fresh);
            actionUsed = 0;
            return fresh;
        }

        // The frame's actions, read again from their bytes: as the reader read them, with
        // nothing logged (only lists read with nothing logged are kept as bytes).
        internal List<SwfFrameAction> MakeActions(int frame)
        {
            int at = frame * FrameFields;
            if (rereader == null)
                rereader = new SwfBlockReader(version);
            rereader.Reread(actionChunks[frames[at + FrameChunk]], frames[at + FrameOffset], frames[at + FrameLength],
                            frames[at + FrameDepth]);
            bool logged = false;
            return SwfMovieReader.ReadActions(rereader, frames[at + FrameActions], ref logged);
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
        internal void CharacterIds(int frame, List<int> ids)
        {
            int length = FrameField(frame, FramePlacements);
            int v = FrameField(frame, FrameValue);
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
        internal List<SwfPlacement> MakePlacements(int frame)
        {
            int length = FrameField(frame, FramePlacements);
            int first = FrameField(frame, FrameIndex);
            List<SwfPlacement> made = new List<SwfPlacement>(length);
            int[] fields = new int[Fields];
            string name = null;
            string secondName = null;
            int v = FrameField(frame, FrameValue);
            int n = FrameField(frame, FrameName);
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
                    texts.TryGetValue(first + p, out text);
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
