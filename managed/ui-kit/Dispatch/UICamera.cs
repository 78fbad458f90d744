using System;
using System.Collections.Generic;
using OrvexEngine;
using Object = OrvexEngine.Object;

public enum UIClickMode
{
	Suppressed = 0,
	Allowed = 1,
	UntilMoved = 2,
}

public class UIHighlightEntry
{
	public GameObject target;
	public int refCount;
}

// The kit's event dispatcher on a camera: once a frame the primary dispatcher reads the
// pointers, finds the object under each through the dispatchers' cameras and the widgets'
// colliders, and tells it what happened by messages sent by name.
public class UICamera : MonoBehaviour
{
	public class MouseOrTouch
	{
		public Camera pressCamera;
		public GameObject overObject;
		public GameObject pressedObject;
		public Vector2 position;
		public Vector2 moveDelta;
		public Vector2 totalMove;
		public float lastClickTime;
		public UIClickMode clickMode = UIClickMode.Allowed;
		public bool isNew = true;
		public bool pressActive;
		public bool dragActive;
	}

	public delegate void InputHook();

	const float doubleClickSeconds = 0.35f;
	const float axisThreshold = 0.75f;
	const float axisRepeatSeconds = 0.25f;
	const int submitPointerId = -100;
	// Looked up by name: the text input is a component of its own, higher up the kit.
	const string textInputClassName = "UITextInput";

	public string wheelAxis = "Mouse ScrollWheel";
	public string upDownAxis = "Vertical";
	public string leftRightAxis = "Horizontal";
	public bool mouseInput = true;
	public bool touchInput = true;
	public bool multiTouch = true;
	public bool keyboardInput = true;
	public bool controllerInput = true;
	public bool pressStaysOnObject = true;
	public int hitLayerMask = -1;
	public bool visibleHitsOnly = true;
	public float tooltipWait = 1.0f;
	public bool tooltipStaysOnMove = true;
	public float mouseDragPixels = 4;
	public float mouseClickPixels = 10;
	public float touchDragPixels = 40;
	public float touchClickPixels = 40;
	public float rayLength = -1;
	public KeyCode confirmKeyA = KeyCode.Return;
	public KeyCode confirmKeyB = KeyCode.JoystickButton0;
	public KeyCode backKeyA = KeyCode.Escape;
	public KeyCode backKeyB = KeyCode.JoystickButton1;

	GameObject tooltipTarget;
	Camera cachedCamera;
	float tooltipDueTime;
	bool editorPlatform;

	public static InputHook customInputHook;
	public static bool tooltipsEnabled = true;
	public static Vector2 previousPointerPosition;
	public static RaycastHit lastHitInfo;
	public static UICamera activeDispatcher;
	public static Camera activeCamera;
	public static int activePointerId = -1;
	public static MouseOrTouch activePointer;
	public static bool textInputFocused;
	public static GameObject catchAllReceiver;
	public static GameObject fallbackReceiver;
	public static List<UICamera> dispatcherList = new List<UICamera>();
	public static List<UIHighlightEntry> highlightList = new List<UIHighlightEntry>();
	static GameObject selection;
	public static MouseOrTouch[] mouseRecords = { new MouseOrTouch(), new MouseOrTouch(), new MouseOrTouch() };
	public static GameObject hoverTarget;
	public static MouseOrTouch controllerRecord = new MouseOrTouch();
	public static float nextAxisRepeatTime;
	public static Dictionary<int, MouseOrTouch> touchRecords = new Dictionary<int, MouseOrTouch>();
	public static GameObject rayTarget;

	static readonly Comparison<RaycastHit> nearestFirst = delegate(RaycastHit a, RaycastHit b) { return a.distance.CompareTo(b.distance); };

	public Camera dispatchCamera
	{
		get
		{
			if (cachedCamera == null)
				cachedCamera = GetComponent<Camera>();
			return cachedCamera;
		}
	}

