using System;
using OrvexEngine;

// The characters' voices: member names are the character table's voice names, values the
// index of the voice's clip in the sound player's list, after the 67 fixed sounds.
public enum SoundId
{
	VoicePip = 67, VoiceMew = 68, VoiceChirr = 69, VoiceHum = 70, VoicePurr = 71,
	VoiceSqueak = 72, VoiceBoop = 73, VoiceTrill = 74, VoiceCoo = 75, VoiceYip = 76,
	VoiceWhirr = 77, VoiceBleep = 78, VoiceHoot = 79, VoiceMurr = 80, VoiceChime = 81,
}

public static class SoundIds
{
	static readonly SoundId[] Voices = {
		SoundId.VoicePip, SoundId.VoiceMew, SoundId.VoiceChirr, SoundId.VoiceHum, SoundId.VoicePurr,
		SoundId.VoiceSqueak, SoundId.VoiceBoop, SoundId.VoiceTrill, SoundId.VoiceCoo, SoundId.VoiceYip,
		SoundId.VoiceWhirr, SoundId.VoiceBleep, SoundId.VoiceHoot, SoundId.VoiceMurr, SoundId.VoiceChime,
	};

	// The member names, taken once: naming an enumeration member goes through reflection and
	// makes a new string, and every touch and collect asks for its character's voice.
	static readonly string[] VoiceNames = NamesOf(Voices);

	static string[] NamesOf(SoundId[] ids)
	{
		string[] names = new string[ids.Length];
		for (int i = 0; i < ids.Length; ++i)
			names[i] = ids[i].ToString();
		return names;
	}

	// The voice name of the character table's voice number 1-15.
	public static string VoiceName(int number) { return VoiceNames[number - 1]; }

	// The clip index of a voice name, by exact member name; -1 for a name that is none.
	public static int IndexOf(string voiceName)
	{
		for (int i = 0; i < Voices.Length; ++i)
		{
			if (VoiceNames[i] == voiceName)
				return (int)Voices[i];
		}
		return -1;
	}
}

// Background music and the sound effects by index, with the player's two switches.
public class SoundPlayer : MonoBehaviour
{
	public AudioClip[] clips = new AudioClip[0];
	public AudioSource musicSource;
	public AudioSource[] effectSources;
	public bool musicOn;
	public bool soundOn;

	static SoundPlayer instance;

	public static SoundPlayer Instance { get { return instance; } }
	public static AudioSource MusicSource { get { return instance.musicSource; } }
	public static AudioSource[] EffectSources { get { return instance.effectSources; } }

	void Awake()
	{
		if (instance != null)
		{
			Destroy(gameObject);
			return;
		}
		instance = this;
		effectSources = new AudioSource[clips.Length];
		for (int i = 0; i < clips.Length; ++i)
		{
			effectSources[i] = gameObject.AddComponent<AudioSource>();
			effectSources[i].clip = clips[i];
		}
		musicSource = gameObject.AddComponent<AudioSource>();
		musicSource.clip = Resources.Load(GameNames.MusicResource, typeof(AudioClip)) as AudioClip;
		musicSource.loop = true;
		DontDestroyOnLoad(gameObject);
	}

	void Start()
	{
		musicOn = GameDataManager.GetMusicOn();
		soundOn = GameDataManager.GetSoundOn();
		musicSource.volume = musicOn ? 1.0f : 0.0f;
		musicSource.Play();
	}

	public static void Play(int index)
	{
		if (!instance.soundOn)
			return;
		AudioSource source = instance.effectSources[index];
		source.loop = false;
		source.Play();
	}

	public static void PlayIfIdle(int index)
	{
		if (instance.soundOn && !instance.effectSources[index].isPlaying)
			Play(index);
	}

	public static void PlayLoop(int index)
	{
		if (!instance.soundOn)
			return;
		AudioSource source = instance.effectSources[index];
		source.loop = true;
		source.Play();
	}

	public static void Stop(int index)
	{
		if (instance.soundOn)
			instance.effectSources[index].Stop();
	}

	public static void SetMusicOn(bool on, bool save)
	{
		GameDataManager.SetMusicOn(on);
		if (save)
			GameDataManager.Save();
		instance.musicSource.volume = on ? 1.0f : 0.0f;
		instance.musicOn = on;
	}

	public static void SetSoundOn(bool on, bool save)
	{
		GameDataManager.SetSoundOn(on);
		if (save)
			GameDataManager.Save();
		instance.soundOn = on;
	}
}
