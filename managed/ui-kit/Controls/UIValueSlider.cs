using OrvexEngine;

public delegate void UIValueSliderHandler(float value);

// A value from 0 to 1, optionally snapped to steps, shown by scaling a foreground (or by a
// filled sprite's amount) with an optional thumb at the value. Presses and drags on the own
// box collider or on the thumb, arrow keys while selected, or code set it.
public class UIValueSlider : UIRealTimeBehaviour
{
	public const string DefaultMessageName = "OnSliderValue";
	public const int Horizontal = 0;
	public const int Vertical = 1;
	const int KeyboardPointerId = -100;
	const float DefaultKeyStep = 0.125f;

	public static UIValueSlider current;

	public Transform foreground;
	public Transform thumb;
	public GameObject eventReceiver;
	public string functionName = DefaultMessageName;
	public UIValueSliderHandler onChange;
	BoxCollider boxCollider;
	Transform cachedTransform;
	Transform foregroundTransform;
	UIWidget foregroundWidget;
	UIFillSprite foregroundFill;
	public int direction = Horizontal;
	public Vector2 fullSize = Vector2.zero;
	public int steps;
	public float rawValue = 1;
	float value = 1;
	bool initialised;

	public float GetValue() { return value; }

	public float GetRawValue() { return rawValue; }

	public bool IsInitialised() { return initialised; }

	public void SetValueUnforced(float v) { Set(v, false); }

	// Shows the value without telling the receiver or the callback; the game's gauges use it.
	public void SetValueQuiet(float v) { Apply(v, false, false); }

	public void ForceUpdate() { Set(rawValue, true); }

	public void Init()
	{
		initialised = true;
		if (foreground != null)
		{
			foregroundWidget = foreground.GetComponent<UIWidget>();
			foregroundFill = foregroundWidget as UIFillSprite;
			foregroundTransform = foreground;
			if (fullSize == Vector2.zero)
				fullSize = new Vector2(foreground.localScale.x, foreground.localScale.y);
		}
		else if (boxCollider != null)
		{
			if (fullSize == Vector2.zero)
				fullSize = new Vector2(boxCollider.size.x, boxCollider.size.y);
		}
		else
			LogStub.LogSecondWithContext("A slider needs a foreground or a box collider", this);
	}

	public void Set(float input, bool force) { Apply(input, force, true); }

	void Apply(float input, bool force, bool notify)
	{
		if (!initialised)
			Init();
		float v = Mathf.Clamp01(input);
		if (v < 0.001f)
			v = 0;
		rawValue = v;
		if (steps > 1)
			v = Mathf.Round(v * (steps - 1)) / (steps - 1);
		if (!force && v == value)
			return;
		value = v;
		Vector3 scale = new Vector3(fullSize.x, fullSize.y, 0);
		if (direction == Horizontal)
			scale.x *= value;
		else
			scale.y *= value;
		ShowOnForeground(scale);
		PlaceThumb(scale);
		if (notify)
			Notify();
	}

	void ShowOnForeground(Vector3 scale)
	{
		if (foregroundFill != null)
		{
			foregroundFill.SetFillAmount(value);
			return;
		}
		if (foregroundTransform == null)
			return;
		foregroundTransform.localScale = scale;
		if (foregroundWidget == null)
			return;
		if (value > 0.001f)
		{
			foregroundWidget.enabled = true;
			foregroundWidget.MarkChanged();
		}
		else
			foregroundWidget.enabled = false;
	}

	void PlaceThumb(Vector3 scale)
	{
		if (thumb == null)
			return;
		Vector3 p = thumb.localPosition;
		if (foregroundFill != null)
		{
			bool reversed = foregroundFill.GetReversed();
			UIFillSprite.FillShape shape = foregroundFill.GetFillShape();
			if (shape == UIFillSprite.FillShape.Horizontal)
				p.x = reversed ? fullSize.x - scale.x : scale.x;
			else if (shape == UIFillSprite.FillShape.Vertical)
				p.y = reversed ? fullSize.y - scale.y : scale.y;
			else
				LogStub.LogSecondWithContext("A slider's thumb cannot follow a radial fill", this);
		}
		else if (direction == Horizontal)
			p.x = scale.x;
		else
			p.y = scale.y;
		thumb.localPosition = p;
	}

