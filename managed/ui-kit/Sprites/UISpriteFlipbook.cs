using System;
using System.Collections.Generic;
using OrvexEngine;

// Plays a frame animation on the sprite of its object: the atlas's sprites whose names begin
// with a common stem, in sorted order, one after another at a fixed rate.
public class UISpriteFlipbook : MonoBehaviour
{
	[SerializeField] protected string nameStem = "";
	[SerializeField] protected UISprite sprite;
	[NonSerialized] protected List<string> frameNames = new List<string>();
	[SerializeField] protected int frameRate = 30;
	[SerializeField] protected bool repeat = true;
	[NonSerialized] protected float elapsed;
	[NonSerialized] protected int frameIndex;
	[NonSerialized] protected bool playing = true;

	public int GetFrameCount() { return frameNames.Count; }

	public int GetFrameRate() { return frameRate; }

	public void SetFrameRate(int value) { frameRate = value; }

	public string GetNameStem() { return nameStem; }

	public void SetNameStem(string value)
	{
		if (string.Equals(nameStem, value, StringComparison.Ordinal))
			return;
		nameStem = value;
		CollectFrames();
	}

	public bool GetRepeat() { return repeat; }

	public void SetRepeat(bool value) { repeat = value; }

	public bool IsPlaying() { return playing; }

	public int GetFrameIndex() { return frameIndex; }

	public List<string> GetFrameNames() { return frameNames; }

	public void Restart()
	{
		playing = true;
		frameIndex = 0;
	}

	public void CollectFrames()
	{
		if (sprite == null)
			sprite = GetComponent<UISprite>();
		frameNames.Clear();
		UISpriteAtlas atlas = sprite != null ? sprite.GetAtlas() : null;
		if (atlas != null)
		{
			List<UIAtlasSprite> records = atlas.GetSprites();
			for (int i = 0; i < records.Count; ++i)
			{
				string n = records[i].name;
				if (string.IsNullOrEmpty(nameStem) || n.StartsWith(nameStem))
					frameNames.Add(n);
			}
		}
		frameNames.Sort();
	}

	public void Start() { CollectFrames(); }

	// At most one frame a call: a backlog is worked off in the calls after.
	public void Update()
	{
		if (!playing || frameNames.Count <= 1 || !Application.isPlaying || frameRate <= 0)
			return;
		elapsed += Time.deltaTime;
		float rate = 1.0f / frameRate;
		if (!(elapsed > rate))
			return;
		elapsed = rate > 0 ? elapsed - rate : 0;
		if (++frameIndex >= frameNames.Count)
		{
			frameIndex = 0;
			playing = repeat;
		}
		if (playing && sprite != null)
		{
			sprite.SetSpriteName(frameNames[frameIndex]);
			sprite.SnapToPixels();
		}
	}
}
