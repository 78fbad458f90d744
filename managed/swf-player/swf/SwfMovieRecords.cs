using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using OrvexEngine;
using tessmar.display;
using tessmar.events;

namespace tessmar.swf
{
    public class SwfPlacementTransform
    {
        public SwfAffineMatrix matrix;
        public float offsetX;
        public float offsetY;
        public float alpha = 1.0f;
        public bool visible = true;

        public SwfPlacementTransform() { matrix = new SwfAffineMatrix(); }

        // Over a matrix already read: the reader makes no identity only to overwrite it.
        public SwfPlacementTransform(SwfAffineMatrix matrix) { this.matrix = matrix; }
    }

    public class SwfTextProperties
    {
        public int alignment;
        public string initialText;
        public string fontNote;
        public int entryKind;
        public int lineBreaks;
        public int reservedFlags;
        public Color textColour;
        public int characterLimit;
        public float letterSpacing;
    }

    // One frame action: the movie's registry key and parameter table, and the action
    // class's own public fields filled from that table by name.
    public abstract class SwfFrameAction
    {
        public string key;
        public Hashtable parameters;

        // Parameters that did not fit their fields, logged so far: the reader keeps the
        // records of a list whose reading logged one.
        internal static int parameterErrors;

        public virtual void ReadParameters(Hashtable table)
        {
            parameters = table;
            ParameterFields fields = null;
            // The enumerator itself, not foreach: that boxes an entry per step.
            IDictionaryEnumerator entry = table.GetEnumerator();
            while (entry.MoveNext())
            {
                string name = entry.Key as string;
                object value = entry.Value;
                if (name == null || value == null || StoreParameter(name, value))
                    continue;
                if (fields == null)
                    fields = ParameterFields.Of(GetType());
                FieldInfo field = fields.Find(name);
                if (field == null)
                    continue;
                try
                {
                    field.SetValue(this, value);
                }
                catch (ArgumentException e)
                {
                    Debug.LogError("Frame action parameter '" + name + "' does not fit its field: " + e.Message);
                    ++parameterErrors;
                }
            }
        }

        // Stores a value that already has the type of the class's own field of that name, as
        // setting the field by reflection would (a movie has thousands of actions, and
        // reflection cost more than the rest of reading one). False leaves the key to
        // reflection: another name, a value to convert or refuse, a class without stores.
        protected virtual bool StoreParameter(string name, object value) { return false; }

        protected static bool Store(ref string field, object value)
        {
            string text = value as string;
            if (text == null)
                return false;
            field = text;
            return true;
        }

        protected static bool Store(ref float field, object value)
        {
            if (!(value is float))
                return false;
            field = (float)value;
            return true;
        }

        protected static bool Store(ref int field, object value)
        {
            if (!(value is int))
                return false;
            field = (int)value;
            return true;
        }

        public virtual void Execute(SwfActionRunner runner) {}

        // The fields a class's parameters can fill, found once per class (a movie has thousands
        // of actions): each public instance field name with the field that a look-up by that
        // name gives, the base's bookkeeping left out. A name is found by comparing it with
        // these few names, so nothing grows with the names a movie brings.
        sealed class ParameterFields
        {
            static readonly Dictionary<Type, ParameterFields> byType = new Dictionary<Type, ParameterFields>();
            // The class of the last look-up: a movie's actions come in runs of one class.
            static ParameterFields last;

            readonly Type type;
            readonly string[] names;
            readonly FieldInfo[] fields;

            ParameterFields(Type type)
            {
                this.type = type;
                const BindingFlags flags = BindingFlags.Public | BindingFlags.Instance;
                List<string> found = new List<string>();
                List<FieldInfo> foundFields = new List<FieldInfo>();
                foreach (FieldInfo candidate in type.GetFields(flags))
                {
                    if (found.Contains(candidate.Name))
                        continue;
                    FieldInfo field = type.GetField(candidate.Name, flags);
                    if (field == null || field.DeclaringType == typeof(SwfFrameAction))
                        continue;
                    found.Add(candidate.Name);
                    foundFields.Add(field);
                }
                names = found.ToArray();
                fields = foundFields.ToArray();
            }

            public static ParameterFields Of(Type type)
            {
                ParameterFields known = last;
                if (known != null && known.type == type)
                    return known;
                if (!byType.TryGetValue(type, out known))
                {
                    known = new ParameterFields(type);
                    byType[type] = known;
                }
                last = known;
                return known;
            }

            public FieldInfo Find(string name)
            {
                for (int i = 0; i < names.Length; ++i)
                    if (names[i] == name)
                        return fields[i];
                return null;
            }
        }
    }

    public class AssetBaseInfo
    {
        public string name;
        public SwfMovie movie;
        public int kind;
        public int characterId;

        public static int SpriteKind;
        public static int BitmapKind;
        public static int FontKind;

        static AssetBaseInfo()
        {
            SpriteKind = 0;
            BitmapKind = 1;
            FontKind = 2;
        }
    }

