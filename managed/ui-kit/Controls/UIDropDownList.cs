using System.Collections.Generic;
using OrvexEngine;

public delegate void UIDropDownHandler(string item);

// A pop-up choice control: a tap builds a list of text items on a background sprite with a
// highlight bar next to the control, the pointer or the arrow keys pick an item, the choice
// is reported and the list goes away again.
public class UIDropDownList : MonoBehaviour
{
	public enum OpenDirection
	{
		Auto = 0,
		Above = 1,
		Below = 2,
	}

	public const string DefaultMessageName = "OnDropDownSelection";
	public const string ListRootName = "Drop-down list";
	const float AnimationSeconds = 0.15f;
	const float HighlightSeconds = 0.1f;

	public static UIDropDownList current;

	public UISpriteAtlas atlas;
	public UIBitmapFont font;
	public UITextWidget captionLabel;
	public string backgroundName;
	public string highlightName;
	public List<string> items = new List<string>();
	public GameObject choiceReceiver;
	public string messageName = DefaultMessageName;
	public UIDropDownHandler onChosen;
	string chosenItem;
	UIRenderPanel panel;
	GameObject listRoot;
	UISprite background;
	UISprite highlight;
	UITextWidget markedLabel;
	List<UITextWidget> openLabels = new List<UITextWidget>();
	public OpenDirection openDirection = OpenDirection.Auto;
	public Vector2 spacing = new Vector2(4, 4);
	public float labelScale = 1;
	public Color labelColor = Color.white;
	public Color backgroundTint = Color.white;
	public Color highlightTint = new Color(152 / 255.0f, 1, 0.2f, 1);
	public bool useAnimation = true;
	public bool useLocalization;
	float backgroundBorder;

	public bool isShown { get { return listRoot != null; } }

	// Whether the arrow keys drive the list: true unless an enabled key-focus link on the
	// object navigates with them. Setting it switches that link off (true) or on (false).
	public bool capturesKeys
	{
		get
		{
			UIKeyFocusLink link = GetComponent<UIKeyFocusLink>();
			return link == null || !link.enabled;
		}
		set
		{
			UIKeyFocusLink link = GetComponent<UIKeyFocusLink>();
			if (link != null)
				link.enabled = !value;
		}
	}

	public string selection
	{
		get { return chosenItem; }
		set { SetChoice(value); }
	}

	public GameObject GetListRoot() { return listRoot; }

	public UISprite GetBackground() { return background; }

	public UISprite GetHighlight() { return highlight; }

	public UITextWidget GetMarkedLabel() { return markedLabel; }

	public List<UITextWidget> GetOpenLabels() { return openLabels; }

	public void SetChoice(string value)
	{
		if (value == chosenItem)
			return;
		chosenItem = value;
		if (captionLabel != null)
			captionLabel.SetText(useLocalization ? UIKitLocalization.Localize(value) : value);
		current = this;
		if (onChosen != null)
			onChosen(chosenItem);
		if (choiceReceiver != null && !string.IsNullOrEmpty(messageName) && Application.isPlaying)
			choiceReceiver.SendMessage(messageName, chosenItem, SendMessageOptions.DontRequireReceiver);
		current = null;
	}

	// ---- Script and kit messages ----

	// Receivers learn the first choice at start.
	public void Start()
	{
		if (string.IsNullOrEmpty(chosenItem))
		{
			if (items.Count > 0)
				SetChoice(items[0]);
			return;
		}
		string item = chosenItem;
		chosenItem = null;
		SetChoice(item);
	}

	public void OnLanguageChange(UIKitLocalization loc)
	{
		if (useLocalization && captionLabel != null && loc != null)
			captionLabel.SetText(loc.Get(chosenItem));
	}

	public void OnTapped()
	{
		if (!isShown && atlas != null && font != null && items.Count > 0)
			Open();
		else
			OnSelectChange(false);
	}

	public void OnSelectChange(bool selected)
	{
		if (selected || listRoot == null)
			return;
		openLabels.Clear();
		capturesKeys = false;
		if (useAnimation)
		{
			foreach (UIWidget w in listRoot.GetComponentsInChildren<UIWidget>())
			{
				Color c = w.GetColor();
				c.a = 0;
				ColorTween.Begin(w.gameObject, AnimationSeconds, c).method = UITweenerMethod.SlowEnd;
			}
			foreach (Collider c in listRoot.GetComponentsInChildren<Collider>())
				c.enabled = false;
			UpdateManager.AddDelayedDestroy(listRoot, AnimationSeconds);
		}
		else
			UIKitTools.Destroy(listRoot);
		background = null;
		highlight = null;
		listRoot = null;
	}