	public static UICamera primaryDispatcher
	{
		get
		{
			foreach (UICamera d in dispatcherList)
				if (d != null && d.enabled && UIKitTools.IsActiveTree(d.gameObject))
					return d;
			return null;
		}
	}

	public static bool IsPrimary(UICamera d) { return d != null && primaryDispatcher == d; }

	public static Camera primaryCamera
	{
		get
		{
			UICamera d = primaryDispatcher;
			return d != null ? d.dispatchCamera : null;
		}
	}

	public static UICamera DispatcherForLayer(int layer)
	{
		int mask = 1 << (layer & 31);
		foreach (UICamera d in dispatcherList)
		{
			Camera c = d != null ? d.dispatchCamera : null;
			if (c != null && (c.cullingMask & mask) != 0)
				return d;
		}
		return null;
	}

	public static MouseOrTouch TouchRecordFor(int id)
	{
		MouseOrTouch record;
		if (!touchRecords.TryGetValue(id, out record))
		{
			record = new MouseOrTouch();
			touchRecords.Add(id, record);
		}
		return record;
	}

	public static void DropTouchRecord(int id) { touchRecords.Remove(id); }

	public static int pressedPointerCount
	{
		get
		{
			int count = 0;
			foreach (MouseOrTouch m in mouseRecords)
				if (m.pressedObject != null)
					++count;
			if (controllerRecord.pressedObject != null)
				++count;
			foreach (MouseOrTouch t in touchRecords.Values)
				if (t.pressedObject != null)
					++count;
			return count;
		}
	}

	// ---- Selection and highlight ----

	public static GameObject selectedTarget
	{
		get { return selection; }
		set
		{
			if (value == selection)
				return;
			if (selection != null)
			{
				UICamera d = DispatcherForLayer(selection.layer);
				if (d != null)
				{
					activeDispatcher = d;
					activeCamera = d.cachedCamera;
					SendToTarget(selection, "OnSelectChange", false);
					if (d.controllerInput || d.keyboardInput)
						AdjustHighlight(selection, false);
					activeDispatcher = null;
				}
			}
			selection = value;
			if (value != null)
			{
				UICamera d = DispatcherForLayer(value.layer);
				if (d != null)
				{
					activeDispatcher = d;
					activeCamera = d.cachedCamera;
					if (d.controllerInput || d.keyboardInput)
						AdjustHighlight(value, true);
					SendToTarget(value, "OnSelectChange", true);
					activeDispatcher = null;
				}
			}
		}
	}

	public static bool HasHighlight(GameObject go)
	{
		for (int i = highlightList.Count - 1; i >= 0; --i)
			if (highlightList[i] != null && highlightList[i].target == go)
				return true;
		return false;
	}

	public static void AdjustHighlight(GameObject go, bool on)
	{
		if (go == null)
			return;
		for (int i = highlightList.Count - 1; i >= 0; --i)
		{
			UIHighlightEntry entry = highlightList[i];
			if (entry == null || entry.target == null)
			{
				highlightList.RemoveAt(i);
				continue;
			}
			if (entry.target != go)
				continue;
			if (on)
				++entry.refCount;
			else if (--entry.refCount < 1)
			{
				highlightList.Remove(entry);
				SendToTarget(go, "OnHoverChange", false);
			}
			return;
		}
		if (on)
		{
			UIHighlightEntry added = new UIHighlightEntry();
			added.target = go;
			added.refCount = 1;
			highlightList.Add(added);
			SendToTarget(go, "OnHoverChange", true);
		}
	}

	public void SetTooltipShown(bool show)
	{
		tooltipDueTime = 0;
		SendToTarget(tooltipTarget, "OnTooltipChange", show);
		if (!show)
			tooltipTarget = null;
	}

	void HideTooltip()
	{
		if (tooltipTarget != null)
			SetTooltipShown(false);
	}

	// ---- Keys and controller ----

	public static int KeyStep(KeyCode up, KeyCode down)
	{
		if (Input.GetKeyDown(up))
			return 1;
		return Input.GetKeyDown(down) ? -1 : 0;
	}

