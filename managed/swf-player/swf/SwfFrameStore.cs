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
        // A placement's values as the reader lays them out in `current`: the placement's
        // leading run from Lead (the kind, character and depth, two block headers, the matrix's
        // six entries, the transform's offsets, alpha and visible word; from version 7 a flags
        // word before them), and its trailing run from Trail (four integers, the colour block's
        // header, the colour's three values). The floats are their bits; the headers and the
        // flags word are not kept.
        internal const int Lead = 1;
        internal const int Kind = Lead;
        internal const int Character = Lead + 1;
        internal const int Depth = Lead + 2;
        internal const int Matrix = Lead + 7;
        internal const int Transform = Matrix + 6;
        internal const int Trail = Transform + 4;
        internal const int Colour = Trail + 6;
        internal const int Layout = Colour + 3;
        // The values kept, in mask bit order: kind to depth, matrix to transform, the trailing
        // integers, the colour.
        const int Fields = 3 + 10 + 4 + 3;
        // Bits of a placement's mask past the values': its two names differ from the last.
        const int NameBit = 1 << Fields;
        const int SecondNameBit = 1 << (Fields + 1);

        // Of each frame: where its placements start (index, value, name), their count, and
        // where its action list's bytes are (chunk, offset, length), the blocks open around it
        // and its count. A frame is known by where its fields start.
        const int FrameIndex = 0, FrameValue = 1, FrameName = 2, FramePlacements = 3;
        const int FrameChunk = 4, FrameOffset = 5, FrameLength = 6, FrameDepth = 7, FrameActions = 8;
        const int FrameFields = 9;
        readonly IntChunks frames = new IntChunks();

        // Action lists' bytes: a list in one chunk; the first chunk grows.
        const int ActionChunkLength = 1 << 16;
        const int FirstActionLength = 1 << 10;
        readonly List<byte[]> actionChunks = new List<byte[]>();
        int actionUsed;
        // Reads the lists again, made at the first.
        SwfBlockReader rereader;
        // Frames (+ 1) whose lists are found again by the hash of their bytes, in a table of
        // fixed size (a clash replaces).
        const int ListSlots = 256;
        readonly int[] listSlots = new int[ListSlots];

        readonly int version;
        // Placements of a version below 4 have no trailing integers or colour.
        readonly bool hasTrailing;
        // Each placement: a mask of the values (and names) that differ from the placement
        // before it in the frame (from zero and null for the first), then those values.
        readonly IntChunks values = new IntChunks();
        readonly ChunkedList<string> names = new ChunkedList<string>();
        // By placement index; text placements are few.
        Dictionary<int, SwfTextProperties> texts;
        int count;

        // The placement being read, then the last one added (in the same layout).
        internal readonly int[] current = new int[Layout];
        readonly int[] last = new int[Layout];
        string lastName;
        string lastSecondName;

        internal SwfFrameStore(int version)
        {
            this.version = version;
            hasTrailing = version >= 4;
        }

        // A new frame of `placements` placements, added next.
        internal int StartFrame(int placements)
        {
            System.Array.Clear(last, 0, Layout);
            lastName = null;
            lastSecondName = null;
            int at;
            int[] chunk = frames.Room(FrameFields, out at);
            chunk[at + FrameIndex] = count;
            chunk[at + FrameValue] = values.Count;
            chunk[at + FrameName] = names.Count;
            chunk[at + FramePlacements] = placements;
            int frame = frames.Count;
            frames.Used(FrameFields);
            return frame;
        }

        // The frame's action list of `actions` actions: the bytes the reader read since start.
        internal void AddActions(int frame, SwfBlockReader reader, long start, int actions)
        {
            int length = (int)(reader.Position - start);
            byte[] chunk = RoomFor(length);
            reader.CopyRead(start, chunk, actionUsed);
            frames[frame + FrameChunk] = actionChunks.Count - 1;
            frames[frame + FrameOffset] = actionUsed;
            frames[frame + FrameLength] = length;
            frames[frame + FrameDepth] = reader.Depth;
            frames[frame + FrameActions] = actions;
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
            if (frames[kept + FrameLength] != length || frames[kept + FrameActions] != actions
                || frames[kept + FrameDepth] != reader.Depth
                || !reader.SameAhead(actionChunks[frames[kept + FrameChunk]], frames[kept + FrameOffset], length))
                return false;
            for (int i = FrameChunk; i < FrameFields; ++i)
                frames[frame + i] = frames[kept + i];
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
            if (rereader == null)
                rereader = new SwfBlockReader(version);
            rereader.Reread(actionChunks[frames[frame + FrameChunk]], frames[frame + FrameOffset],
                            frames[frame + FrameLength], frames[frame + FrameDepth]);
            bool logged = false;
            return SwfMovieReader.ReadActions(rereader, frames[frame + FrameActions], ref logged);
        }

        // The placement in current, with its names and text properties (or null).
        internal void Add(string name, string secondName, SwfTextProperties text)
        {
            int at;
            int[] v = values.Room(Fields + 1, out at);
            int end = at + 1;
            int[] c = current;
            int[] l = last;
            // The values that differ, in mask bit order (written out: this runs for every placement
            // of a movie), then those values.
            int mask = 0;
            if (c[Kind] != l[Kind]) mask |= 1 << 0;
            if (c[Character] != l[Character]) mask |= 1 << 1;
            if (c[Depth] != l[Depth]) mask |= 1 << 2;
            if (c[Matrix] != l[Matrix]) mask |= 1 << 3;
            if (c[Matrix + 1] != l[Matrix + 1]) mask |= 1 << 4;
            if (c[Matrix + 2] != l[Matrix + 2]) mask |= 1 << 5;
            if (c[Matrix + 3] != l[Matrix + 3]) mask |= 1 << 6;
            if (c[Matrix + 4] != l[Matrix + 4]) mask |= 1 << 7;
            if (c[Matrix + 5] != l[Matrix + 5]) mask |= 1 << 8;
            if (c[Transform] != l[Transform]) mask |= 1 << 9;
            if (c[Transform + 1] != l[Transform + 1]) mask |= 1 << 10;
            if (c[Transform + 2] != l[Transform + 2]) mask |= 1 << 11;
            if (c[Transform + 3] != l[Transform + 3]) mask |= 1 << 12;
            if (c[Trail] != l[Trail]) mask |= 1 << 13;
            if (c[Trail + 1] != l[Trail + 1]) mask |= 1 << 14;
            if (c[Trail + 2] != l[Trail + 2]) mask |= 1 << 15;
            if (c[Trail + 3] != l[Trail + 3]) mask |= 1 << 16;
            if (c[Colour] != l[Colour]) mask |= 1 << 17;
            if (c[Colour + 1] != l[Colour + 1]) mask |= 1 << 18;
            if (c[Colour + 2] != l[Colour + 2]) mask |= 1 << 19;
            for (int bits = mask; bits != 0; bits &= bits - 1)
            {
                int i = FieldAt[LowestBit(bits)];
                v[end++] = l[i] = c[i];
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
            v[at] = mask;
            values.Used(end - at);
            if (text != null)
            {
                if (texts == null)
                    texts = new Dictionary<int, SwfTextProperties>();
                texts[count] = text;
            }
            ++count;
        }

        // The layout index of each mask bit's value.
        static readonly int[] FieldAt = {
            Kind, Character, Depth, Matrix, Matrix + 1, Matrix + 2, Matrix + 3, Matrix + 4, Matrix + 5,
            Transform, Transform + 1, Transform + 2, Transform + 3, Trail, Trail + 1, Trail + 2, Trail + 3,
            Colour, Colour + 1, Colour + 2,
        };

        // The lowest set bit's number, of bits that are not 0 (a de Bruijn multiply).
        static readonly int[] BitOfProduct = {
            0, 1, 28, 2, 29, 14, 24, 3, 30, 22, 20, 15, 25, 17, 4, 8,
            31, 27, 13, 23, 21, 19, 16, 7, 26, 12, 18, 6, 11, 5, 10, 9,
        };

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static int LowestBit(int bits)
        {
            return BitOfProduct[(int)(((uint)(bits & -bits) * 0x077CB531u) >> 27)];
        }

        // The characters of a frame's placements, in order, added to ids.
        internal void CharacterIds(int frame, List<int> ids)
        {
            int length = frames[frame + FramePlacements];
            int next = frames[frame + FrameValue];
            int character = 0;
            for (int p = 0; p < length; ++p)
            {
                int at;
                int[] v = values.At(ref next, Fields + 1, out at);
                int mask = v[at];
                int value = at + 1;
                // The character is the second value: after the kind when that is kept.
                if ((mask & 2) != 0)
                    character = v[value + (mask & 1)];
                next += 1 + BitCount(mask & ((1 << Fields) - 1));
                ids.Add(character);
            }
        }

        // The records of a frame's placements, in a list of their count's capacity.
        internal List<SwfPlacement> MakePlacements(int frame)
        {
            int length = frames[frame + FramePlacements];
            int first = frames[frame + FrameIndex];
            List<SwfPlacement> made = new List<SwfPlacement>(length);
            int[] fields = new int[Layout];
            string name = null;
            string secondName = null;
            int next = frames[frame + FrameValue];
            int n = frames[frame + FrameName];
            for (int p = 0; p < length; ++p)
            {
                int at;
                int[] v = values.At(ref next, Fields + 1, out at);
                int mask = v[at];
                int value = at + 1;
                for (int bits = mask & ((1 << Fields) - 1); bits != 0; bits &= bits - 1)
                    fields[FieldAt[LowestBit(bits)]] = v[value++];
                next += value - at;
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

        static int BitCount(int bits)
        {
            int count = 0;
            for (; bits != 0; bits &= bits - 1)
                ++count;
            return count;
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
                p.reservedA = v[Trail];
                p.reservedB = v[Trail + 1];
                p.reservedC = v[Trail + 2];
                p.shaderMode = v[Trail + 3];
                p.colour = SwfMovieReader.ColourOfBits(v[Colour], v[Colour + 1], v[Colour + 2]);
            }
            return p;
        }

        static float F(int bits) { return SwfBlockReader.FloatOfBits(bits); }

        // Integers in chunks: a full chunk is one large array, which the collector does not
        // move, and growing copies only the first chunk, while it is short of a full one. A
        // record written through Room lies in one chunk: it starts at the next chunk when the
        // chunk it would start in has less room than the record may take.
        sealed class IntChunks
        {
            const int ChunkShift = 14;
            const int ChunkLength = 1 << ChunkShift;
            const int ChunkMask = ChunkLength - 1;
            const int FirstLength = 64;

            readonly List<int[]> chunks = new List<int[]>();
            int count;

            internal int Count { get { return count; } }

            // Where a record of at most `longest` integers starting at index next lies.
            static int Start(int next, int longest)
            {
                return (next & ChunkMask) + longest > ChunkLength ? (next | ChunkMask) + 1 : next;
            }

            // The chunk and index there of the next record, of at most `longest` integers; Used
            // then says how many it took.
            internal int[] Room(int longest, out int at)
            {
                count = Start(count, longest);
                int chunk = count >> ChunkShift;
                at = count & ChunkMask;
                if (chunk == chunks.Count)
                    chunks.Add(new int[chunk == 0 ? FirstLength : ChunkLength]);
                int[] tail = chunks[chunk];
                if (at + longest > tail.Length)
                {
                    int length = tail.Length;
                    while (length < at + longest)
                        length *= 2;
                    int[] longer = new int[System.Math.Min(length, ChunkLength)];
                    System.Array.Copy(tail, longer, at);
                    chunks[chunk] = tail = longer;
                }
                return tail;
            }

            internal void Used(int taken) { count += taken; }

            // The chunk and index there of a record written through Room at index next, which
            // moves to where the record starts.
            internal int[] At(ref int next, int longest, out int at)
            {
                next = Start(next, longest);
                at = next & ChunkMask;
                return chunks[next >> ChunkShift];
            }

            internal int this[int index]
            {
                get { return chunks[index >> ChunkShift][index & ChunkMask]; }
                set { chunks[index >> ChunkShift][index & ChunkMask] = value; }
            }
        }

        // A list in chunks, as IntChunks, of single items.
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
            }
        }
    }
}