	public void OnNavigationKey(KeyCode key)
	{
		if (!enabled || !gameObject.active || !capturesKeys)
			return;
		int index = openLabels.IndexOf(markedLabel);
		if (key == KeyCode.UpArrow)
		{
			if (index > 0)
				Choose(openLabels[index - 1], false);
		}
		else if (key == KeyCode.DownArrow)
		{
			if (index + 1 < openLabels.Count)
				Choose(openLabels[index + 1], false);
		}
		else if (key == KeyCode.Escape)
			OnSelectChange(false);
	}

	public void OnLabelHover(GameObject go, bool over)
	{
		if (over)
			MoveHighlight(go.GetComponent<UITextWidget>(), false);
	}

	public void OnLabelPress(GameObject go, bool pressed)
	{
		if (pressed)
			Choose(go.GetComponent<UITextWidget>(), true);
	}

	// ---- The open list ----

	void MoveHighlight(UITextWidget label, bool instant)
	{
		if (highlight == null || label == null)
			return;
		PositionTween flying = label.GetComponent<PositionTween>();
		if (flying != null && flying.enabled)
			return;
		markedLabel = label;
		UIAtlasSprite s = highlight.GetSpriteData();
		if (s == null)
			return;
		Vector3 target = label.transform.localPosition + new Vector3(-(s.inner.x - s.outer.x), s.inner.y - s.outer.y, 0);
		if (instant || !useAnimation)
			highlight.transform.localPosition = target;
		else
			PositionTween.Begin(highlight.gameObject, HighlightSeconds, target).method = UITweenerMethod.SlowEnd;
	}

	void Choose(UITextWidget label, bool instant)
	{
		if (label == null)
			return;
		MoveHighlight(label, instant);
		UIEventForwarder forwarder = label.GetComponent<UIEventForwarder>();
		if (forwarder != null)
			SetChoice(forwarder.parameter as string);
		foreach (UISoundFeedback sound in GetComponents<UISoundFeedback>())
			if (sound.trigger == UISoundFeedback.Trigger.OnClick)
				UIKitTools.PlayClip(sound.clip, sound.volume, 1);
	}

	Bounds ControlBounds()
	{
		Transform parent = transform.parent;
		return parent != null ? UIKitTools.LocalWidgetBounds(parent, transform) : UIKitTools.WorldWidgetBounds(transform);
	}

	void Open()
	{
		openLabels.Clear();
		capturesKeys = true;
		if (panel == null)
			panel = UIRenderPanel.FindForTransform(transform, true);
		Bounds b = ControlBounds();
		listRoot = new GameObject(ListRootName);
		listRoot.layer = gameObject.layer;
		Transform rootTransform = listRoot.transform;
		rootTransform.parent = transform.parent;
		rootTransform.localPosition = b.min;
		rootTransform.localRotation = Quaternion.identity;
		rootTransform.localScale = Vector3.one;

		background = UIKitTools.CreateSprite(listRoot, atlas, backgroundName);
		background.SetPivot(UIWidgetPivot.TopLeft);
		background.SetDepth(UIKitTools.NextDepth(panel.gameObject));
		background.SetColor(backgroundTint);
		Vector4 edges = background.GetEdgeSizes();
		Vector2 border = new Vector2(edges.x, edges.y);
		backgroundBorder = border.y;
		background.transform.localPosition = new Vector3(0, border.y, 0);

		highlight = UIKitTools.CreateSprite(listRoot, atlas, highlightName);
		highlight.SetPivot(UIWidgetPivot.TopLeft);
		highlight.SetColor(highlightTint);
		UIAtlasSprite record = highlight.GetSpriteData();
		if (record == null)
			return;
		float highlightHeight = record.inner.y - record.outer.y;
		float highlightWidth = record.inner.x - record.outer.x;

		float fontScale = font.GetSize() * font.GetPixelScale() * labelScale;
		float x = 0, y = -spacing.y;
		UIKitLocalization loc = useLocalization ? UIKitLocalization.GetInstance() : null;
		foreach (string item in items)
		{
			UITextWidget label = UIKitTools.CreateWidget<UITextWidget>(listRoot);
			label.SetPivot(UIWidgetPivot.TopLeft);
			label.SetFont(font);
			label.SetText(loc != null ? loc.Get(item) : item);
			label.SetColor(labelColor);
			Transform t = label.transform;
			t.localPosition = new Vector3(border.x + spacing.x, y, -0.01f);
			label.SnapToPixels();
			if (labelScale != 1)
				t.localScale = new Vector3(t.localScale.x * labelScale, t.localScale.y * labelScale, t.localScale.z);
			y -= fontScale + spacing.y;
			x = Mathf.Max(x, label.GetRelativeSize().x * fontScale);
			UIEventForwarder listener = UIEventForwarder.Get(label.gameObject);
			listener.onHoverChange = OnLabelHover;
			listener.onPressChange = OnLabelPress;
			listener.parameter = item;
			if (item == chosenItem)
				MoveHighlight(label, true);
			openLabels.Add(label);
		}
		float inset = (border.x + spacing.x) * 2;
		x = Mathf.Max(x, b.size.x - inset);

		// Each item's hit area spans the whole list width and one line.
		foreach (UITextWidget label in openLabels)
		{
			BoxCollider box = UIKitTools.FitWidgetCollider(label.gameObject);
			box.center = new Vector3(x * 0.5f / fontScale, -0.5f, box.center.z);
			box.size = new Vector3(x / fontScale, (fontScale + spacing.y) / fontScale, 1);
		}
		x += inset;
		y -= border.y;
		background.transform.localScale = new Vector3(x, -y + border.y, 1);
		highlight.transform.localScale = new Vector3(x - inset + highlightWidth * 2, fontScale + highlightHeight * 2, 1);

		bool placeAbove = openDirection == OpenDirection.Above;
		if (openDirection == OpenDirection.Auto)
			placeAbove = IsInLowerHalf();
		if (useAnimation)
			AnimateOpening(y + fontScale, placeAbove);
		if (placeAbove)
			rootTransform.localPosition = new Vector3(b.min.x, b.max.y - y - border.y, b.min.z);
	}

