using System;
using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;
using Object = OrvexEngine.Object;

namespace tessmar.swf
{
    // Loads movie textures and hands out one material per texture key.
    public interface SwfTextureProvider
    {
        void ReleaseAll();
        Material LoadFromResources(string key);
        Material GetOrCreateMaterial(string key, Texture texture);
        Material LoadFromBundle(AssetBundle bundle, string key);
        Material CreateMaterial(string key, Texture texture);
    }

    public class SwfMaterialCache : SwfTextureProvider
    {
        Dictionary<string, Material> materials;
        Dictionary<string, Texture> textures;

        public static SwfMaterialCache instance;
        public static bool unloadInEditor;
        public static string textureShaderName = "swfplayer/shaders/texture";
        public static string colourShaderName = "swfplayer/shaders/colour";
        public static string overrideShaderName = "swfplayer/shaders/override";
        public static string auxiliaryShaderName = "swfplayer/shaders/mask";
        public static Shader textureShader;
        public static Shader colourShader;
        public static Shader overrideShader;
        public static Shader auxiliaryShader;
        // Movies this cache served, so that ReleaseAll keeps what their bitmaps draw with.
        readonly List<WeakReference> movies = new List<WeakReference>();
        // Every material made, so that the ones left over can go before their textures.
        readonly List<Material> made = new List<Material>();
        // The override shader's stand-in for each source material: shared, so that quads of
        // one material still batch. The quads that took a stand-in keep it through a release.
        readonly Dictionary<Material, Material> overrides = new Dictionary<Material, Material>();

        public const string MaskTextureProperty = "_MaskTex";
        public const string MaskMatrixProperty = "_MaskMatrix";
        public const string MaskOffsetXProperty = "_MaskOffsetX";
        public const string MaskOffsetYProperty = "_MaskOffsetY";

        public SwfMaterialCache()
        {
            materials = new Dictionary<string, Material>();
            textures = new Dictionary<string, Texture>();
            instance = this;
            textureShader = LoadShader(textureShaderName);
            colourShader = LoadShader(colourShaderName);
            overrideShader = LoadShader(overrideShaderName);
            auxiliaryShader = LoadShader(auxiliaryShaderName);
        }

        public static SwfMaterialCache Instance() { return instance ?? new SwfMaterialCache(); }

        static Shader LoadShader(string path)
        {
            Shader shader = Resources.Load(path, typeof(Shader)) as Shader;
            if (shader == null)
                Debug.LogError("Movie shader '" + path + "' is missing from the resources");
            return shader;
        }

        Material MakeMaterial(string key, Texture texture)
        {
            Material material = new Material(textureShader);
            material.color = new Color(1, 1, 1, 1);
            material.name = key;
            texture.name = key;
            material.mainTexture = texture;
            made.Add(material);
            return material;
        }

        Material Cached(string key)
        {
            Material found;
            if (materials.TryGetValue(key, out found) && found != null)
                return found;
            return null;
        }

        void LogLoad(string key)
        {
            if ((SwfTimelineClip.debugFlags & SwfTimelineClip.LogTextures) != 0)
                Debug.Log("Movie texture '" + key + "' loading");
        }

        Material Store(string key, Texture texture)
        {
            Material material = MakeMaterial(key, texture);
            materials[key] = material;
            textures[key] = texture;
            return material;
        }

        public Material LoadFromResources(string key)
        {
            return LoadOnce(key, () => Resources.Load(key, typeof(Texture)) as Texture,
                            "Movie texture '" + key + "' is not in the resources");
        }

        public Material LoadFromBundle(AssetBundle bundle, string key)
        {
            return LoadOnce(key, () => bundle.Load(key, typeof(Texture)) as Texture,
                            "Movie texture bundle '" + bundle + "' has no texture '" + key + "'");
        }

        // The cached material of the key, else one for the texture that load finds.
        Material LoadOnce(string key, Func<Texture> load, string missing)
        {
            Material cached = Cached(key);
            if (cached != null)
                return cached;
            LogLoad(key);
            Texture texture = load();
            if (texture == null)
            {
                Debug.Log(missing);
                return null;
            }
            return Store(key, texture);
        }

