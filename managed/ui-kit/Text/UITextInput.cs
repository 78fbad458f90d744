using System;
using OrvexEngine;

// Turns a label into an editable field. Focus follows the dispatcher's selection; devices type
// through their on-screen keyboard, polled every frame, other platforms through the typed-text
// message. Return (or the keyboard's done) submits.
public class UITextInput : MonoBehaviour
{
	public delegate char CharFilter(string text, char c);
	public delegate void SubmitCallback(string text);

	const int AndroidPlatform = 11;

	public UITextWidget targetLabel;
	public string caretText = "|";
	public CharFilter charFilter;
	public GameObject submitReceiver;
	public string submitMessage = "OnTextSubmit";
	public SubmitCallback submitCallback;
	public string currentText = "";
	public string placeholderText = "";
	[NonSerialized] public TouchScreenKeyboard touchKeyboard;
	public int charLimit;
	public OnScreenKeyboardKind keyboardKind = OnScreenKeyboardKind.Default;
	public bool masked;
	public bool autoCorrection;
	public bool adoptLabelText;
	public Color focusColor = Color.white;
	public Color idleColor = Color.white;
	[NonSerialized] UIWidgetPivot savedPivot = UIWidgetPivot.Left;
	[NonSerialized] float savedX;
	[NonSerialized] bool needsSetup = true;

	// The input whose submit is being delivered, for the receivers of the submit message.
	public static UITextInput submitting;

	// Set by hosts that feed hardware keys on a device platform (tests).
	public static bool forceHardwareKeys;

	static bool UsesTouchKeyboard()
	{
		if (forceHardwareKeys)
			return false;
		RuntimePlatform platform = Application.platform;
		return platform == RuntimePlatform.IPhonePlayer || (int)platform == AndroidPlatform;
	}

	void Setup()
	{
		needsSetup = false;
		if (targetLabel == null)
			targetLabel = GetComponentInChildren<UITextWidget>();
		if (targetLabel == null)
		{
			enabled = false;
			return;
		}
		if (adoptLabelText)
			currentText = targetLabel.GetText();
		placeholderText = targetLabel.GetText();
		idleColor = targetLabel.GetColor();
		targetLabel.SetEncoding(false);
		savedPivot = targetLabel.GetPivot();
		savedX = targetLabel.transform.localPosition.x;
	}

	void EnsureSetup()
	{
		if (needsSetup)
			Setup();
	}

	public string GetValue()
	{
		EnsureSetup();
		return currentText;
	}

	public void SetValue(string value)
	{
		EnsureSetup();
		currentText = value ?? "";
		if (targetLabel == null)
			return;
		bool focused = IsFocused();
		string shown = string.IsNullOrEmpty(currentText) ? placeholderText : currentText;
		targetLabel.SetEncoding(false);
		targetLabel.SetText(focused ? shown + caretText : shown);
		targetLabel.SetRevealLastChar(focused);
		targetLabel.SetColor(!focused && shown == placeholderText ? idleColor : focusColor);
	}

	public bool IsFocused() { return UICamera.selectedTarget == gameObject; }

	public void SetFocused(bool flag)
	{
		if (flag)
			UICamera.selectedTarget = gameObject;
		else if (UICamera.selectedTarget == gameObject)
			UICamera.selectedTarget = null;
	}

	public string GetPlaceholderText() { return placeholderText; }

	public void SetPlaceholderText(string value)
	{
		if (targetLabel != null && targetLabel.GetText() == placeholderText)
			targetLabel.SetText(value);
		placeholderText = value;
	}

	public void OnEnable()
	{
		if (UICamera.HasHighlight(gameObject))
			OnSelectChange(true);
	}

	// A field switched off while focused closes its keyboard and shows its text again.
	public void OnDisable()
	{
		if (UICamera.HasHighlight(gameObject))
			ChangeFocus(false);
	}

