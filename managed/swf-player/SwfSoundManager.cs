using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using tessmar.events;

namespace tessmar
{
    // Where the sound manager gets its clips by name.
    public interface SwfSoundClipSource
    {
        SoundLoadHandle Load(string name);
    }

    // One clip request: the clip, once there; `loadCompleted` when it arrived later.
    public class SoundLoadHandle : SwfEventDispatcher
    {
        public AudioClip clip;
        public bool fromResources;
    }

    // The library's sound service: effects and music by clip name, each on a game object
    // of its own, finished players kept for reuse, music cross-faded, both switchable.
    public class SwfSoundManager : MonoBehaviour, SwfSoundClipSource
    {
        public List<SwfSoundPlayer> activePlayers = new List<SwfSoundPlayer>();
        public List<SwfSoundPlayer> idlePlayers = new List<SwfSoundPlayer>();
        public Dictionary<string, SoundLoadHandle> clipCache = new Dictionary<string, SoundLoadHandle>();
        public SwfSoundPlayer currentMusic;
        public SwfSoundPlayer fadingMusic;
        public string requestedMusic;
        public string resumeMusic;
        public float masterVolume = 1.0f;
        bool soundOn = true;
        bool musicOn = true;

        public static int maxPooledPlayers;
        public static int maxPlayersPerClip;
        public static int defaultMusicFade;
        public static string managerObjectName;
        public static SwfSoundClipSource clipSourceOverride;
        public static Component listenerObject;
        static SwfSoundManager instance;
        public static bool twoDimensionalSounds;

        static SwfSoundManager()
        {
            maxPooledPlayers = 2;
            maxPlayersPerClip = 8;
            defaultMusicFade = 2;
            managerObjectName = "SoundManager";
        }

        public static SwfSoundManager Instance
        {
            get
            {
                if (instance != null)
                    return instance;
                instance = (SwfSoundManager)FindFirstObjectOfType(typeof(SwfSoundManager));
                return instance;
            }
        }

        public static SwfSoundManager CreateInstance() { return CreateInstance(false); }

        public static SwfSoundManager CreateInstance(bool persistent)
        {
            if (Instance != null)
                return Instance;
            GameObject holder = new GameObject(managerObjectName);
            holder.AddComponent<SwfSoundManager>();
            if (persistent)
                DontDestroyOnLoad(holder);
            return Instance;
        }

        public static SwfSoundClipSource ClipSource
        {
            get { return clipSourceOverride != null ? clipSourceOverride : Instance; }
        }

        // Clips from the engine's resources: there at once or never.
        public SoundLoadHandle Load(string name)
        {
            SoundLoadHandle handle;
            if (clipCache.TryGetValue(name, out handle))
                return handle;
            handle = new SoundLoadHandle();
            handle.clip = (AudioClip)Resources.Load(name, typeof(AudioClip));
            handle.fromResources = true;
            clipCache[name] = handle;
            return handle;
        }

        // Music.

        public void PlayMusic(string name) { PlayMusic(name, defaultMusicFade, 1.0f); }
        public void PlayMusic(string name, float volume) { PlayMusic(name, defaultMusicFade, volume); }

        public void PlayMusic(string name, float fade, float volume)
        {
            MusicRequest request = new MusicRequest();
            request.owner = this;
            request.fade = fade;
            request.volume = volume;
            if (!musicOn)
            {
                requestedMusic = name;
                return;
            }
            if (currentMusic != null && currentMusic.clip != null && currentMusic.clip.name == name)
                return;
            requestedMusic = name;
            SoundLoadHandle handle = ClipSource.Load(name);
            if (handle.clip != null)
                PlayMusicClip(handle.clip, fade, volume);
            else
                handle.AddListener(CEvent.loadCompleted, request.OnClipLoaded);
        }

        public void PlayMusicClip(AudioClip clip) { PlayMusicClip(clip, defaultMusicFade, 1.0f); }
        public void PlayMusicClip(AudioClip clip, float volume) { PlayMusicClip(clip, defaultMusicFade, volume); }