	public static int KeyStep(KeyCode up1, KeyCode up2, KeyCode down1, KeyCode down2)
	{
		if (Input.GetKeyDown(up1) || Input.GetKeyDown(up2))
			return 1;
		return Input.GetKeyDown(down1) || Input.GetKeyDown(down2) ? -1 : 0;
	}

	// One step while the axis is held past the threshold, then again every repeat interval;
	// the repeat time is shared by both axes.
	public static int AxisStep(string axis)
	{
		float now = Time.realtimeSinceStartup;
		if (nextAxisRepeatTime >= now)
			return 0;
		float v = Input.GetAxis(axis);
		if (v > axisThreshold)
		{
			nextAxisRepeatTime = now + axisRepeatSeconds;
			return 1;
		}
		if (v < -axisThreshold)
		{
			nextAxisRepeatTime = now + axisRepeatSeconds;
			return -1;
		}
		return 0;
	}

	static bool WentDown(KeyCode key) { return key != KeyCode.None && Input.GetKeyDown(key); }

	static bool WentUp(KeyCode key) { return key != KeyCode.None && Input.GetKeyUp(key); }

	public void HandleKeysAndController()
	{
		activePointerId = submitPointerId;
		activePointer = controllerRecord;
		textInputFocused = selection != null && selection.GetComponent(textInputClassName) != null;
		bool down = WentDown(confirmKeyA) || WentDown(confirmKeyB);
		bool up = WentUp(confirmKeyA) || WentUp(confirmKeyB);
		if (down || up)
		{
			controllerRecord.overObject = selection;
			ProcessPointer(down, up);
			controllerRecord.overObject = null;
		}
		int vertical = 0, horizontal = 0;
		if (keyboardInput)
		{
			if (textInputFocused)
			{
				vertical += KeyStep(KeyCode.UpArrow, KeyCode.DownArrow);
				horizontal += KeyStep(KeyCode.RightArrow, KeyCode.LeftArrow);
			}
			else
			{
				vertical += KeyStep(KeyCode.W, KeyCode.UpArrow, KeyCode.S, KeyCode.DownArrow);
				horizontal += KeyStep(KeyCode.D, KeyCode.RightArrow, KeyCode.A, KeyCode.LeftArrow);
			}
		}
		if (controllerInput)
		{
			if (!string.IsNullOrEmpty(upDownAxis))
				vertical += AxisStep(upDownAxis);
			if (!string.IsNullOrEmpty(leftRightAxis))
				horizontal += AxisStep(leftRightAxis);
		}
		if (vertical != 0)
			SendToTarget(selection, "OnNavigationKey", vertical > 0 ? KeyCode.UpArrow : KeyCode.DownArrow);
		if (horizontal != 0)
			SendToTarget(selection, "OnNavigationKey", horizontal > 0 ? KeyCode.RightArrow : KeyCode.LeftArrow);
		if (keyboardInput && Input.GetKeyDown(KeyCode.Tab))
			SendToTarget(selection, "OnNavigationKey", KeyCode.Tab);
		if (WentDown(backKeyA))
			SendToTarget(selection, "OnNavigationKey", KeyCode.Escape);
		if (WentDown(backKeyB))
			SendToTarget(selection, "OnNavigationKey", KeyCode.Escape);
		activePointer = null;
	}