    public class SwfPlacement
    {
        public SwfPlacementTransform transform;
        public string name;
        public SwfTextProperties textProperties;
        public string secondName;
        public int placementKind;
        public int characterId;
        public int depth;
        public int reservedA;
        public int reservedB;
        public int reservedC;
        public int shaderMode;
        public Color colour;

        public const int Flag1 = 1, Flag2 = 2, Flag4 = 4, Flag8 = 8, Flag16 = 16, Flag32 = 32, Flag64 = 64, Flag128 = 128;
        public const int ShapeKind = 1, SpriteKind = 1, BitmapKind = 2;
        public const int TextKind = 3;
    }

    public class SwfFrame
    {
        List<SwfPlacement> placementRecords;
        List<SwfFrameAction> actionRecords;
        // A frame as read keeps its placements' values and its action list's bytes in the
        // read's store until its records are asked for; they are made once, and the frame
        // then holds them like any other.
        SwfFrameStore store;
        int storedFrame;
        bool placementsStored;
        bool actionsStored;

        public SwfFrame() { placementRecords = new List<SwfPlacement>(); }

        internal SwfFrame(SwfFrameStore store, int storedFrame)
        {
            this.store = store;
            this.storedFrame = storedFrame;
            placementsStored = true;
        }

        public List<SwfPlacement> placements
        {
            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
            get
            {
                if (placementsStored)
                    MakeStoredPlacements();
                return placementRecords;
            }
            set
            {
                placementsStored = false;
                placementRecords = value;
                LetStoreGo();
            }
        }

        public string frameName;
        public SwfEventHandler script;
        public int reserved;

        public List<SwfFrameAction> actions
        {
            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
            get
            {
                if (actionsStored)
                    MakeStoredActions();
                return actionRecords;
            }
            set
            {
                actionsStored = false;
                actionRecords = value;
                LetStoreGo();
            }
        }

        // The action list is in the store; it is read again when asked for.
        internal void StoreActions() { actionsStored = true; }

        // Makes the records of whatever the store still keeps.
        internal void MakeStoredRecords()
        {
            if (placementsStored)
                MakeStoredPlacements();
            if (actionsStored)
                MakeStoredActions();
        }

        void MakeStoredPlacements()
        {
            placementRecords = store.MakePlacements(storedFrame);
            placementsStored = false;
            LetStoreGo();
        }

        void MakeStoredActions()
        {
            actionRecords = store.MakeActions(storedFrame);
            actionsStored = false;
            LetStoreGo();
        }

        void LetStoreGo()
        {
            if (!placementsStored && !actionsStored)
                store = null;
        }

        // The characters the placements show, in order, added to ids; no records are made.
        internal void PlacedCharacters(List<int> ids)
        {
            if (placementsStored)
            {
                store.CharacterIds(storedFrame, ids);
                return;
            }
            foreach (SwfPlacement placement in placementRecords)
                ids.Add(placement.characterId);
        }
    }

    public class SwfSpriteDefinition : AssetBaseInfo
    {
        public List<SwfFrame> frames = new List<SwfFrame>();
        public Dictionary<string, int> labels = new Dictionary<string, int>();
        public SwfRect nineSliceGrid;
        public bool isImport;
        public bool reservedFlag;

        public const uint ImportFlag = 1;
        public const uint GridFlag = 2;

        public SwfSpriteDefinition() { kind = SpriteKind; }

        // The records of every frame, made now rather than when a frame is first entered: a
        // clip that plays the sprite then allocates nothing for them.
        internal void MakeStoredRecords()
        {
            for (int i = 0; i < frames.Count; ++i)
            {
                SwfFrame frame = frames[i];
                if (frame != null)
                    frame.MakeStoredRecords();
            }
        }
    }

    public class SwfBitmapDefinition : AssetBaseInfo
    {
        public Rect sourceRect;
        public Rect bounds;
        public string textureName;
        public float bitmapScale = 1.0f;
        public int reservedA = 1;
        public int reservedB = -1;
        public byte[] imageData;
        public Material material;
        public Rect uvRect;
        public bool reservedFlag;

        public SwfBitmapDefinition() { kind = BitmapKind; }
    }

    public class BitmapFontCharInfo
    {
        public char character;
        public int bitmapId;
        public float offsetY;
        public float advance;
        public float height;
        public float bearing;
        public float bandOffset;
        public float offsetX;
        public SwfBitmapDefinition bitmap;
        public Rect textureRect;
    }

    public class SwfFontDefinition : AssetBaseInfo
    {
        public Dictionary<char, BitmapFontCharInfo> glyphs = new Dictionary<char, BitmapFontCharInfo>();
        public float reservedSize;
        public float size;
        public float defaultLetterSpacing;
        public string faceName;
        public string styleNote;
        public string initialText;
        public int alignment;
        public int referenceMode;
        public float glyphScale;
        public float spaceAdvance;
        public Color colour;
        public int reservedA;
        public int reservedB;
        public int reservedC;
        public int colouredGlyphs;
        public string[] notes;

        public SwfFontDefinition() { kind = FontKind; }
    }