        public Material GetOrCreateMaterial(string key, Texture texture)
        {
            Material cached = Cached(key);
            if (cached != null)
                return cached;
            LogLoad(key);
            Material material = MakeMaterial(key, texture);
            materials[key] = material;
            return material;
        }

        public Material CreateMaterial(string key, Texture texture)
        {
            return Store(key, texture);
        }

        // One material on the override shader per source material, with its main texture.
        public Material OverrideMaterialFor(Material source)
        {
            Material found;
            if (overrides.TryGetValue(source, out found) && found != null)
                return found;
            found = new Material(overrideShader);
            found.name = source.name;
            found.mainTexture = source.mainTexture;
            overrides[source] = found;
            return found;
        }

        // One material on the mask shader per sprite and source material: its mask
        // parameters depend on where the sprite stands.
        public Material MaskMaterialFor(DisplaySprite sprite, Material source, Texture maskTexture)
        {
            if (sprite.maskMaterials == null)
                sprite.maskMaterials = new Dictionary<Material, Material>();
            Material found;
            if (!sprite.maskMaterials.TryGetValue(source, out found) || found == null)
            {
                found = new Material(auxiliaryShader);
                found.name = source.name;
                found.mainTexture = source.mainTexture;
                sprite.maskMaterials[source] = found;
            }
            if (found.GetTexture(MaskTextureProperty) != maskTexture)
                found.SetTexture(MaskTextureProperty, maskTexture);
            return found;
        }

        // The material that one of the sprite's mask stand-ins was made from, else the material
        // itself. A quad masked under an override holds the mask stand-in of its override
        // stand-in; put back to that source, the override finds its own stand-in again.
        public static Material MaskSourceOf(DisplaySprite sprite, Material material)
        {
            if (sprite.maskMaterials == null)
                return material;
            foreach (KeyValuePair<Material, Material> entry in sprite.maskMaterials)
                if ((object)entry.Value == (object)material)
                    return entry.Key;
            return material;
        }

        internal void Track(SwfMovie movie)
        {
            movies.Add(new WeakReference(movie));
        }

        // A texture that a bitmap of a movie still alive draws with stays loaded, so a
        // clip that is shown keeps drawing; the cache's other materials of a texture that
        // goes are destroyed first, as the engine keeps what a material uses. The next
        // lookup of a key makes a new material.
        public void ReleaseAll()
        {
            overrides.Clear();
            if (!Application.isEditor || unloadInEditor)
            {
                Dictionary<Texture, bool> loaded = new Dictionary<Texture, bool>();
                foreach (Object o in Resources.FindObjectsOfTypeAll(typeof(Texture)))
                    loaded[(Texture)o] = true;
                Dictionary<Texture, bool> inUse = TexturesOfLiveMovies();
                Dictionary<Texture, bool> leaving = new Dictionary<Texture, bool>();
                foreach (KeyValuePair<string, Texture> entry in textures)
                    if (entry.Value != null && loaded.ContainsKey(entry.Value) && !inUse.ContainsKey(entry.Value))
                        leaving[entry.Value] = true;
                foreach (Material material in made)
                    if (material != null && material.mainTexture != null && leaving.ContainsKey(material.mainTexture))
                        Object.DestroyImmediate(material);
                made.RemoveAll(IsDestroyed);
                foreach (Texture texture in leaving.Keys)
                    Resources.UnloadAsset(texture);
            }
            materials = new Dictionary<string, Material>();
            textures = new Dictionary<string, Texture>();
            Resources.UnloadUnusedAssets();
        }

        static bool IsDestroyed(Material material) { return material == null; }