	void Notify()
	{
		if (eventReceiver != null && !string.IsNullOrEmpty(functionName) && Application.isPlaying)
		{
			current = this;
			eventReceiver.SendMessage(functionName, value, SendMessageOptions.DontRequireReceiver);
			current = null;
		}
		if (onChange != null)
			onChange(value);
	}

	// ---- Script and kit messages ----

	public void Awake()
	{
		cachedTransform = transform;
		boxCollider = collider as BoxCollider;
	}

	public void Start()
	{
		Init();
		if (Application.isPlaying && thumb != null && thumb.collider != null)
		{
			UIEventForwarder listener = UIEventForwarder.Get(thumb.gameObject);
			listener.onPressChange += OnThumbPress;
			listener.onDragDelta += OnThumbDrag;
		}
		Set(rawValue, true);
	}

	public void OnPressChange(bool pressed)
	{
		if (pressed && UICamera.activePointerId != KeyboardPointerId)
			UpdateDrag();
	}

	public void OnDragDelta(Vector2 delta)
	{
		UpdateDrag();
	}

	public void OnThumbPress(GameObject go, bool pressed)
	{
		if (pressed)
			UpdateDrag();
	}

	public void OnThumbDrag(GameObject go, Vector2 delta)
	{
		UpdateDrag();
	}

	public void OnNavigationKey(KeyCode key)
	{
		float step = steps > 1 ? 1.0f / (steps - 1) : DefaultKeyStep;
		if (direction == Horizontal)
		{
			if (key == KeyCode.LeftArrow)
				Set(rawValue - step, false);
			else if (key == KeyCode.RightArrow)
				Set(rawValue + step, false);
		}
		else if (key == KeyCode.DownArrow)
			Set(rawValue - step, false);
		else if (key == KeyCode.UpArrow)
			Set(rawValue + step, false);
	}

	// Where the pointer's ray meets the slider's plane, measured from the collider's
	// lower-left corner, gives the value.
	public void UpdateDrag()
	{
		if (boxCollider == null || UICamera.activeCamera == null || UICamera.activePointer == null)
			return;
		UICamera.activePointer.clickMode = UIClickMode.Suppressed;
		Ray ray = UICamera.activeCamera.ScreenPointToRay(UICamera.activePointer.position);
		Plane plane = new Plane(cachedTransform.rotation * new Vector3(0, 0, -1), cachedTransform.position);
		float distance;
		if (!plane.Raycast(ray, out distance))
			return;
		Vector3 local = cachedTransform.InverseTransformPoint(ray.GetPoint(distance));
		local += boxCollider.size * 0.5f - boxCollider.center;
		if (direction == Horizontal)
			Set(local.x / boxCollider.size.x, false);
		else
			Set(local.y / boxCollider.size.y, false);
	}
}

// Tints a widget along a colour ramp by the slider on the same object.
public class UISliderTint : MonoBehaviour
{
	public UIWidget target;
	public Color[] colors = { Color.red, Color.yellow, Color.green };
	UIValueSlider slider;

	public void Start()
	{
		slider = GetComponent<UIValueSlider>();
		Apply();
	}

	public void Update() { Apply(); }

	public static Color RampColor(Color[] ramp, float at)
	{
		int count = ramp.Length;
		float f = at * (count - 1);
		int i = Mathf.FloorToInt(f);
		if (i < 0)
			return ramp[0];
		if (i + 1 < count)
			return Color.Lerp(ramp[i], ramp[i + 1], f - i);
		if (i < count)
			return ramp[i];
		return ramp[count - 1];
	}

	void Apply()
	{
		if (target == null || colors == null || colors.Length == 0 || slider == null)
			return;
		target.SetColor(RampColor(colors, slider.GetValue()));
	}
}

// Binds a slider to the kit-wide sound volume.
public class UIVolumeSlider : MonoBehaviour
{
	UIValueSlider slider;

	public void Start()
	{
		slider = GetComponent<UIValueSlider>();
		if (slider == null)
			return;
		slider.SetValueUnforced(UIKitTools.GetSoundVolume());
		slider.eventReceiver = gameObject;
	}

	public void OnSliderValue(float volume) { UIKitTools.SetSoundVolume(volume); }
}