    // The in-memory form of a prepared movie, shared read-only by every clip of it.
    public class SwfMovie : SwfEventDispatcher
    {
        public SwfMaterialCache materialCache;
        public Dictionary<int, AssetBaseInfo> characters = new Dictionary<int, AssetBaseInfo>();
        // Whether the character table was written since the mark, for every clip of the movie.
        internal readonly SwfTableProbe<AssetBaseInfo> charactersProbe = new SwfTableProbe<AssetBaseInfo>();
        // Characters in file order; the table keeps the first of a repeated id.
        public List<AssetBaseInfo> characterOrder = new List<AssetBaseInfo>();
        public string name;
        public string trailer;
        public SwfAssetSource source;
        public AssetBundle bundle;
        public int version;

        public SwfSpriteDefinition GetSprite(int characterId)
        {
            AssetBaseInfo found;
            characters.TryGetValue(characterId, out found);
            return found as SwfSpriteDefinition;
        }

        public SwfBitmapDefinition GetBitmap(int characterId)
        {
            AssetBaseInfo found;
            if (!characters.TryGetValue(characterId, out found))
            {
                Debug.LogWarning("Movie has no bitmap character " + characterId);
                return null;
            }
            return found as SwfBitmapDefinition;
        }

        // Every clip set-up searches the characters. The search runs over the sprites of the list
        // as last seen, taken again whenever the list was replaced or written since (an
        // enumerator run to its end throws at its next step after any write): an entry's run-time
        // type is fixed, and each name is read from its sprite at every search. The name object a
        // sprite last had is kept with that name's key, so that a search reads the characters of
        // no name it cannot match (a renamed sprite's new name is keyed once).
        public SwfSpriteDefinition FindSpriteByName(string spriteName)
        {
            SwfSpriteDefinition[] sprites = SpritesInOrder();
            string[] keyed = keyedNames;
            int[] keys = nameKeys;
            int key = NameKey(spriteName);
            for (int i = 0; i < sprites.Length; ++i)
            {
                SwfSpriteDefinition sprite = sprites[i];
                string name = sprite.name;
                if ((object)name == (object)spriteName)
                    return sprite;
                if ((object)name != (object)keyed[i])
                {
                    keys[i] = NameKey(name);
                    keyed[i] = name;
                }
                if (keys[i] == key && string.Equals(name, spriteName))
                    return sprite;
            }
            return null;
        }

        // Equal names have equal keys (the length and the last character).
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        static int NameKey(string name)
        {
            if (name == null)
                return 0;
            int length = name.Length;
            return length == 0 ? 0 : ((length & 0x7fff) << 16) | name[length - 1];
        }

        List<AssetBaseInfo> spritesOf;
        SwfSpriteDefinition[] spritesInOrder;
        List<AssetBaseInfo>.Enumerator spritesEnd;
        // Per sprite of spritesInOrder: the name object its key was last taken from, and the key.
        string[] keyedNames;
        int[] nameKeys;

        SwfSpriteDefinition[] SpritesInOrder()
        {
            List<AssetBaseInfo> order = characterOrder;
            if (spritesInOrder != null && (object)order == (object)spritesOf && SpritesUnwritten())
                return spritesInOrder;
            spritesInOrder = null;
            // The sprites alone, so that a search passes over no other character.
            int count = order.Count;
            int spriteCount = 0;
            for (int i = 0; i < count; ++i)
                if (order[i] is SwfSpriteDefinition)
                    ++spriteCount;
            SwfSpriteDefinition[] sprites = new SwfSpriteDefinition[spriteCount];
            spriteCount = 0;
            for (int i = 0; i < count; ++i)
            {
                SwfSpriteDefinition sprite = order[i] as SwfSpriteDefinition;
                if (sprite != null)
                    sprites[spriteCount++] = sprite;
            }
            spritesEnd = order.GetEnumerator();
            while (spritesEnd.MoveNext())
            {
            }
            spritesOf = order;
            keyedNames = new string[spriteCount];
            nameKeys = new int[spriteCount];
            spritesInOrder = sprites;
            return sprites;
        }

        bool SpritesUnwritten()
        {
            try
            {
                spritesEnd.MoveNext();
                return true;
            }
            catch (System.InvalidOperationException)
            {
                return false;
            }
        }

        public T FindCharacterByName<T>(string characterName) where T : AssetBaseInfo
        {
            foreach (AssetBaseInfo c in characterOrder)
            {
                T typed = c as T;
                if (typed != null && c.name != null && c.name == characterName)
                    return typed;
            }
            return null;
        }
    }

    public class SwfMovieReference
    {
        public string movieName;
        public string symbolName;
        public string startFrame;

        public SwfMovieReference(string reference)
        {
            if (reference == null)
                return;
            string[] parts = reference.Split(SwfFormatNames.ReferenceSeparator);
            movieName = parts[0];
            if (parts.Length > 1)
                symbolName = parts[1];
            if (parts.Length > 2)
                startFrame = parts[2];
        }
    }
}