        // Only the class library's core assembly runs ahead of time here: no sets.
        Dictionary<Texture, bool> TexturesOfLiveMovies()
        {
            Dictionary<Texture, bool> inUse = new Dictionary<Texture, bool>();
            movies.RemoveAll(IsCollected);
            foreach (WeakReference reference in movies)
            {
                SwfMovie movie = reference.Target as SwfMovie;
                if (movie == null)
                    continue;
                foreach (AssetBaseInfo character in movie.characterOrder)
                {
                    SwfBitmapDefinition bitmap = character as SwfBitmapDefinition;
                    if (bitmap != null && bitmap.material != null && bitmap.material.mainTexture != null)
                        inUse[bitmap.material.mainTexture] = true;
                }
            }
            return inUse;
        }

        static bool IsCollected(WeakReference reference) { return !reference.IsAlive; }

        public static Vector2 PixelToUv(Material material, Vector2 point)
        {
            Texture texture = material == null ? null : material.mainTexture;
            if (texture == null)
            {
                Debug.LogWarning("Movie material has no texture to measure");
                return point;
            }
            int width = texture.width;
            int height = texture.height;
            if (width == 0 || height == 0)
                return point;
            return new Vector2((float)((double)point.x / width), (float)((double)point.y / height));
        }

        // An embedded image gets a texture of its own and a material under the movie's
        // key. The engine shows a placeholder for bytes it cannot decode, so an image
        // whose decoded size differs from the size its header gives, or that has no PNG
        // or JPEG header at all, leaves the bitmap without a material.
        internal void AttachEmbeddedImage(SwfMovie movie, SwfBitmapDefinition bitmap)
        {
            int width, height;
            if (!SwfImageHeader.TryReadSize(bitmap.imageData, out width, out height))
            {
                Debug.LogWarning("Movie bitmap '" + bitmap.textureName + "' carries no PNG or JPEG image");
                return;
            }
            Texture2D texture = new Texture2D(0, 0);
            // Named before it loads, so that the engine's refusal of an image names it too.
            texture.name = movie.name + bitmap.textureName;
            texture.LoadImage(bitmap.imageData);
            if (texture.width != width || texture.height != height)
            {
                Debug.LogWarning("Movie bitmap '" + bitmap.textureName + "' carries an image that does not decode");
                // Nothing else holds it, and a deferred destroy waits for a frame that a
                // reader running outside the player loop never reaches.
                Object.DestroyImmediate(texture);
                return;
            }
            Material material = CreateMaterial(movie.name + bitmap.textureName, texture);
            bitmap.material = material;
            Vector2 origin = PixelToUv(material, new Vector2(bitmap.sourceRect.x, bitmap.sourceRect.y));
            Vector2 size = PixelToUv(material, new Vector2(bitmap.sourceRect.width, bitmap.sourceRect.height));
            bitmap.uvRect = new Rect(origin.x, origin.y, size.x, size.y);
        }
    }

    // The pixel size that a PNG or JPEG image announces in its header.
    public static class SwfImageHeader
    {
        public static bool TryReadSize(byte[] data, out int width, out int height)
        {
            width = height = 0;
            if (data == null)
                return false;
            if (data.Length >= 24 && data[0] == 0x89 && data[1] == (byte)'P' && data[2] == (byte)'N' && data[3] == (byte)'G'
                && data[12] == (byte)'I' && data[13] == (byte)'H' && data[14] == (byte)'D' && data[15] == (byte)'R')
            {
                width = BigEndian(data, 16, 4);
                height = BigEndian(data, 20, 4);
                return width > 0 && height > 0;
            }
            if (data.Length < 4 || data[0] != 0xFF || data[1] != 0xD8)
                return false;
            // Walk the JPEG segments to the first frame header.
            int at = 2;
            while (at + 9 < data.Length)
            {
                if (data[at] != 0xFF)
                    return false;
                int marker = data[at + 1];
                int length = BigEndian(data, at + 2, 2);
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                {
                    height = BigEndian(data, at + 5, 2);
                    width = BigEndian(data, at + 7, 2);
                    return width > 0 && height > 0;
                }
                if (length < 2)
                    return false;
                at += 2 + length;
            }
            return false;
        }

        static int BigEndian(byte[] data, int at, int count)
        {
            int value = 0;
            for (int i = 0; i < count; ++i)
                value = (value << 8) | data[at + i];
            return value;
        }
    }
}
