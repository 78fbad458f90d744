using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using OrvexEngine;
using tessmar.swf;

namespace tessmar
{
    public delegate void PreloaderCallback(SwfBackgroundPreloader preloader);

    // Loads one movie and then the textures of its bitmaps over many frames, with pauses
    // in between, into the movie table and the material cache where normal loading
    // finds them; destroys its game object when done.
    public class SwfBackgroundPreloader : MonoBehaviour
    {
        public string path;
        public SwfMovie movie;
        public PreloaderCallback onComplete;
        public PreloaderCallback onProgress;
        public float startDelay = defaultStartDelay;
        public float stepDelay = defaultStepDelay;
        public bool done;
        public bool failed;
        public bool delayStart = true;
        public bool verbose;
        public bool logErrors = true;
        public int batchSize = 4;
        public bool loading;
        public int total;
        public int progress;

        public static float defaultStartDelay;
        public static float defaultStepDelay;

        static SwfBackgroundPreloader()
        {
            defaultStartDelay = 0.65f;
            defaultStepDelay = 0.65f;
        }

        const string NamePrefix = "Preloading movie from '";
        const string NameSuffix = "'";
        const string FailureText = "Background preload failed for: ";

        public static SwfBackgroundPreloader Create(string path)
        {
            GameObject holder = new GameObject(NamePrefix + path + NameSuffix);
            SwfBackgroundPreloader preloader = holder.AddComponent<SwfBackgroundPreloader>();
            preloader.path = path;
            return preloader;
        }

        IEnumerator Start() { return PreloadRoutine(); }

        void Update()
        {
            if (done)
                Destroy(gameObject);
        }

        public void Fail()
        {
            if (logErrors)
                Debug.LogError(FailureText + path);
            done = true;
            failed = true;
            loading = false;
            if (onComplete != null)
                onComplete(this);
        }

        IEnumerator PreloadRoutine()
        {
            loading = true;
            total = -1;
            if (delayStart)
                yield return new WaitForSeconds(startDelay);
            if (verbose)
                Debug.Log("Preloading movie " + path);
            SwfMovie cached;
            if (SwfTimelineClip.movieCache.TryGetValue(path, out cached))
            {
                movie = cached;
            }
            else
            {
                string resourcePath = SwfMovieSource.BuildMoviePath(path, SwfTimelineClip.pathVariant);
                TextAsset text = null;
                if (SwfTimelineClip.pathVariant != null)
                    text = Resources.Load(resourcePath, typeof(TextAsset)) as TextAsset;
                if (text == null)
                {
                    resourcePath = SwfMovieSource.BuildMoviePath(path, null);
                    text = Resources.Load(resourcePath, typeof(TextAsset)) as TextAsset;
                }
                if (text == null)
                {
                    Debug.LogError("Movie '" + path + "' to preload not found at '" + resourcePath + "'");
                    Fail();
                    yield break;
                }
                // Named by its resource path, as normal loading names it, so that its
                // texture keys are the ones normal loading looks up.
                movie = new SwfMovie();
                IEnumerator reading = new SwfMovieReader().ReadIncrementally(
                    SwfMovieReader.ReaderOver(text.bytes), resourcePath + SwfFormatNames.MovieSeparator, movie, batchSize);
                // The reading runs here, a batch a frame, so that a damaged movie ends the
                // preload as a failure instead of leaving it waiting.
                while (true)
                {
                    string error = null;
                    bool more = false;
                    try { more = reading.MoveNext(); }
                    catch (Exception e) { error = e.Message; }
                    if (error != null)
                    {
                        Debug.LogError("Movie '" + path + "' could not be preloaded: " + error);
                        movie = null;
                        Fail();
                        yield break;
                    }
                    if (!more)
                        break;
                    yield return null;
                }
                if (verbose)
                    Debug.Log("Preloaded movie " + path);
                movie.materialCache = SwfMaterialCache.Instance();
                movie.source = SwfTimelineClip.defaultSource;
                SwfTimelineClip.movieCache[path] = movie;
                if ((SwfTimelineClip.debugFlags & SwfTimelineClip.LogMovies) != 0)
                    Debug.Log("Movie preloaded: " + path + ", " + SwfTimelineClip.debugFlags);
            }

            List<string> keys = new List<string>();
            total = 0;
            foreach (AssetBaseInfo character in movie.characterOrder)
            {
                SwfBitmapDefinition bitmap = character as SwfBitmapDefinition;
                if (bitmap == null)
                    continue;
                string key = movie.name + bitmap.textureName;
                if (!keys.Contains(key))
                {
                    keys.Add(key);
                    ++total;
                }
            }
            yield return new WaitForSeconds(stepDelay);
            for (int i = 0; i < keys.Count; ++i)
            {
                if (verbose)
                    Debug.Log("Preloading texture " + keys[i] + ", " + i + ", " + keys.Count);
                (movie.materialCache ?? SwfMaterialCache.Instance()).LoadFromResources(keys[i]);
                ++progress;
                if (onProgress != null)
                    onProgress(this);
                yield return new WaitForSeconds(stepDelay);
            }
            done = true;
            loading = false;
            progress = total;
            if (onComplete != null)
                onComplete(this);
        }
    }
}
