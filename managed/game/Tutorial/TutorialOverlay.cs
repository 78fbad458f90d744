using System.Collections;
using OrvexEngine;
using GamePlaceholders;

// What the guide shows: the overlay with its message, the talking guide, the blinking
// tap mark and the pointers that bob towards the object to touch.
public partial class TutorialGuide
{
	const float BlinkSeconds = 0.5f;
	const float BlinkTick = 0.01f;
	const float TalkSeconds = 3.0f;
	const int TalkClip = 3;
	const int IdleClip = 2;

	public static void ShowOverlay(bool on) { instance.anchor.gameObject.SetActiveRecursively(on); }

	public static void PanelToTop()
	{
		instance.anchor.side = (UIContainerSide)7;
		AnchorOffsetFix.FixUp(instance.anchor);
		TransformUtil.SetLocalY(instance.panel, 125);
	}

	public static void PanelToBottom()
	{
		instance.anchor.side = (UIContainerSide)3;
		AnchorOffsetFix.FixDown(instance.anchor);
		TransformUtil.SetLocalY(instance.panel, -190);
	}

	// The overlay's own colliders take the tap that moves the step on.
	public static void WaitForTap(bool on)
	{
		instance.waitingForTap = true;
		instance.blocker.GetComponent<Collider>().enabled = on;
		instance.messageFrame.GetComponent<Collider>().enabled = on;
		instance.guideMovie.GetComponent<Collider>().enabled = on;
		if (on)
			ShowTapIndicator(true);
	}

	public static void ShowTapIndicator(bool on)
	{
		instance.tapIndicator.gameObject.active = on;
		instance.StopCoroutine(GameNames.BlinkTapIndicator);
		if (on)
			instance.StartCoroutine(GameNames.BlinkTapIndicator);
	}

	IEnumerator BlinkTapIndicator()
	{
		bool visible = true;
		tapIndicator.SetAlpha(1);
		yield return new WaitForSeconds(BlinkSeconds);
		while (true)
		{
			float end = Time.time + BlinkSeconds;
			while (Time.time < end)
			{
				float f = (BlinkSeconds - (end - Time.time)) / BlinkSeconds;
				tapIndicator.SetAlpha(visible ? 1 - f : f);
				yield return new WaitForSeconds(BlinkTick);
			}
			tapIndicator.SetAlpha(visible ? 0 : 1);
			yield return new WaitForSeconds(BlinkSeconds);
			visible = !visible;
		}
	}

	public static void SetStepMessage()
	{
		instance.messageLabel.SetText(StepText(GameDataManager.GetProgressStep()));
		instance.StopCoroutine(GameNames.GuideTalk);
		instance.StartCoroutine(GameNames.GuideTalk);
	}

	public static string StepText(int step)
	{
		return step >= 0 && step < GameNames.TutorialStepTexts.Length ? GameNames.TutorialStepTexts[step] : "";
	}

	IEnumerator GuideTalk()
	{
		PlayGuideClip(TalkClip);
		yield return new WaitForSeconds(TalkSeconds);
		PlayGuideClip(IdleClip);
	}

	public static void PlayGuideClip(int index)
	{
		tessmar.SwfMovieBehaviour movie = instance.guideMovie;
		movie.movieName = GameNames.GuideMovieSource;
		movie.symbolName = AssetNames.GuideClipName(index);
		movie.loop = true;
		movie.SetUpStage();
	}

	// Pointers -------------------------------------------------------------------------------

	public static UISprite Pointer(int kind)
	{
		switch (kind)
		{
		case 0: return instance.pointer0;
		case 1: return instance.pointer1;
		case 2: return instance.pointer2;
		case 3: return instance.pointer3;
		case 4: return instance.pointer4;
		default: return null;
		}
	}

	public static void SetPointersVisible(bool on)
	{
		for (int kind = 0; kind < 5; ++kind)
			SetPointerVisible(kind, on);
	}

	public static void SetPointerVisible(int kind, bool on)
	{
		UISprite sprite = Pointer(kind);
		if (sprite != null)
			sprite.gameObject.active = on;
	}

	// Direction 0 points up, 1 right, 2 down and 3 left; the pointer moves along it.
	public static void ShowPointer(int direction, float x, float y, int kind, float lifetime)
	{
		UISprite sprite = Pointer(kind);
		if (sprite == null)
			return;
		SetPointerVisible(kind, true);
		float z = direction == 0 ? 180 : direction == 1 ? 90 : direction == 3 ? 270 : 0;
		// The two-handed pointers are mirrored when they point right.
		float tilt = direction == 1 && (kind == 3 || kind == 4) ? 180 : 0;
		TransformUtil.SetEuler(sprite.transform, tilt, 0, z);
		Transform holder = sprite.transform.parent;
		TransformUtil.SetLocalX(holder, x);
		TransformUtil.SetLocalY(holder, y);
		StartPointerMotion(direction, sprite, lifetime);
	}

	public static void StartPointerMotion(int direction, UISprite sprite, float lifetime)
	{
		instance.StartCoroutine(instance.PointerMotion(direction, sprite.transform, lifetime));
	}

	// Out with growing steps, back in a straight line over returnTime, until the step changes.
	IEnumerator PointerMotion(int direction, Transform sprite, float lifetime)
	{
		int step = GameDataManager.GetProgressStep();
		bool alongX = direction == 1 || direction == 3;
		bool positive = direction == 0 || direction == 1;
		float target = positive ? amplitude : -amplitude;
		const float rest = 0;
		float v = 0;
		bool outward = true;
		float hideTime = lifetime > 0 ? Time.time + lifetime : 0;
		float returnEnd = Time.time + returnTime;
		while (GameDataManager.GetProgressStep() == step)
		{
			float now = Time.time;
			if (hideTime > 0 && now >= hideTime)
				SetPointersVisible(false);
			float offset = Offset(sprite, alongX);
			if (outward)
			{
				if (positive ? offset >= target : offset <= target)
				{
					SetOffset(sprite, alongX, target);
					outward = false;
					v = 0;
					returnEnd = now + returnTime;
				}
				else
				{
					v += acceleration;
					SetOffset(sprite, alongX, positive ? offset + v : offset - v);
				}
			}
			else if (positive ? offset <= rest : offset >= rest)
			{
				SetOffset(sprite, alongX, rest);
				outward = true;
				v = 0;
			}
			else
			{
				float f = (returnTime - (returnEnd - now)) / returnTime;
				SetOffset(sprite, alongX, positive ? target - amplitude * f : target + amplitude * f);
			}
			yield return new WaitForSeconds(tick);
		}
		SetOffset(sprite, alongX, rest);
		yield return null;
	}

	static float Offset(Transform t, bool alongX) { return alongX ? t.localPosition.x : t.localPosition.y; }

	static void SetOffset(Transform t, bool alongX, float value)
	{
		if (alongX)
			TransformUtil.SetLocalX(t, value);
		else
			TransformUtil.SetLocalY(t, value);
	}
}
