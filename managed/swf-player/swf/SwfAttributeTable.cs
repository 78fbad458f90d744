using System.Collections;
using OrvexEngine;

namespace tessmar.swf
{
    // A typed view over a table of named values; a getter returns the value only when
    // it has exactly the asked type.
    public class SwfAttributeTable
    {
        public Hashtable table;

        public SwfAttributeTable() { table = new Hashtable(); }

        public SwfAttributeTable(Hashtable values) { table = values ?? new Hashtable(); }

        public object Get(object key) { return Get(key, null); }

        public object Get(object key, object fallback)
        {
            if (key == null || !table.ContainsKey(key))
                return fallback;
            return table[key];
        }

        public Rect GetRect(object key) { return GetRect(key, new Rect(0, 0, 0, 0)); }
        public Rect GetRect(object key, Rect fallback) { object v = Get(key); return v is Rect ? (Rect)v : fallback; }

        public float GetFloat(object key) { return GetFloat(key, 0f); }
        public float GetFloat(object key, float fallback) { object v = Get(key); return v is float ? (float)v : fallback; }

        public int GetInt(object key) { return GetInt(key, 0); }
        public int GetInt(object key, int fallback) { object v = Get(key); return v is int ? (int)v : fallback; }

        public string GetString(object key) { return GetString(key, null); }
        public string GetString(object key, string fallback) { string v = Get(key) as string; return v ?? fallback; }

        public Vector2 GetVector2(object key) { return GetVector2(key, Vector2.zero); }
        public Vector2 GetVector2(object key, Vector2 fallback) { object v = Get(key); return v is Vector2 ? (Vector2)v : fallback; }

        public bool GetBool(object key) { return GetBool(key, false); }
        public bool GetBool(object key, bool fallback) { object v = Get(key); return v is bool ? (bool)v : fallback; }

        public void Set(object key, object value) { table[key] = value; }

        public bool IsString(object key) { return Get(key) is string; }
        public bool IsBool(object key) { return Get(key) is bool; }

        public bool Has(object key) { return key != null && table.ContainsKey(key); }
    }
}