	public void OnSelectChange(bool selected)
	{
		EnsureSetup();
		if (enabled && UIKitTools.IsActiveTree(gameObject))
			ChangeFocus(selected);
	}

	void ChangeFocus(bool selected)
	{
		EnsureSetup();
		if (targetLabel == null)
			return;
		if (selected)
			GainFocus();
		else
			LoseFocus();
	}

	void GainFocus()
	{
		currentText = targetLabel.GetText() == placeholderText ? "" : targetLabel.GetText();
		targetLabel.SetColor(focusColor);
		if (masked)
			targetLabel.SetPassword(true);
		if (UsesTouchKeyboard())
		{
			touchKeyboard = masked ? TouchScreenKeyboard.Open(currentText, OnScreenKeyboardKind.Default, false, false, true)
				: TouchScreenKeyboard.Open(currentText, keyboardKind, autoCorrection);
		}
		else
		{
			Input.imeCompositionMode = IMECompositionMode.On;
			Camera camera = UICamera.activeCamera;
			if (camera != null)
			{
				Vector2 point = targetLabel.GetPivotShift();
				point.y += targetLabel.GetRelativeSize().y;
				Vector3 world = targetLabel.transform.TransformPoint(new Vector3(point.x, point.y, 0));
				Vector3 screen = camera.WorldToScreenPoint(world);
				Input.compositionCursorPos = new Vector2(screen.x, screen.y);
			}
		}
		RefreshLabel();
	}

	void LoseFocus()
	{
		if (touchKeyboard != null)
		{
			touchKeyboard.active = false;
			touchKeyboard = null;
		}
		if (string.IsNullOrEmpty(currentText))
		{
			targetLabel.SetText(placeholderText);
			targetLabel.SetColor(idleColor);
			if (masked)
				targetLabel.SetPassword(false);
		}
		else
			targetLabel.SetText(currentText);
		targetLabel.SetRevealLastChar(false);
		Input.imeCompositionMode = IMECompositionMode.Auto;
		RestoreLabelPlacement();
	}

	bool ReturnSubmits()
	{
		UICamera d = UICamera.activeDispatcher != null ? UICamera.activeDispatcher : UICamera.primaryDispatcher;
		return d != null && (d.confirmKeyA == KeyCode.Return || d.confirmKeyB == KeyCode.Return);
	}

	char Filter(char c) { return charFilter != null ? charFilter(currentText, c) : c; }

	public void OnTextTyped(string input)
	{
		EnsureSetup();
		if (!IsFocused() || !enabled || !UIKitTools.IsActiveTree(gameObject) || UsesTouchKeyboard() || input == null)
			return;
		bool singleLine = targetLabel != null && !targetLabel.IsMultiLine();
		foreach (char c in input)
		{
			if (c == '\b')
			{
				if (currentText.Length > 0)
				{
					currentText = currentText.Substring(0, currentText.Length - 1);
					SendMessage("RefreshInputLabel", SendMessageOptions.DontRequireReceiver);
				}
			}
			else if (c == '\r' || c == '\n')
			{
				bool control = Input.GetKey(KeyCode.LeftControl) || Input.GetKey(KeyCode.RightControl);
				if (ReturnSubmits() && (singleLine || !control))
				{
					Submit();
					return;
				}
				char filtered = Filter(c);
				if (filtered == 0)
					continue;
				if (filtered == '\r' || filtered == '\n')
				{
					if (!singleLine)
						currentText += "\n";
				}
				else
					currentText += filtered;
				SendMessage("RefreshInputLabel", SendMessageOptions.DontRequireReceiver);
			}
			else if (c >= ' ')
			{
				char filtered = Filter(c);
				if (filtered != 0)
				{
					currentText += filtered;
					SendMessage("RefreshInputLabel", SendMessageOptions.DontRequireReceiver);
				}
			}
		}
		RefreshLabel();
	}

