using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace tessmar.swf
{
    // Raised for bytes that are no prepared movie: a length, count or string that does
    // not fit the data, nesting too deep, or a version the reader does not know.
    public class SwfFormatError : Exception
    {
        public SwfFormatError(string message) : base(message) {}
    }

    public class SwfFormatVersionError : SwfFormatError
    {
        public SwfFormatVersionError(int version)
            : base("Movie format version " + version + " is newer than the newest readable version " + SwfBlockReader.NewestVersion + ".") {}
    }

    // A tag and length block: the payload starts right after the 8 header bytes.
    public struct SwfBlock
    {
        public int tag;
        public int length;
        public long start;

        public long End { get { return start + length; } }
    }

    [StructLayout(LayoutKind.Explicit)]
    struct SwfFloatBits
    {
        [FieldOffset(0)] public int bits;
        [FieldOffset(0)] public float value;
    }

    // Reads little-endian values through nested blocks. Every block, count and string
    // is checked against what is left of its enclosing block and of the data before
    // anything is read or allocated; what does not fit raises a format error.
    public class SwfBlockReader
    {
        public const int NewestVersion = 7;
        public const int MaxStringLength = 65535;
        const int MaxDepth = 64;

        // The bytes are read straight from the stream's buffer (or a copy of what is left of
        // the stream): a stream call per value cost several times the decoding.
        byte[] data;
        long origin;
        long position;
        readonly long dataEnd;
        readonly long[] openEnds = new long[MaxDepth + 1];
        int depth;
        readonly StringBuilder text = new StringBuilder();
        // Short plain-ASCII strings (names, keys) repeat all through a movie: each is made
        // once and found again by its bytes, in a table of fixed size (a clash replaces).
        const int SharedMaxLength = 64;
        const int SharedSlots = 1024;
        readonly string[] shared = new string[SharedSlots];
        readonly char[] asciiBuffer = new char[SharedMaxLength];

        public int version;

        public SwfBlockReader(BinaryReader reader)
        {
            Stream stream = reader.BaseStream;
            dataEnd = stream.Length;
            position = stream.Position;
            MemoryStream memory = stream as MemoryStream;
            ArraySegment<byte> segment;
            if (memory != null && memory.TryGetBuffer(out segment))
            {
                data = segment.Array;
                origin = segment.Offset;
            }
            else
            {
                data = reader.ReadBytes((int)Math.Min(int.MaxValue, dataEnd - position));
                origin = -position;
                dataEnd = position + data.Length;
            }
            openEnds[0] = dataEnd;
        }

        // A reader for bytes copied out of a movie as it was read, to read them again (Reread).
        internal SwfBlockReader(int version)
        {
            data = new byte[0];
            this.version = version;
        }

        // Over length bytes of bytes from start, inside openBlocks open blocks that end with
        // them: a part of a movie that was read inside as many blocks reads the same again.
        internal void Reread(byte[] bytes, int start, int length, int openBlocks)
        {
            data = bytes;
            origin = 0;
            position = start;
            depth = openBlocks;
            for (int i = 0; i <= openBlocks; ++i)
                openEnds[i] = start + length;
        }

        public long Position { get { return position; } }

        internal int Depth { get { return depth; } }

        // The bytes read since from, into to at index at.
        internal void CopyRead(long from, byte[] to, int at)
        {
            Buffer.BlockCopy(data, (int)(origin + from), to, at, (int)(position - from));
        }

        // The bytes that `count` blocks from the position take, when each header and block is
        // inside the innermost open block (and another may open); -1 otherwise, with nothing
        // read. Nothing inside the blocks is looked at.
        internal int BlocksLength(int count)
        {
            if (depth >= MaxDepth)
                return -1;
            long limit = openEnds[depth];
            long at = position;
            for (int i = 0; i < count; ++i)
            {
                if (at + 8 > limit)
                    return -1;
                int length = Int32At(data, (int)(origin + at + 4));
                if (length < 0 || at + 8 + length > limit)
                    return -1;
                at += 8 + length;
            }
            return at - position > int.MaxValue ? -1 : (int)(at - position);
        }

        // A hash of the length bytes from the position, which the caller has checked: of the
        // length and of a few words spread over them (what picks a slot need not see every
        // byte; a match is checked in full).
        internal int HashAhead(int length)
        {
            int start = (int)(origin + position);
            byte[] d = data;
            uint hash = (2166136261 ^ (uint)length) * 16777619;
            int words = length / 4;
            int step = words / 8 + 1;
            for (int i = 0; i < words; i += step)
            {
                hash = (hash ^ (uint)Int32At(d, start + 4 * i)) * 16777619;
                hash ^= hash >> 15;
            }
            return (int)hash;
        }

        // Whether the length bytes from the position, which the caller has checked, are those
        // of other from index at.
        internal bool SameAhead(byte[] other, int at, int length)
        {
            int start = (int)(origin + position);
            byte[] d = data;
            int i = 0;
            for (; i + 8 <= length; i += 8)
                if (BitConverter.ToInt64(d, start + i) != BitConverter.ToInt64(other, at + i))
                    return false;
            for (; i < length; ++i)
                if (d[start + i] != other[at + i])
                    return false;
            return true;
        }

        // Moves past length bytes that the caller has checked.
        internal void SkipAhead(int length)
        {
            position += length;
        }

        // Callers have checked the bytes against the data, whose length is an int.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        int NextInt32()
        {
            int i = (int)(origin + position);
            position += 4;
            return Int32At(data, i);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static int Int32At(byte[] d, int i)
        {
            return d[i] | (d[i + 1] << 8) | (d[i + 2] << 16) | (d[i + 3] << 24);
        }


        int NextByte()
        {
            return data[(int)(origin + position++)];
        }

        // The end of the innermost open block (or of the data).
        long Limit { get { return openEnds[depth]; } }

        public long BytesLeft { get { return Limit - position; } }

        void Need(long bytes)
        {
            if (bytes < 0 || position + bytes > Limit)
                throw new SwfFormatError("Movie data ends inside a value at byte " + position);
        }

        // Reads that are not bounded by a particular block stay inside the open ones.
        // Need is called only to raise its error: the test is made here, without the call.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public int ReadInt()
        {
            if (position + 4 > openEnds[depth])
                Need(4);
            return NextInt32();
        }

        public uint ReadUInt()
        {
            return (uint)ReadInt();
        }

        public float ReadFloat() { return FloatOfBits(ReadInt()); }

        // Reads through a block give zero past its end instead of reading on (a float's
        // zero bits are 0).
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public int ReadInt(SwfBlock block)
        {
            return Fits(block.start, block.length, 4) ? NextInt32() : 0;
        }

        public float ReadFloat(SwfBlock block)
        {
            return FloatOfBits(Fits(block.start, block.length, 4) ? NextInt32() : 0);
        }

        bool Fits(SwfBlock block, long bytes)
        {
            return Fits(block.start, block.length, bytes);
        }

        // `count` int32 values through the block into words, as ReadInt(block) would give
        // each (zero past the block's end); a record of fixed fields checks its room once.
        public void ReadWords(SwfBlock block, int[] words, int count)
        {
            if (Fits(block.start, block.length, 4L * count))
            {
                for (int i = 0; i < count; ++i)
                    words[i] = NextInt32();
                return;
            }
            for (int i = 0; i < count; ++i)
                words[i] = ReadInt(block);
        }

        // `count` int32 values as ReadInt() would give each, checked at once when all fit.
        public void ReadInts(int[] words, int count)
        {
            if (position + 4L * count <= openEnds[depth])
            {
                for (int i = 0; i < count; ++i)
                    words[i] = NextInt32();
                return;
            }
            for (int i = 0; i < count; ++i)
                words[i] = ReadInt();
        }

        // `count` int32 values from the position into words, without moving, when all are inside
        // the open block; false, with nothing read, otherwise. A record laid out as expected is
        // checked once and read at once (SkipInts then moves past it); any other is read field
        // by field.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool PeekInts(int[] words, int count)
        {
            if (position + 4L * count > openEnds[depth])
                return false;
            CopyInts((int)(origin + position), words, count);
            return true;
        }

        // As PeekInts, into words from index at.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal bool PeekInts(int[] words, int at, int count)
        {
            if (position + 4L * count > openEnds[depth])
                return false;
            if (bytesAreInts)
                Buffer.BlockCopy(data, (int)(origin + position), words, 4 * at, 4 * count);
            else
                for (int i = 0, from = (int)(origin + position); i < count; ++i, from += 4)
                    words[at + i] = Int32At(data, from);
            return true;
        }

        // The little-endian values are the bytes as they lie on such a machine: one block copy
        // instead of four bytes' bounds checks and shifts for each value.
        static readonly bool bytesAreInts = BitConverter.IsLittleEndian;

        // `count` int32 values of the data from index at, which the caller has checked.
        void CopyInts(int at, int[] words, int count)
        {
            if (bytesAreInts)
            {
                Buffer.BlockCopy(data, at, words, 0, count * 4);
                return;
            }
            byte[] d = data;
            for (int i = 0; i < count; ++i, at += 4)
                words[i] = Int32At(d, at);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void SkipInts(int count)
        {
            if (position + 4L * count > openEnds[depth])
                Need(4L * count);
            position += 4L * count;
        }

        // Whether `blocks` more blocks may open inside the open ones.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool CanNest(int blocks)
        {
            return depth + blocks <= MaxDepth;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float FloatOfBits(int bits)
        {
            SwfFloatBits f;
            f.value = 0;
            f.bits = bits;
            return f.value;
        }

        // The block's fields alone: a block passed by value is copied at every call.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        bool Fits(long blockStart, int blockLength, long bytes)
        {
            return position - blockStart + bytes <= blockLength && position + bytes <= openEnds[depth];
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public SwfBlock OpenBlock()
        {
            if (depth == MaxDepth)
                throw NestedTooDeeply();
            SwfBlock block;
            block.tag = ReadInt();
            block.length = ReadInt();
            block.start = position;
            if (block.length < 0 || block.start + block.length > Limit)
                throw BlockDoesNotFit(block);
            openEnds[++depth] = block.End;
            return block;
        }

        // The errors' texts are made out of line: the opening is inlined where blocks are read.
        SwfFormatError NestedTooDeeply()
        {
            return new SwfFormatError("Movie blocks nested too deeply at byte " + position);
        }

        static SwfFormatError BlockDoesNotFit(SwfBlock block)
        {
            return new SwfFormatError("Movie block of " + block.length + " bytes at byte " + (block.start - 8)
                                      + " does not fit its enclosing block");
        }

        // Closing moves to the end of the block, whatever was left unread in it. Blocks
        // close in the order opposite to their opening.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void CloseBlock(SwfBlock block)
        {
            if (depth > 0)
                --depth;
            position = block.End;
        }

        // A count of records that each take at least minimumBytes of what is left.
        public int ReadCount(int minimumBytes)
        {
            int count = ReadInt();
            CheckCount(count, minimumBytes);
            return count;
        }

        public int ReadCount(SwfBlock block, int minimumBytes)
        {
            int count = ReadInt(block);
            CheckCount(count, minimumBytes);
            return count;
        }

        void CheckCount(int count, int minimumBytes)
        {
            if (count < 0 || (long)count * minimumBytes > BytesLeft)
                throw new SwfFormatError("Movie count " + count + " at byte " + (position - 4)
                                         + " does not fit the " + BytesLeft + " bytes left");
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static bool ValidCount(int count) { return count >= 0 && count <= MaxStringLength; }

        // A block holding a count and the characters; an invalid count gives null.
        public string ReadStringField()
        {
            // The block's header and count checked once and read together when the block holds
            // the count and fits the open one; anything else takes the general path, which
            // raises what does not fit.
            long limit = openEnds[depth];
            if (depth < MaxDepth && position + 12 <= limit)
            {
                int at = (int)(origin + position);
                int length = Int32At(data, at + 4);
                long end = position + 8 + length;
                if (length >= 4 && end <= limit)
                {
                    int characters = Int32At(data, at + 8);
                    openEnds[++depth] = end;
                    position += 12;
                    string text = ValidCount(characters) ? ReadCharacters(characters) : null;
                    --depth;
                    position = end;
                    return text;
                }
            }
            SwfBlock block = OpenBlock();
            int count = ReadInt();
            string value = ValidCount(count) ? ReadCharacters(count) : null;
            CloseBlock(block);
            return value;
        }

        // A nested block inside the enclosing one, its count read through the enclosing one;
        // like other reads through a block, nothing when the block ends first.
        public string ReadStringBlock(SwfBlock enclosing)
        {
            if (!Fits(enclosing, 8))
                return null;
            SwfBlock block = OpenBlock();
            int count = ReadInt(enclosing);
            string value = null;
            if (ValidCount(count) && position - enclosing.start + count <= enclosing.length)
                value = ReadCharacters(count);
            CloseBlock(block);
            return value;
        }

        // A count and the characters, read through the block.
        public string ReadInlineString(SwfBlock block)
        {
            int count = ReadInt(block);
            if (!ValidCount(count) || position - block.start + count > block.length)
                return null;
            return ReadCharacters(count);
        }

        public byte[] ReadBytesBlock(SwfBlock enclosing)
        {
            if (!Fits(enclosing, 8))
                return null;
            SwfBlock block = OpenBlock();
            int count = ReadInt(enclosing);
            byte[] value = null;
            if (count >= 0 && position - enclosing.start + count <= enclosing.length)
            {
                Need(count);
                value = new byte[count];
                Buffer.BlockCopy(data, (int)(origin + position), value, 0, count);
                position += count;
            }
            CloseBlock(block);
            return value;
        }

        // Decodes count UTF-16 units of UTF-8 text from the bytes of the innermost open
        // block; text that runs past it or is no UTF-8 raises a format error.
        string ReadCharacters(int count)
        {
            // Most second names and notes are empty.
            if (count == 0)
                return string.Empty;
            string ascii = ReadSharedAscii(count);
            if (ascii != null)
                return ascii;
            text.Length = 0;
            while (text.Length < count)
            {
                int code = ReadUtf8Code();
                if (code < 0x10000)
                {
                    text.Append((char)code);
                    continue;
                }
                if (text.Length + 2 > count)
                    throw new SwfFormatError("Movie string splits a character at byte " + position);
                code -= 0x10000;
                text.Append((char)(0xD800 + (code >> 10)));
                text.Append((char)(0xDC00 + (code & 0x3FF)));
            }
            return text.ToString();
        }

        // Null (and nothing read) unless the count bytes are inside the open block, few enough
        // and all ASCII: each is then one character, as the decoding below would give it.
        string ReadSharedAscii(int count)
        {
            if (count > SharedMaxLength || position + count > Limit)
                return null;
            // Inside the data, whose length is an int.
            int start = (int)(origin + position);
            byte[] d = data;
            uint hash = 2166136261;
            int i = 0;
            // Four bytes at a time (none may have its high bit set); the shift carries each
            // word's high bytes down into the bits that pick the slot.
            for (; i + 4 <= count; i += 4)
            {
                int word = Int32At(d, start + i);
                if ((word & unchecked((int)0x80808080)) != 0)
                    return null;
                hash = (hash ^ (uint)word) * 16777619;
                hash ^= hash >> 15;
            }
            for (; i < count; ++i)
            {
                int c = d[start + i];
                if (c >= 0x80)
                    return null;
                hash = (hash ^ (uint)c) * 16777619;
            }
            int slot = (int)(hash & (SharedSlots - 1));
            string found = shared[slot];
            if (found == null || !SameAscii(found, start, count))
            {
                for (int k = 0; k < count; ++k)
                    asciiBuffer[k] = (char)d[start + k];
                found = new string(asciiBuffer, 0, count);
                shared[slot] = found;
            }
            position += count;
            return found;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        bool SameAscii(string candidate, int start, int count)
        {
            if (candidate.Length != count)
                return false;
            byte[] d = data;
            for (int i = 0; i < count; ++i)
                if (candidate[i] != d[start + i])
                    return false;
            return true;
        }

        int ReadUtf8Code()
        {
            Need(1);
            int first = NextByte();
            if (first < 0x80)
                return first;
            int extra;
            int code;
            int minimum;
            if ((first & 0xE0) == 0xC0) { extra = 1; code = first & 0x1F; minimum = 0x80; }
            else if ((first & 0xF0) == 0xE0) { extra = 2; code = first & 0x0F; minimum = 0x800; }
            else if ((first & 0xF8) == 0xF0) { extra = 3; code = first & 0x07; minimum = 0x10000; }
            else throw BadText();
            Need(extra);
            for (int i = 0; i < extra; ++i)
            {
                int next = NextByte();
                if ((next & 0xC0) != 0x80)
                    throw BadText();
                code = (code << 6) | (next & 0x3F);
            }
            if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                throw BadText();
            return code;
        }

        SwfFormatError BadText()
        {
            return new SwfFormatError("Movie string is no UTF-8 text at byte " + position);
        }
    }
}