	bool IsInLowerHalf()
	{
		UICamera dispatcher = UICamera.DispatcherForLayer(gameObject.layer);
		if (dispatcher == null || dispatcher.dispatchCamera == null)
			return false;
		return dispatcher.dispatchCamera.WorldToViewportPoint(transform.position).y < 0.5f;
	}

	static void FadeIn(UIWidget w)
	{
		Color c = w.GetColor();
		w.SetColor(new Color(c.r, c.g, c.b, 0));
		ColorTween.Begin(w.gameObject, AnimationSeconds, c).method = UITweenerMethod.SlowEnd;
	}

	static void SlideFrom(Transform t, Vector3 start, Vector3 end)
	{
		t.localPosition = start;
		PositionTween.Begin(t.gameObject, AnimationSeconds, end).method = UITweenerMethod.SlowEnd;
	}

	// The highlight and the labels fade and slide in from the edge the list opens at; the
	// background fades in and grows from one line.
	void AnimateOpening(float bottom, bool placeAbove)
	{
		List<UIWidget> sliding = new List<UIWidget>();
		sliding.Add(highlight);
		foreach (UITextWidget label in openLabels)
			sliding.Add(label);
		foreach (UIWidget w in sliding)
		{
			FadeIn(w);
			Vector3 p = w.transform.localPosition;
			SlideFrom(w.transform, new Vector3(p.x, placeAbove ? bottom : 0, p.z), p);
		}
		FadeIn(background);
		Transform bt = background.transform;
		Vector3 full = bt.localScale;
		float start = font.GetSize() * labelScale + backgroundBorder * 2;
		bt.localScale = new Vector3(full.x, start, full.z);
		ScaleTween.Begin(background.gameObject, AnimationSeconds, full).method = UITweenerMethod.SlowEnd;
		if (placeAbove)
		{
			Vector3 p = bt.localPosition;
			SlideFrom(bt, new Vector3(p.x, p.y - full.y + start, p.z), p);
		}
	}
}

// Fills a drop-down list with the localization's languages and switches to the one picked.
public class UILanguageMenu : MonoBehaviour
{
	public const string PickedMessage = "OnLanguagePicked";

	UIDropDownList list;

	public void Start()
	{
		list = GetComponent<UIDropDownList>();
		if (list == null)
			return;
		FillList();
		list.choiceReceiver = gameObject;
		list.messageName = PickedMessage;
	}

	public void FillList()
	{
		UIKitLocalization loc = UIKitLocalization.GetExisting();
		if (loc == null || loc.languages == null)
			return;
		list.items.Clear();
		foreach (TextAsset asset in loc.languages)
			if (asset != null)
				list.items.Add(asset.name);
		list.selection = loc.GetCurrentLanguage();
	}

	public void OnLanguagePicked(string name)
	{
		UIKitLocalization loc = UIKitLocalization.GetExisting();
		if (loc != null)
			loc.SetCurrentLanguage(name);
	}
}
