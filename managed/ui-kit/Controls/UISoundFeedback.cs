using OrvexEngine;

// Plays an interface sound on a tap, at the start or end of a hover, on a press or on a
// release.
public class UISoundFeedback : MonoBehaviour
{
	public enum Trigger
	{
		OnClick = 0,
		OnHoverStart = 1,
		OnHoverEnd = 2,
		OnPress = 3,
		OnRelease = 4,
	}

	public AudioClip clip;
	public Trigger trigger = Trigger.OnClick;
	public float volume = 1.0f;
	public float pitch = 1.0f;

	void Play() { UIKitTools.PlayClip(clip, volume, pitch); }

	public void OnHoverChange(bool over)
	{
		if (enabled && ((over && trigger == Trigger.OnHoverStart) || (!over && trigger == Trigger.OnHoverEnd)))
			Play();
	}

	public void OnPressChange(bool pressed)
	{
		if (enabled && ((pressed && trigger == Trigger.OnPress) || (!pressed && trigger == Trigger.OnRelease)))
			Play();
	}

	public void OnTapped()
	{
		if (enabled && trigger == Trigger.OnClick)
			Play();
	}
}

// Swaps a sprite widget's sprite while its object is hovered or pressed.
public class UISpriteSwapFeedback : MonoBehaviour
{
	public UISprite target;
	public string idleSpriteName;
	public string hoverSpriteName;
	public string pressSpriteName;

	public void Start()
	{
		if (target == null)
			target = GetComponent<UISprite>();
	}

	public void OnEnable()
	{
		if (target != null)
			target.SetSpriteName(UICamera.HasHighlight(gameObject) ? hoverSpriteName : idleSpriteName);
	}

	void Show(string spriteName)
	{
		target.SetSpriteName(spriteName);
		target.SnapToPixels();
	}

	public void OnHoverChange(bool over)
	{
		if (enabled && target != null)
			Show(over ? hoverSpriteName : idleSpriteName);
	}

	// A release shows the idle sprite even while the pointer still hovers.
	public void OnPressChange(bool pressed)
	{
		if (enabled && target != null)
			Show(pressed ? pressSpriteName : idleSpriteName);
	}
}