        public void PlayMusicClip(AudioClip clip, float fade, float volume)
        {
            if (clip == null || (currentMusic != null && currentMusic.clip == clip))
                return;
            FadeOutMusic(fade);
            SwfSoundPlayer p = PlaySoundClip(clip, Vector3.zero, volume);
            if (p == null)
                return;
            if (currentMusic != null)
            {
                if (fadingMusic != null)
                {
                    Destroy(fadingMusic.gameObject);
                    RemovePlayer(fadingMusic);
                }
                fadingMusic = currentMusic;
                fadingMusic.FadeTo(0, fade);
            }
            p.FadeTo(0, 0);
            p.FadeTo(volume * masterVolume, fade);
            p.destroyWhenDone = true;
            p.stopWhenSilent = true;
            p.isMusic = true;
            p.Source().loop = true;
            currentMusic = p;
        }

        public void StopMusic() { FadeOutMusic(defaultMusicFade); }

        public void FadeOutMusic(float fade)
        {
            foreach (Object found in FindObjectsOfType(typeof(SwfSoundPlayer)))
            {
                SwfSoundPlayer player = (SwfSoundPlayer)found;
                if (player.isMusic)
                    player.FadeTo(0, fade);
            }
        }

        // Effects.

        public void PlaySound(string name) { PlaySound(name, 1.0f); }

        public void PlaySound(string name, float volume)
        {
            SoundRequest request = new SoundRequest();
            request.owner = this;
            request.volume = volume;
            Component listener = listenerObject != null ? listenerObject : Camera.main;
            if (listener != null)
                request.position = listener.transform.position;
            if (!soundOn)
                return;
            SoundLoadHandle handle = ClipSource.Load(name);
            if (handle.clip != null)
                PlaySoundClip(handle.clip, Vector3.zero, volume);
            else
                handle.AddListener(CEvent.loadCompleted, request.OnClipLoaded);
        }

        public SwfSoundPlayer PlaySoundClip(AudioClip clip) { return PlaySoundClip(clip, Vector3.zero, 1.0f); }
        public SwfSoundPlayer PlaySoundClip(AudioClip clip, float volume) { return PlaySoundClip(clip, Vector3.zero, volume); }

        public SwfSoundPlayer PlaySoundClip(AudioClip clip, Vector3 position, float volume)
        {
            if (clip == null)
                return null;
            SwfSoundPlayer reused = TakeIdlePlayer(clip.name);
            if (reused != null)
                return reused;
            int playing = 0;
            foreach (SwfSoundPlayer active in activePlayers)
                if (active.clip == clip)
                    ++playing;
            if (playing > maxPlayersPerClip)
                return null;
            GameObject holder = new GameObject(clip.name);
            holder.transform.parent = transform;
            holder.transform.localPosition = position;
            SwfSoundPlayer p = holder.AddComponent<SwfSoundPlayer>();
            AudioSource source = holder.AddComponent<AudioSource>();
            p.clip = clip;
            source.clip = clip;
            p.baseVolume = volume;
            p.unmutedVolume = volume * masterVolume;
            source.volume = volume * masterVolume;
            if (twoDimensionalSounds)
            {
                source.panLevel = 0;
                source.ignoreListenerVolume = true;
            }
            source.Play();
            activePlayers.Add(p);
            return p;
        }

        // A finished player of that clip name plays again, at the volume it was made with.
        SwfSoundPlayer TakeIdlePlayer(string clipName)
        {
            for (int i = 0; i < idlePlayers.Count; ++i)
            {
                SwfSoundPlayer p = idlePlayers[i];
                if (p.gameObject.name != clipName)
                    continue;
                idlePlayers.RemoveAt(i);
                activePlayers.Add(p);
                AudioSource source = p.Source();
                source.volume = p.baseVolume * masterVolume;
                source.Play();
                return p;
            }
            return null;
        }

        public void RemovePlayer(SwfSoundPlayer player) { activePlayers.Remove(player); }

        // Switches.

        public void MuteSounds(bool mute)
        {
            soundOn = !mute;
            foreach (SwfSoundPlayer p in activePlayers)
                if (!p.isMusic)
                    p.SetMuted(mute);
        }

        public void MuteMusic(bool mute)
        {
            musicOn = !mute;
            foreach (SwfSoundPlayer p in activePlayers)
                if (p.isMusic)
                    p.SetMuted(mute);
        }

        public bool soundEnabled
        {
            get { return soundOn; }
            set
            {
                if (value == soundOn)
                    return;
                soundOn = value;
                MuteSounds(!value);
            }
        }