	// Cancel, typed text, keys and controller for the selection; wheel and tooltip for the hover.
	void SelectionAndHoverSteps()
	{
		if (mouseInput && selection != null && (WentDown(backKeyA) || WentDown(backKeyB)))
			selectedTarget = null;
		if (selection != null)
		{
			string typed = Input.inputString;
			if (keyboardInput && Input.GetKeyDown(KeyCode.Delete))
				typed += "\b";
			if (!string.IsNullOrEmpty(typed))
			{
				if (!tooltipStaysOnMove && tooltipTarget != null)
					SetTooltipShown(false);
				SendToTarget(selection, "OnTextTyped", typed);
			}
		}
		else
			textInputFocused = false;
		if (selection != null)
			HandleKeysAndController();
		if (!mouseInput || hoverTarget == null)
			return;
		float wheel = string.IsNullOrEmpty(wheelAxis) ? 0 : Input.GetAxis(wheelAxis);
		if (wheel != 0)
			SendToTarget(hoverTarget, "OnWheelScroll", wheel);
		if (tooltipsEnabled && tooltipDueTime != 0 &&
			(tooltipDueTime < Time.realtimeSinceStartup || Input.GetKey(KeyCode.LeftShift) || Input.GetKey(KeyCode.RightShift)))
		{
			tooltipTarget = hoverTarget;
			SetTooltipShown(true);
		}
	}

	// ---- Picking ----