	void Submit()
	{
		submitting = this;
		if (submitCallback != null)
			submitCallback(currentText);
		GameObject receiver = submitReceiver != null ? submitReceiver : gameObject;
		receiver.SendMessage(submitMessage, currentText, SendMessageOptions.DontRequireReceiver);
		submitting = null;
		SetFocused(false);
	}

	public void Update() { PollTouchKeyboard(); }

	public void PollTouchKeyboard()
	{
		if (touchKeyboard == null)
			return;
		string k = touchKeyboard.text ?? "";
		if (k != currentText)
		{
			string rebuilt = "";
			foreach (char c in k)
			{
				char filtered = charFilter != null ? charFilter(rebuilt, c) : c;
				if (filtered != 0)
					rebuilt += filtered;
			}
			currentText = rebuilt;
			if (rebuilt != k)
				touchKeyboard.text = rebuilt;
			RefreshLabel();
		}
		if (touchKeyboard != null && touchKeyboard.done)
		{
			touchKeyboard = null;
			Submit();
		}
	}

	static UIWidgetPivot RightOfRow(UIWidgetPivot p)
	{
		switch (p)
		{
			case UIWidgetPivot.TopLeft: return UIWidgetPivot.TopRight;
			case UIWidgetPivot.BottomLeft: return UIWidgetPivot.BottomRight;
			case UIWidgetPivot.Left: return UIWidgetPivot.Right;
			default: return p;
		}
	}

	public void RefreshLabel()
	{
		EnsureSetup();
		if (charLimit > 0 && currentText.Length > charLimit)
			currentText = currentText.Substring(0, charLimit);
		if (targetLabel == null || targetLabel.GetFont() == null)
			return;
		UIBitmapFont font = targetLabel.GetFont();
		bool focused = IsFocused();
		string display;
		if (focused)
		{
			string composition = Input.compositionString ?? "";
			string typed = masked ? new string(UITextWidget.MaskCharacter, currentText.Length) : currentText;
			display = typed + composition + caretText;
		}
		else
			display = currentText;
		targetLabel.SetEncoding(false);
		Transform t = targetLabel.transform;
		float width = targetLabel.GetWrapWidth() / t.localScale.x;
		if (!targetLabel.IsMultiLine())
		{
			string fit = font.TailThatFits(display, width, false, UIBitmapFont.SymbolMode.Off);
			if (fit != display)
			{
				// The end of the text stays in view: the label hangs from the field's right edge.
				display = fit;
				Vector3 p = t.localPosition;
				p.x = savedX + targetLabel.GetWrapWidth();
				t.localPosition = p;
				targetLabel.SetPivot(RightOfRow(savedPivot));
			}
			else
				RestoreLabelPlacement();
		}
		else
			display = font.BreakLines(display, width, 0, false, UIBitmapFont.SymbolMode.Off);
		targetLabel.SetText(display);
		targetLabel.SetRevealLastChar(focused);
	}

	public void RestoreLabelPlacement()
	{
		if (targetLabel == null)
			return;
		targetLabel.SetPivot(savedPivot);
		Vector3 p = targetLabel.transform.localPosition;
		p.x = savedX;
		targetLabel.transform.localPosition = p;
	}
}

// A field whose text is kept in the player preferences under a key. A masked field's text is
// never written there nor read back: it would lie there in the clear.
public class UITextInputVariant : UITextInput
{
	public string prefsKey = "";

	public void Start()
	{
		submitCallback = StoreText;
		if (!masked && !string.IsNullOrEmpty(prefsKey) && PlayerPrefs.HasKey(prefsKey))
			SetValue(PlayerPrefs.GetString(prefsKey));
	}

	public void StoreText(string text)
	{
		if (!masked && !string.IsNullOrEmpty(prefsKey))
			PlayerPrefs.SetString(prefsKey, text);
	}

	public void StoreCurrentText() { StoreText(GetValue()); }

	public void OnApplicationQuit() { StoreCurrentText(); }
}
