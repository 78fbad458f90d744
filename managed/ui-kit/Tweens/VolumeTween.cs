using OrvexEngine;

// Fades the audio source of the object or of one of its children; a source turned down to
// silence is switched off.
public class VolumeTween : UITweener
{
	AudioSource source;
	public float from;
	public float to = 1;

	AudioSource Source()
	{
		if (source == null)
		{
			source = audio;
			if (source == null)
				source = GetComponentInChildren<AudioSource>();
			if (source == null)
			{
				LogStub.LogThird("A volume tween finds no audio source on " + name);
				enabled = false;
			}
		}
		return source;
	}

	public float GetVolume() { return Source() != null ? source.volume : 0; }

	public void SetVolume(float value)
	{
		if (Source() == null)
			return;
		source.volume = value;
		source.enabled = value > 0.01f;
	}

	public override void ApplyFactor(float factor, bool finished) { SetVolume(from * (1 - factor) + to * factor); }

	public static VolumeTween Begin(GameObject go, float duration, float volume)
	{
		VolumeTween tween = Begin<VolumeTween>(go, duration);
		tween.from = tween.GetVolume();
		tween.to = volume;
		FinishIfInstant(tween, duration);
		return tween;
	}
}