	public static bool PickObjectAt(Vector3 position, out RaycastHit hit)
	{
		hit = new RaycastHit();
		foreach (UICamera d in dispatcherList)
		{
			if (d == null || !d.enabled || !UIKitTools.IsActiveTree(d.gameObject))
				continue;
			activeCamera = d.dispatchCamera;
			Vector3 v = activeCamera.ScreenToViewportPoint(position);
			if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1)
				continue;
			Ray ray = activeCamera.ScreenPointToRay(position);
			int mask = activeCamera.cullingMask & d.hitLayerMask;
			float length = d.rayLength > 0 ? d.rayLength : activeCamera.farClipPlane - activeCamera.nearClipPlane;
			if (d.visibleHitsOnly)
			{
				RaycastHit[] hits = Physics.RaycastAll(ray, length, mask);
				if (hits.Length > 1)
				{
					Array.Sort(hits, nearestFirst);
					foreach (RaycastHit h in hits)
						if (IsHitVisible(h))
						{
							hit = h;
							return true;
						}
				}
				else if (hits.Length == 1 && IsHitVisible(hits[0]))
				{
					hit = hits[0];
					return true;
				}
			}
			else if (Physics.Raycast(ray.origin, ray.direction, out hit, length, mask))
				return true;
		}
		return false;
	}

	public static bool IsHitVisible(RaycastHit hit)
	{
		UIRenderPanel panel = UIKitTools.FindUpwards<UIRenderPanel>(hit.collider.gameObject);
		return panel == null || panel.IsPointVisible(hit.point);
	}

	static void PickTarget(Vector3 position)
	{
		if (PickObjectAt(position, out lastHitInfo))
			rayTarget = lastHitInfo.collider.gameObject;
		else
			rayTarget = fallbackReceiver != null ? fallbackReceiver : catchAllReceiver;
	}

	public static void SendToTarget(GameObject target, string message, object value)
	{
		if (target == null)
			return;
		target.SendMessage(message, value, SendMessageOptions.DontRequireReceiver);
		if (catchAllReceiver != null && catchAllReceiver != target)
			catchAllReceiver.SendMessage(message, value, SendMessageOptions.DontRequireReceiver);
	}

	// ---- Engine messages ----

	public void Awake()
	{
		int platform = (int)Application.platform;
		if (platform == 8)
		{
			mouseInput = false;
			touchInput = true;
			keyboardInput = false;
			controllerInput = false;
		}
		else if (platform == 11)
		{
			mouseInput = false;
			touchInput = true;
		}
		else if (platform == 9 || platform == 10)
		{
			mouseInput = false;
			touchInput = false;
			keyboardInput = false;
			controllerInput = true;
		}
		else if (platform == 0 || platform == 7)
			editorPlatform = true;
		Vector3 mouse = Input.mousePosition;
		mouseRecords[0].position = new Vector2(mouse.x, mouse.y);
		previousPointerPosition = mouseRecords[0].position;
		dispatcherList.Add(this);
		dispatcherList.Sort(CompareDispatcherDepth);
		if (hitLayerMask == -1 && dispatchCamera != null)
			hitLayerMask = dispatchCamera.cullingMask;
	}

	static int CompareDispatcherDepth(UICamera a, UICamera b)
	{
		float da = a.dispatchCamera != null ? a.dispatchCamera.depth : 0;
		float db = b.dispatchCamera != null ? b.dispatchCamera.depth : 0;
		if (da > db)
			return -1;
		return da < db ? 1 : 0;
	}

	public void OnDestroy() { dispatcherList.Remove(this); }

	public void FixedUpdate()
	{
		if (!mouseInput || !Application.isPlaying || !IsPrimary(this))
			return;
		PickTarget(Input.mousePosition);
		foreach (MouseOrTouch m in mouseRecords)
			m.overObject = rayTarget;
	}

	public void Update()
	{
		if (!Application.isPlaying || !IsPrimary(this))
			return;
		activeDispatcher = this;
		if (mouseInput || (touchInput && editorPlatform))
			ProcessMouse();
		if (touchInput)
			ProcessTouches();
		if (customInputHook != null)
			customInputHook();
		SelectionAndHoverSteps();
		activeDispatcher = null;
	}

	public void OnApplicationQuit() { highlightList.Clear(); }

	void ProcessMouse()
	{
		bool updateRay = mouseInput && Time.timeScale < 0.9f;
		for (int b = 0; b < 3 && !updateRay; ++b)
			updateRay = Input.GetMouseButton(b) || Input.GetMouseButtonUp(b);
		MouseOrTouch m = mouseRecords[0];
		Vector3 mouse = Input.mousePosition;
		m.position = new Vector2(mouse.x, mouse.y);
		m.moveDelta = m.position - previousPointerPosition;
		bool moved = m.position != previousPointerPosition;
		previousPointerPosition = m.position;
		if (updateRay)
		{
			PickTarget(new Vector3(m.position.x, m.position.y, 0));
			m.overObject = rayTarget;
		}
		for (int i = 1; i < 3; ++i)
		{
			mouseRecords[i].position = m.position;
			mouseRecords[i].moveDelta = m.moveDelta;
			mouseRecords[i].overObject = m.overObject;
		}
		bool held = Input.GetMouseButton(0) || Input.GetMouseButton(1) || Input.GetMouseButton(2);
		if (held)
			tooltipDueTime = 0;
		else if (mouseInput && moved && (!tooltipStaysOnMove || hoverTarget != m.overObject))
		{
			if (tooltipDueTime != 0)
				tooltipDueTime = Time.realtimeSinceStartup + tooltipWait;
			else
				HideTooltip();
		}
		if (mouseInput && !held && hoverTarget != null && hoverTarget != m.overObject)
		{
			HideTooltip();
			AdjustHighlight(hoverTarget, false);
			hoverTarget = null;
		}
		if (mouseInput)
		{
			for (int i = 0; i < 3; ++i)
			{
				bool pressed = Input.GetMouseButtonDown(i);
				bool released = Input.GetMouseButtonUp(i);
				activePointer = mouseRecords[i];
				activePointerId = -1 - i;
				if (pressed)
					activePointer.pressCamera = activeCamera;
				else if (activePointer.pressedObject != null)
					activeCamera = activePointer.pressCamera;
				ProcessPointer(pressed, released);
			}
			activePointer = null;
		}
		if (mouseInput && !held && hoverTarget != m.overObject)
		{
			tooltipDueTime = Time.realtimeSinceStartup + tooltipWait;
			hoverTarget = m.overObject;
			AdjustHighlight(hoverTarget, true);
		}
	}

	void ProcessTouches()
	{
		int count = Input.touchCount;
		for (int i = 0; i < count; ++i)
		{
			Touch touch = Input.GetTouch(i);
			activePointerId = multiTouch ? touch.fingerId : 1;
			activePointer = TouchRecordFor(activePointerId);
			int phase = (int)touch.phase;
			bool pressed = phase == 0 || activePointer.isNew;
			bool released = phase == 3 || phase == 4;
			activePointer.isNew = false;
			activePointer.moveDelta = pressed ? Vector2.zero : touch.position - activePointer.position;
			activePointer.position = touch.position;
			PickTarget(new Vector3(activePointer.position.x, activePointer.position.y, 0));
			activePointer.overObject = rayTarget;
			previousPointerPosition = activePointer.position;
			if (pressed)
				activePointer.pressCamera = activeCamera;
			else if (activePointer.pressedObject != null)
				activeCamera = activePointer.pressCamera;
			if (touch.tapCount > 1)
				activePointer.lastClickTime = Time.realtimeSinceStartup;
			ProcessPointer(pressed, released);
			if (released)
				DropTouchRecord(activePointerId);
			activePointer = null;
			if (!multiTouch)
				break;
		}
	}

	void ProcessPointer(bool pressed, bool released)
	{
		MouseOrTouch r = activePointer;
		bool isMouse = r == mouseRecords[0];
		float dragThreshold = isMouse ? mouseDragPixels : touchDragPixels;
		float clickThreshold = isMouse ? mouseClickPixels : Mathf.Max(touchClickPixels, Screen.height * 0.1f);
		if (pressed)
		{
			HideTooltip();
			r.pressActive = true;
			SendToTarget(r.pressedObject, "OnPressChange", false);
			r.pressedObject = r.overObject;
			r.clickMode = UIClickMode.Allowed;
			r.totalMove = Vector2.zero;
			r.dragActive = false;
			SendToTarget(r.pressedObject, "OnPressChange", true);
			if (r.pressedObject != selectedTarget)
			{
				HideTooltip();
				selectedTarget = null;
			}
		}
		else
		{
			if (!pressStaysOnObject && !released && r.pressActive && r.pressedObject != rayTarget)
			{
				SendToTarget(r.pressedObject, "OnPressChange", false);
				r.pressedObject = rayTarget;
				SendToTarget(r.pressedObject, "OnPressChange", true);
			}
			if (r.pressedObject != null && r.moveDelta.magnitude != 0)
			{
				r.totalMove += r.moveDelta;
				float total = r.totalMove.magnitude;
				if (!r.dragActive && total > dragThreshold)
				{
					r.dragActive = true;
					r.moveDelta = r.totalMove;
				}
				if (r.dragActive)
				{
					HideTooltip();
					bool wasSuppressed = r.clickMode == UIClickMode.Suppressed;
					SendToTarget(r.pressedObject, "OnDragDelta", r.moveDelta);
					if (wasSuppressed)
						r.clickMode = UIClickMode.Suppressed;
					else if (r.clickMode == UIClickMode.UntilMoved && total > clickThreshold)
						r.clickMode = UIClickMode.Suppressed;
				}
			}
		}
		if (!released)
			return;
		r.pressActive = false;
		HideTooltip();
		if (r.pressedObject != null)
		{
			SendToTarget(r.pressedObject, "OnPressChange", false);
			if (mouseInput && r.pressedObject == hoverTarget)
				SendToTarget(r.pressedObject, "OnHoverChange", true);
			if (r.pressedObject == r.overObject || (r.clickMode != UIClickMode.Suppressed && r.totalMove.magnitude < dragThreshold))
			{
				if (r.pressedObject != selection)
				{
					selection = r.pressedObject;
					SendToTarget(r.pressedObject, "OnSelectChange", true);
				}
				if (r.clickMode != UIClickMode.Suppressed)
				{
					float now = Time.realtimeSinceStartup;
					SendToTarget(r.pressedObject, "OnTapped", null);
					if (r.lastClickTime + doubleClickSeconds > now)
						SendToTarget(r.pressedObject, "OnDoubleTapped", null);
					r.lastClickTime = now;
				}
			}
			else
				SendToTarget(r.overObject, "OnDropReceived", r.pressedObject);
		}
		r.dragActive = false;
		r.pressedObject = null;
	}
}
