using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // Turns the bytes of a prepared movie asset into a SwfMovie.
    public class SwfMovieReader
    {
        // Smallest sizes of the records a count announces, to check counts against the
        // bytes left before anything is allocated. A character can be as short as the
        // kind that ends the list.
        const int CharacterBytes = 4;
        const int LabelBytes = 16;
        const int BlockBytes = 8;
        const int PairBytes = 20;

        public const int IntegerTag = 1;
        public const int FloatTag = 2;
        public const int StringTag = 3;
        public const int ListTag = 110;
        public const int TableTag = 111;
        public const int ActionTag = 109;

        SwfBlockReader reader;
        SwfMovie movie;
        // The placements' values and action lists' bytes of the frames read, which the frames
        // make their records from.
        SwfFrameStore stored;
        // The fixed fields of the small structures, read at once (at most a placement's flags,
        // leading integers and transform run).
        readonly int[] words = new int[1 + 3 + TransformRun];

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        float Word(int i) { return SwfBlockReader.FloatOfBits(words[i]); }

        public static BinaryReader ReaderOver(byte[] bytes)
        {
            return new BinaryReader(new MemoryStream(bytes, 0, bytes.Length, false, true), new System.Text.UTF8Encoding(false));
        }

        public SwfMovie Read(BinaryReader binaryReader, string movieName)
        {
            SwfMovie result = new SwfMovie();
            IEnumerator steps = ReadIncrementally(binaryReader, movieName, result, int.MaxValue);
            while (steps.MoveNext()) {}
            return result;
        }

        // Yields after characters once batchSize of them were read; the count is never
        // reset, so every later character takes a step of its own.
        public IEnumerator ReadIncrementally(BinaryReader binaryReader, string movieName, SwfMovie target, int batchSize)
        {
            reader = new SwfBlockReader(binaryReader);
            placedIds.Clear();
            movie = target;
            movie.name = movieName;
            movie.materialCache = SwfMaterialCache.Instance();
            movie.materialCache.Track(movie);
            reader.ReadStringField();
            int version = reader.ReadInt();
            if (version > SwfBlockReader.NewestVersion)
                throw new SwfFormatVersionError(version);
            reader.version = version;
            movie.version = version;
            stored = new SwfFrameStore(version);
            SwfBlock preamble = reader.OpenBlock();
            reader.ReadStringBlock(preamble);
            reader.CloseBlock(preamble);

            int count = reader.ReadCount(CharacterBytes);
            int read = 0;
            for (int i = 0; i < count; ++i)
            {
                if (!ReadCharacter())
                    break;
                ++read;
                if (read >= batchSize && i + 1 < count)
                    yield return null;
            }
            movie.trailer = reader.ReadStringField();
            CheckSpriteNesting(movie, placedIds);
            placedIds.Clear();
            stored = null;
        }

        // Sprites placed inside each other, at most; a clip of a deeper chain is not made.
        public const int MaxSpriteNesting = 64;

        // What a clip of each sprite would make when played: a sprite that places itself, a
        // cycle of sprites or a chain deeper than the bound would nest clips without end, so
        // the movie is refused. Walked with a stack of its own: a chain must not exhaust the
        // real one.
        public static void CheckSpriteNesting(SwfMovie movie)
        {
            CheckSpriteNesting(movie, null);
        }

        // With the ids each sprite was read placing: a sprite none of whose ids is in the
        // sprites' range places no sprite, and its placements are not walked again.
        static void CheckSpriteNesting(SwfMovie movie, Dictionary<SwfSpriteDefinition, PlacedIds> placed)
        {
            SpriteIds sprites = new SpriteIds(movie, placed);
            Dictionary<SwfSpriteDefinition, int> height = new Dictionary<SwfSpriteDefinition, int>();
            // The sprites on the path (a set: the player's class libraries have no HashSet).
            Dictionary<SwfSpriteDefinition, bool> open = new Dictionary<SwfSpriteDefinition, bool>();
            Stack<NestingVisit> path = new Stack<NestingVisit>();
            foreach (AssetBaseInfo character in movie.characterOrder)
            {
                SwfSpriteDefinition root = character as SwfSpriteDefinition;
                if (root == null || height.ContainsKey(root))
                    continue;
                path.Push(new NestingVisit(sprites, root));
                open[root] = true;
                while (path.Count > 0)
                {
                    NestingVisit top = path.Peek();
                    SwfSpriteDefinition child = top.NextPlacedSprite();
                    if (child == null)
                    {
                        path.Pop();
                        open.Remove(top.sprite);
                        int own = top.deepest + 1;
                        if (own > MaxSpriteNesting)
                            throw new SwfFormatError(SpriteText(top.sprite) + " nests sprites more than " + MaxSpriteNesting + " deep");
                        height[top.sprite] = own;
                        if (path.Count > 0)
                            path.Peek().Below(own);
                        continue;
                    }
                    int known;
                    if (child == top.sprite)
                        throw new SwfFormatError(SpriteText(child) + " places itself");
                    if (open.ContainsKey(child))
                        throw new SwfFormatError(SpriteText(child) + " is in a cycle of sprites that place each other");
                    if (height.TryGetValue(child, out known))
                    {
                        top.Below(known);
                        continue;
                    }
                    if (path.Count >= MaxSpriteNesting)
                        throw new SwfFormatError(SpriteText(root) + " nests sprites more than " + MaxSpriteNesting + " deep");
                    path.Push(new NestingVisit(sprites, child));
                    open[child] = true;
                }
            }
        }

        static string SpriteText(SwfSpriteDefinition sprite)
        {
            return "Movie sprite '" + sprite.name + "' (character " + sprite.characterId + ")";
        }

        // The sprites of a movie's table, looked up only for ids within the range of theirs
        // (most placements show bitmaps).
        sealed class SpriteIds
        {
            readonly SwfMovie movie;
            readonly Dictionary<SwfSpriteDefinition, PlacedIds> placed;
            readonly int lowest = int.MaxValue;
            readonly int highest = int.MinValue;

            public SpriteIds(SwfMovie movie, Dictionary<SwfSpriteDefinition, PlacedIds> placed)
            {
                this.movie = movie;
                this.placed = placed;
                foreach (KeyValuePair<int, AssetBaseInfo> entry in movie.characters)
                {
                    if (!(entry.Value is SwfSpriteDefinition))
                        continue;
                    if (entry.Key < lowest)
                        lowest = entry.Key;
                    if (entry.Key > highest)
                        highest = entry.Key;
                }
            }

            public SwfSpriteDefinition Find(int id)
            {
                return id < lowest || id > highest ? null : movie.GetSprite(id);
            }

            public bool MayPlaceSprites(SwfSpriteDefinition sprite)
            {
                PlacedIds ids;
                if (placed == null || !placed.TryGetValue(sprite, out ids))
                    return true;
                return ids.lowest <= highest && ids.highest >= lowest;
            }
        }

        // The lowest and highest character ids a sprite's placements show, noted as they are read.
        struct PlacedIds
        {
            public int lowest;
            public int highest;
        }

        readonly Dictionary<SwfSpriteDefinition, PlacedIds> placedIds = new Dictionary<SwfSpriteDefinition, PlacedIds>();
        // Those of the sprite being read.
        PlacedIds placing;

        // A sprite on the walk's path and how far through its placements the walk is.
        sealed class NestingVisit
        {
            public readonly SwfSpriteDefinition sprite;
            readonly SpriteIds sprites;
            int frame;
            int placement;
            public int deepest;
            // The characters of the frame the walk is in (read frames give them without
            // making records).
            List<int> placed;
            int placedFrame = -1;

            public NestingVisit(SpriteIds sprites, SwfSpriteDefinition sprite)
            {
                this.sprite = sprite;
                this.sprites = sprites;
                if (!sprites.MayPlaceSprites(sprite))
                    frame = sprite.frames.Count;
            }

            // The sprite the next placement (in frame, then placement order) shows; null after the last.
            public SwfSpriteDefinition NextPlacedSprite()
            {
                List<SwfFrame> frames = sprite.frames;
                for (; frame < frames.Count; ++frame, placement = 0)
                {
                    if (placedFrame != frame)
                    {
                        if (placed == null)
                            placed = new List<int>();
                        placed.Clear();
                        frames[frame].PlacedCharacters(placed);
                        placedFrame = frame;
                    }
                    while (placement < placed.Count)
                    {
                        SwfSpriteDefinition child = sprites.Find(placed[placement++]);
                        if (child != null)
                            return child;
                    }
                }
                return null;
            }

            public void Below(int height)
            {
                if (height > deepest)
                    deepest = height;
            }
        }

        // False at a kind that ends the character list.
        bool ReadCharacter()
        {
            int kind = reader.ReadInt();
            if (kind != AssetBaseInfo.SpriteKind && kind != AssetBaseInfo.BitmapKind && kind != AssetBaseInfo.FontKind)
                return false;
            string characterName = reader.ReadStringField();
            int id = reader.ReadInt();
            AssetBaseInfo character;
            if (kind == AssetBaseInfo.SpriteKind)
                character = ReadSprite();
            else if (kind == AssetBaseInfo.BitmapKind)
                character = ReadBitmap(characterName);
            else
                character = ReadFont();
            character.kind = kind;
            character.name = characterName;
            character.characterId = id;
            character.movie = movie;
            if (movie.characters.ContainsKey(id))
                throw new SwfFormatError("Movie character " + id + " appears twice");
            movie.characters.Add(id, character);
            movie.characterOrder.Add(character);
            return true;
        }

        SwfSpriteDefinition ReadSprite()
        {
            SwfSpriteDefinition sprite = new SwfSpriteDefinition();
            SwfBlock block = reader.OpenBlock();
            uint flags = reader.version >= 7 ? reader.ReadUInt() : 0;
            int labels = reader.ReadCount(LabelBytes);
            for (int i = 0; i < labels; ++i)
            {
                string label = reader.ReadStringField();
                int frame = reader.ReadInt();
                if (label != null)
                    sprite.labels[label] = frame;
            }
            int frames = reader.ReadCount(BlockBytes);
            sprite.frames.Capacity = frames;
            placing.lowest = int.MaxValue;
            placing.highest = int.MinValue;
            for (int i = 0; i < frames; ++i)
                sprite.frames.Add(ReadFrame());
            placedIds[sprite] = placing;
            if (reader.version < 7)
            {
                sprite.isImport = reader.ReadInt() != 0;
            }
            else
            {
                sprite.isImport = (flags & SwfSpriteDefinition.ImportFlag) != 0;
                if ((flags & SwfSpriteDefinition.GridFlag) != 0)
                    sprite.nineSliceGrid = new SwfRect(ReadRectangle());
            }
            reader.CloseBlock(block);
            return sprite;
        }

        SwfFrame ReadFrame()
        {
            SwfBlock block = reader.OpenBlock();
            int count = reader.ReadCount(BlockBytes);
            int storedFrame = stored.StartFrame(count);
            for (int i = 0; i < count; ++i)
                ReadPlacement();
            SwfFrame frame = new SwfFrame(stored, storedFrame);
            string frameName = reader.ReadStringBlock(block);
            frame.frameName = string.IsNullOrEmpty(frameName) ? null : frameName;
            if (reader.version >= 6)
                ReadActionList(block, frame, storedFrame);
            reader.CloseBlock(block);
            return frame;
        }

        // The blocks of a placement as the writer lays them out: a transform of 48 bytes whose
        // matrix block takes 24, and a colour of 12. The fixed fields before the names, and
        // those after them, are then one run each, checked once and read at once; any other
        // layout is read block by block, with the same results.
        const int TransformBytes = 48;
        const int MatrixBytes = 24;
        const int ColourBytes = 12;
        // After the leading integers: the two block headers and the transform's ten values.
        const int TransformRun = 4 + 10;
        // The trailing integers, the colour block's header and its three values.
        const int ColourRun = 4 + 2 + 3;

        // Into the store's current placement: the frame makes the records (SwfFrameStore).
        void ReadPlacement()
        {
            int[] v = stored.current;
            SwfBlock block = reader.OpenBlock();
            // From version 7 a flags word (unused) comes first.
            int flags = reader.version >= 7 ? 1 : 0;
            int head = flags + 3;
            // The leading run lands with the kind at its place in the store's layout.
            if (reader.CanNest(2) && reader.PeekInts(v, SwfFrameStore.Lead - flags, head + TransformRun)
                && v[SwfFrameStore.Lead + 4] == TransformBytes && v[SwfFrameStore.Lead + 6] == MatrixBytes)
            {
                reader.SkipInts(head + TransformRun);
            }
            else
            {
                reader.ReadInts(words, head);
                Store(words, flags, v, SwfFrameStore.Kind, 3);
                ReadTransform(v);
            }
            int characterId = v[SwfFrameStore.Character];
            if (characterId < placing.lowest)
                placing.lowest = characterId;
            if (characterId > placing.highest)
                placing.highest = characterId;
            string name = reader.ReadStringField();
            string secondName = reader.ReadStringField();
            SwfTextProperties text = v[SwfFrameStore.Kind] == SwfPlacement.TextKind ? ReadTextProperties() : null;
            if (reader.version >= 4)
            {
                if (reader.CanNest(1) && reader.PeekInts(v, SwfFrameStore.Trail, ColourRun)
                    && v[SwfFrameStore.Trail + 5] == ColourBytes)
                {
                    reader.SkipInts(ColourRun);
                }
                else
                {
                    reader.ReadInts(words, 4);
                    Store(words, 0, v, SwfFrameStore.Trail, 4);
                    ReadColourWords();
                    Store(words, 0, v, SwfFrameStore.Colour, 3);
                }
            }
            else
            {
                System.Array.Clear(v, SwfFrameStore.Trail, SwfFrameStore.Layout - SwfFrameStore.Trail);
            }
            reader.CloseBlock(block);
            stored.Add(name, secondName, text);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static void Store(int[] from, int first, int[] to, int at, int count)
        {
            for (int i = 0; i < count; ++i)
                to[at + i] = from[first + i];
        }

        SwfTextProperties ReadTextProperties()
        {
            SwfTextProperties t = new SwfTextProperties();
            SwfBlock block = reader.OpenBlock();
            t.alignment = reader.ReadInt();
            t.initialText = reader.ReadStringField();
            if (reader.version >= 4)
            {
                t.fontNote = reader.ReadStringField();
                t.entryKind = reader.ReadInt();
                t.lineBreaks = reader.ReadInt();
                t.reservedFlags = reader.ReadInt();
                t.textColour = ReadColour();
            }
            if (reader.version >= 5)
            {
                t.characterLimit = reader.ReadInt();
                t.letterSpacing = reader.ReadFloat();
            }
            reader.CloseBlock(block);
            return t;
        }

        SwfBitmapDefinition ReadBitmap(string characterName)
        {
            SwfBitmapDefinition bitmap = new SwfBitmapDefinition();
            SwfBlock block = reader.OpenBlock();
            bitmap.sourceRect = ReadRectangle();
            bitmap.bounds = ReadRectangle();
            bitmap.textureName = reader.ReadStringBlock(block);
            bitmap.bitmapScale = reader.ReadFloat(block);
            bitmap.reservedA = reader.ReadInt(block);
            bitmap.reservedB = reader.ReadInt(block);
            bitmap.imageData = reader.ReadBytesBlock(block);
            reader.CloseBlock(block);
            if (bitmap.imageData != null && bitmap.imageData.Length > 0)
                movie.materialCache.AttachEmbeddedImage(movie, bitmap);
            return bitmap;
        }

        SwfFontDefinition ReadFont()
        {
            SwfFontDefinition font = new SwfFontDefinition();
            SwfBlock block = reader.OpenBlock();
            int glyphs = reader.ReadCount(BlockBytes);
            for (int i = 0; i < glyphs; ++i)
            {
                BitmapFontCharInfo glyph = ReadGlyph();
                font.glyphs[glyph.character] = glyph;
            }
            font.reservedSize = reader.ReadFloat();
            font.size = reader.ReadFloat();
            font.defaultLetterSpacing = reader.ReadFloat();
            font.faceName = reader.ReadStringField();
            font.styleNote = reader.ReadStringField();
            font.initialText = reader.ReadStringField();
            font.alignment = reader.ReadInt();
            font.referenceMode = reader.ReadInt();
            font.glyphScale = reader.ReadFloat();
            font.spaceAdvance = reader.ReadFloat();
            if (reader.version >= 4)
            {
                font.colour = ReadColour();
                font.reservedA = reader.ReadInt();
                font.reservedB = reader.ReadInt();
                font.reservedC = reader.ReadInt();
                font.colouredGlyphs = reader.ReadInt();
            }
            if (reader.version >= 5)
            {
                font.notes = new string[4];
                for (int i = 0; i < 4; ++i)
                    font.notes[i] = reader.ReadStringField();
            }
            reader.CloseBlock(block);
            return font;
        }

        BitmapFontCharInfo ReadGlyph()
        {
            BitmapFontCharInfo glyph = new BitmapFontCharInfo();
            SwfBlock block = reader.OpenBlock();
            string character = reader.ReadStringField();
            if (!string.IsNullOrEmpty(character))
                glyph.character = character[0];
            glyph.bitmapId = reader.ReadInt();
            glyph.offsetY = reader.ReadFloat();
            glyph.advance = reader.ReadFloat();
            if (reader.version >= 5)
            {
                glyph.height = reader.ReadFloat();
                glyph.bearing = reader.ReadFloat();
                glyph.bandOffset = reader.ReadFloat();
            }
            if (reader.version >= 6)
                glyph.offsetX = reader.ReadFloat();
            reader.CloseBlock(block);
            return glyph;
        }

        // Small structures: blocks whose fields are read through the block.

        Rect ReadRectangle()
        {
            SwfBlock block = reader.OpenBlock();
            reader.ReadWords(block, words, 4);
            reader.CloseBlock(block);
            return new Rect(Word(0), Word(1), Word(2), Word(3));
        }

        Color ReadColour()
        {
            ReadColourWords();
            return ColourOfBits(words[0], words[1], words[2]);
        }

        // The colour's three values, as bits, into words.
        void ReadColourWords()
        {
            SwfBlock block = reader.OpenBlock();
            reader.ReadWords(block, words, 3);
            reader.CloseBlock(block);
        }

        internal static Color ColourOfBits(int red, int green, int blue)
        {
            float r = SwfBlockReader.FloatOfBits(red);
            float g = SwfBlockReader.FloatOfBits(green);
            float b = SwfBlockReader.FloatOfBits(blue);
            return new Color((float)(r / 255.0), (float)(g / 255.0), (float)(b / 255.0), 1.0f);
        }

        // A transform block, its matrix block inside, into a placement's values in the store.
        void ReadTransform(int[] v)
        {
            SwfBlock block = reader.OpenBlock();
            SwfBlock matrix = reader.OpenBlock();
            reader.ReadWords(matrix, words, 6);
            reader.CloseBlock(matrix);
            Store(words, 0, v, SwfFrameStore.Matrix, 6);
            reader.ReadWords(block, words, 4);
            reader.CloseBlock(block);
            Store(words, 0, v, SwfFrameStore.Transform, 4);
        }

        // Frame actions and their parameter values.

        // A list is read, and so checked, here; one read with nothing logged is then kept as
        // its bytes in the store, which the frame reads again when its actions are asked for
        // (the records made here are let go). A list whose reading logged keeps its records.
        // A list whose bytes are those of one kept, inside as many open blocks, would read the
        // same with nothing logged: it is not read again, and the frame shares the bytes.
        void ReadActionList(SwfBlock frameBlock, SwfFrame frame, int storedFrame)
        {
            int count = reader.ReadInt(frameBlock);
            if (count < 1)
                return;
            if ((long)count * BlockBytes > reader.BytesLeft)
                throw new SwfFormatError("Movie action count " + count + " does not fit its frame");
            int length = reader.BlocksLength(count);
            int hash = length < 0 ? 0 : reader.HashAhead(length);
            if (length >= 0 && stored.FindActions(storedFrame, reader, length, hash, count))
            {
                reader.SkipAhead(length);
                frame.StoreActions();
                return;
            }
            long start = reader.Position;
            int parameterErrors = SwfFrameAction.parameterErrors;
            bool logged = false;
            List<SwfFrameAction> actions = ReadActions(reader, count, ref logged);
            if (logged || parameterErrors != SwfFrameAction.parameterErrors)
            {
                frame.actions = actions;
                return;
            }
            stored.AddActions(storedFrame, reader, start, count);
            // (A list that reads has blocks that fit: its length was found.)
            if (length >= 0)
                stored.RememberActions(storedFrame, hash);
            frame.StoreActions();
        }

        // `count` action blocks; logged is set when one was left out with an error.
        internal static List<SwfFrameAction> ReadActions(SwfBlockReader reader, int count, ref bool logged)
        {
            List<SwfFrameAction> actions = new List<SwfFrameAction>(count);
            for (int i = 0; i < count; ++i)
            {
                SwfFrameAction action = ReadAction(reader, ref logged);
                if (action != null)
                    actions.Add(action);
            }
            return actions;
        }

        static SwfFrameAction ReadAction(SwfBlockReader reader, ref bool logged)
        {
            SwfBlock block = reader.OpenBlock();
            SwfFrameAction action = null;
            if (block.tag == ActionTag)
            {
                string key = reader.ReadStringBlock(block);
                action = SwfActionRunner.CreateAction(key);
                if (action == null)
                {
                    Debug.LogError("Movie frame action '" + key + "' is unknown; left out");
                    logged = true;
                }
                else
                {
                    action.key = key;
                    action.ReadParameters(ReadTable(reader));
                }
            }
            reader.CloseBlock(block);
            return action;
        }

        // Parameter values: a block whose tag gives the type; every value block is
        // closed after reading, an unknown tag included.
        public static object ReadValue(SwfBlockReader reader)
        {
            SwfBlock block = reader.OpenBlock();
            object value;
            switch (block.tag)
            {
                case IntegerTag: value = reader.ReadInt(block); break;
                case FloatTag: value = reader.ReadFloat(block); break;
                case StringTag: value = reader.ReadInlineString(block); break;
                case ListTag: value = ReadListEntries(reader, block); break;
                case TableTag: value = ReadTableEntries(reader, block); break;
                default: value = null; break;
            }
            reader.CloseBlock(block);
            return value;
        }

        // A list value block; an empty list when the block holds something else.
        public static ArrayList ReadList(SwfBlockReader reader)
        {
            SwfBlock block = reader.OpenBlock();
            ArrayList list = ReadList(reader, block);
            reader.CloseBlock(block);
            return list;
        }

        public static ArrayList ReadList(SwfBlockReader reader, SwfBlock block)
        {
            return block.tag == ListTag ? ReadListEntries(reader, block) : new ArrayList();
        }

        public static Hashtable ReadTable(SwfBlockReader reader)
        {
            SwfBlock block = reader.OpenBlock();
            Hashtable table = ReadTable(reader, block);
            reader.CloseBlock(block);
            return table;
        }

        public static Hashtable ReadTable(SwfBlockReader reader, SwfBlock block)
        {
            return block.tag == TableTag ? ReadTableEntries(reader, block) : new Hashtable();
        }

        static ArrayList ReadListEntries(SwfBlockReader reader, SwfBlock block)
        {
            int count = reader.ReadCount(block, BlockBytes);
            ArrayList list = new ArrayList(count);
            for (int i = 0; i < count; ++i)
                list.Add(ReadValue(reader));
            return list;
        }

        static Hashtable ReadTableEntries(SwfBlockReader reader, SwfBlock block)
        {
            int count = reader.ReadCount(block, PairBytes);
            Hashtable table = new Hashtable(count);
            for (int i = 0; i < count; ++i)
            {
                string key = reader.ReadStringBlock(block);
                object value = ReadValue(reader);
                if (key != null)
                    table[key] = value;
            }
            return table;
        }
    }
}
