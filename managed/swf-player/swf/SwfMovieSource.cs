using System;
using System.Collections.Generic;
using System.IO;
using OrvexEngine;

namespace tessmar.swf
{
    // Finds a movie's bytes and the materials of its bitmaps.
    public interface SwfAssetSource
    {
        SwfMovie LoadMovie(string name);
        Material LoadBitmapMaterial(object clip, SwfMovie movie, SwfPlacement placement, SwfBitmapDefinition bitmap);
        Material LoadGlyphMaterial(SwfMovie movie, SwfBitmapDefinition bitmap);
    }

    public class SwfAssetEntry
    {
        public string name;
        public Texture texture;
        public TextAsset textAsset;
    }

    // Movies from preloaded entries, asset bundles or the engine's resource folders,
    // read once per name.
    public class SwfMovieSource : SwfAssetSource
    {
        public List<AssetBundle> bundles = new List<AssetBundle>();
        public SwfAssetEntry[] entries;
        public bool useEntries;
        public bool useBundles;
        public bool useResources = true;

        // A movie lives in a folder of its own name, in a file of its own name; a variant
        // is appended to both.
        public static string BuildMoviePath(string name, string variant)
        {
            string file = PlatformFileName(name);
            if (variant != null)
                return SwfTimelineClip.pathPrefix + name + SwfFormatNames.VariantSeparator + variant
                    + SwfFormatNames.FolderSeparator + file + SwfFormatNames.VariantSeparator + variant;
            return SwfTimelineClip.pathPrefix + name + SwfFormatNames.FolderSeparator + file;
        }

        static string PlatformFileName(string path)
        {
            int cut = path.LastIndexOf(Path.DirectorySeparatorChar);
            return cut < 0 ? path : path.Substring(cut + 1);
        }

        public static string FileName(string path)
        {
            int cut = path.LastIndexOf(SwfFormatNames.FolderSeparator);
            return cut < 0 ? path : path.Substring(cut + 1);
        }

        public SwfMovie LoadMovie(string name)
        {
            SwfMovie cached;
            if (CachedMovie(name, out cached))
                return cached;
            string variant = SwfTimelineClip.pathVariant;
            string path = BuildMoviePath(name, variant);
            TextAsset text = null;
            AssetBundle from = null;
            if (useEntries && entries != null)
            {
                text = EntryText(path);
            }
            else if (useBundles)
            {
                foreach (AssetBundle bundle in bundles)
                {
                    if (variant != null)
                        text = bundle.Load(FileName(path), typeof(TextAsset)) as TextAsset;
                    if (text == null)
                    {
                        path = BuildMoviePath(name, null);
                        text = bundle.Load(FileName(path), typeof(TextAsset)) as TextAsset;
                    }
                    if (text != null)
                    {
                        from = bundle;
                        break;
                    }
                }
            }
            else if (useResources)
            {
                if (variant != null)
                    text = Resources.Load(path, typeof(TextAsset)) as TextAsset;
                if (text == null)
                {
                    path = BuildMoviePath(name, null);
                    text = Resources.Load(path, typeof(TextAsset)) as TextAsset;
                }
            }
            if (text == null)
            {
                Debug.LogError("Movie '" + name + "' not found at '" + path + "'");
                return null;
            }
            return ReadMovie(this, text, name, path, from);
        }

        // The last movies found in the cache while it stays unwritten: a stage set up again for
        // the movie it showed finds it by comparing the name with a few, without hashing it. A
        // cache of another comparer is always asked.
        const int RememberedMovies = 4;
        static readonly SwfTableProbe<string, SwfMovie> cacheProbe = new SwfTableProbe<string, SwfMovie>();
        static readonly string[] foundNames = new string[RememberedMovies];
        static readonly SwfMovie[] foundMovies = new SwfMovie[RememberedMovies];
        static int nextFound;
        static bool ordinalCache;

        static bool CachedMovie(string name, out SwfMovie movie)
        {
            Dictionary<string, SwfMovie> cache = SwfTimelineClip.movieCache;
            if (cacheProbe.Unwritten(cache))
            {
                for (int i = 0; i < RememberedMovies; ++i)
                {
                    string found = foundNames[i];
                    if (found != null && ((object)found == (object)name || string.Equals(found, name)))
                    {
                        movie = foundMovies[i];
                        return true;
                    }
                }
            }
            else
            {
                ForgetFoundMovies();
                cacheProbe.Mark(cache);
                ordinalCache = cache != null && cache.Comparer == EqualityComparer<string>.Default;
            }
            if (!cache.TryGetValue(name, out movie))
                return false;
            if (ordinalCache)
            {
                foundNames[nextFound] = name;
                foundMovies[nextFound] = movie;
                nextFound = (nextFound + 1) % RememberedMovies;
            }
            return true;
        }

        // The cache replaced: the old movies are not held here.
        internal static void ForgetFoundMovies()
        {
            Array.Clear(foundNames, 0, RememberedMovies);
            Array.Clear(foundMovies, 0, RememberedMovies);
            cacheProbe.Forget();
        }

        TextAsset EntryText(string path)
        {
            foreach (SwfAssetEntry entry in entries)
                if (entry != null && entry.name == path && entry.textAsset != null)
                    return entry.textAsset;
            return null;
        }

        public static SwfMovie ReadMovie(SwfAssetSource source, TextAsset textAsset, string name, string path, AssetBundle bundle)
        {
            SwfMovie movie;
            try
            {
                movie = new SwfMovieReader().Read(SwfMovieReader.ReaderOver(textAsset.bytes), path + SwfFormatNames.MovieSeparator);
            }
            catch (EndOfStreamException)
            {
                Debug.LogError("Movie '" + name + "' ends early");
                return null;
            }
            catch (Exception e)
            {
                Debug.LogError("Movie '" + name + "' could not be read: " + e.Message);
                return null;
            }
            if (movie == null)
            {
                Debug.LogError("Movie '" + name + "' could not be read");
                return null;
            }
            movie.materialCache = SwfMaterialCache.Instance();
            movie.source = source;
            movie.bundle = bundle;
            SwfTimelineClip.movieCache[name] = movie;
            if ((SwfTimelineClip.debugFlags & SwfTimelineClip.LogMovies) != 0)
                Debug.Log("Movie '" + name + "' loaded, debug flags " + SwfTimelineClip.debugFlags);
            return movie;
        }

        public Material LoadBitmapMaterial(object clip, SwfMovie movie, SwfPlacement placement, SwfBitmapDefinition bitmap)
        {
            return TextureMaterial(movie, bitmap);
        }

        public Material LoadGlyphMaterial(SwfMovie movie, SwfBitmapDefinition bitmap)
        {
            return TextureMaterial(movie, bitmap);
        }

        Material TextureMaterial(SwfMovie movie, SwfBitmapDefinition bitmap)
        {
            SwfMaterialCache cache = movie.materialCache ?? SwfMaterialCache.Instance();
            string key = movie.name + bitmap.textureName;
            if (movie.bundle != null)
                return cache.LoadFromBundle(movie.bundle, FileName(key));
            if (useEntries && entries != null)
                foreach (SwfAssetEntry entry in entries)
                    if (entry != null && entry.name == key && entry.texture != null)
                        return cache.GetOrCreateMaterial(key, entry.texture);
            return cache.LoadFromResources(key);
        }
    }
}