        public bool musicEnabled
        {
            get { return musicOn; }
            set
            {
                if (value == musicOn)
                    return;
                musicOn = value;
                if (!value && !string.IsNullOrEmpty(requestedMusic))
                    resumeMusic = requestedMusic;
                if (value && !string.IsNullOrEmpty(resumeMusic))
                {
                    StopMusic();
                    if (currentMusic != null)
                    {
                        activePlayers.Remove(currentMusic);
                        Destroy(currentMusic.gameObject, defaultMusicFade);
                        currentMusic = null;
                    }
                    musicOn = true;
                    PlayMusic(resumeMusic);
                    resumeMusic = null;
                }
                MuteMusic(!musicOn);
            }
        }

        void Awake() {}

        void Start() {}

        void Update()
        {
            for (int i = 0; i < activePlayers.Count;)
            {
                SwfSoundPlayer p = activePlayers[i];
                if (p.isMusic || !p.clip.isReadyToPlay || p.Source().isPlaying)
                {
                    ++i;
                    continue;
                }
                if (idlePlayers.Count < maxPooledPlayers && !p.destroyWhenDone)
                    idlePlayers.Add(p);
                else
                    Destroy(p.gameObject);
                activePlayers.RemoveAt(i);
            }
            if (fadingMusic != null && fadingMusic.fadeDone)
            {
                Destroy(fadingMusic.gameObject);
                RemovePlayer(fadingMusic);
            }
        }
    }

    // A request that waits for its clip: it plays once the handle has one.
    public abstract class ClipRequest
    {
        public SwfSoundManager owner;
        public float volume;

        public void OnClipLoaded(CEvent e)
        {
            SoundLoadHandle handle = e.originObject as SoundLoadHandle;
            if (handle != null && handle.clip != null)
                Play(handle.clip);
        }

        protected abstract void Play(AudioClip clip);
    }

    public class MusicRequest : ClipRequest
    {
        public float fade;

        protected override void Play(AudioClip clip) { owner.PlayMusicClip(clip, fade, volume); }
    }

    public class SoundRequest : ClipRequest
    {
        public Vector3 position;

        protected override void Play(AudioClip clip) { owner.PlaySoundClip(clip, position, volume); }
    }

    // The component on each sound's game object: its clip, volumes and fades.
    public class SwfSoundPlayer : MonoBehaviour
    {
        public const string FadeRoutineName = "Fade";

        public AudioClip clip;
        public bool destroyWhenDone;
        public bool stopWhenSilent;
        public bool isMusic;
        public float targetVolume;
        public float unmutedVolume = 1.0f;
        public float baseVolume = 1.0f;
        public bool muted;
        public bool fadingUp;
        public float fadeDuration;
        public float fadeStartVolume;
        public bool fadeDone = true;

        public AudioSource Source() { return GetComponent<AudioSource>(); }

        public float FadeTo(float target, float duration)
        {
            AudioSource source = Source();
            float current = source.volume;
            bool rising = current < target;
            targetVolume = target;
            if (duration > 0)
            {
                fadingUp = rising;
                fadeDuration = duration;
                fadeStartVolume = rising ? current : target;
                fadeDone = false;
                StopCoroutine(FadeRoutineName);
                StartCoroutine(FadeRoutineName);
            }
            else
            {
                source.volume = target;
                StopIfSilent();
            }
            return duration;
        }

        public void SetMuted(bool mute)
        {
            muted = mute;
            if (mute)
                FadeTo(0, 1);
            else
                FadeTo(unmutedVolume, 1);
        }

        public void StopIfSilent()
        {
            AudioSource source = Source();
            if (stopWhenSilent && source.volume <= 0)
                source.Stop();
        }

        // Steps are not clamped: the last one may pass the target by up to one step.
        IEnumerator Fade()
        {
            bool up = fadingUp;
            float duration = fadeDuration;
            float start = fadeStartVolume;
            float target = targetVolume;
            AudioSource source = Source();
            if (up)
            {
                source.volume = start;
                while (source.volume < target)
                {
                    source.volume = source.volume + Time.deltaTime / duration;
                    StopIfSilent();
                    yield return new WaitForFixedUpdate();
                }
            }
            else
            {
                while (start < source.volume)
                {
                    source.volume = source.volume - Time.deltaTime / duration;
                    StopIfSilent();
                    yield return new WaitForFixedUpdate();
                }
            }
            fadeDone = true;
        }

        void Awake() {}

        void OnDestroy() {}
    }
}
