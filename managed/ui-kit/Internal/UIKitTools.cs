using System;
using System.IO;
using OrvexEngine;
using Object = OrvexEngine.Object;

// The small operations that recur all over the kit. Nothing here keeps per-object state.
public static class UIKitTools
{
	public const string SoundVolumeKey = "UIKit.SoundVolume";
	public const string HierarchySeparator = "/";
	public const string HierarchyQuote = "\"";
	public const string BinaryGroupSeparator = " ";
	public const string KitTypePrefix = "UI";
	public const string EngineNamespacePrefix = "OrvexEngine.";
	public const string TagEscapeFrom = "\\n";
	public const string TagEscapeTo = "\n";
	public const string HexColorFormat = "X6";

	static AudioListener cachedListener;
	static bool volumeLoaded;
	static float soundVolume = 1.0f;
	static Color clearColour = new Color(0, 0, 0, 0);

	// ---- Objects and hierarchy ----

	public static GameObject CreateChild(GameObject parent)
	{
		GameObject child = new GameObject();
		if (parent != null)
			AttachUnder(child, parent);
		return child;
	}

	public static GameObject CreateChild(GameObject parent, GameObject prefab)
	{
		GameObject copy = Object.Clone(prefab) as GameObject;
		if (copy != null && parent != null)
			AttachUnder(copy, parent);
		return copy;
	}

	static void AttachUnder(GameObject child, GameObject parent)
	{
		Transform t = child.transform;
		t.parent = parent.transform;
		t.localPosition = Vector3.zero;
		t.localRotation = Quaternion.identity;
		t.localScale = Vector3.one;
		child.layer = parent.layer;
	}

	public static T CreateChildWith<T>(GameObject parent) where T : Component
	{
		GameObject child = CreateChild(parent);
		child.name = ShortTypeName<T>();
		return child.AddComponent<T>();
	}

	public static T CreateWidget<T>(GameObject go) where T : UIWidget
	{
		int depth = NextDepth(go);
		T widget = CreateChildWith<T>(go);
		widget.SetDepth(depth);
		Transform t = widget.transform;
		t.localPosition = Vector3.zero;
		t.localRotation = Quaternion.identity;
		t.localScale = new Vector3(100, 100, 1);
		widget.gameObject.layer = go.layer;
		return widget;
	}

	public static UISprite CreateSprite(GameObject go, UISpriteAtlas atlas, string spriteName)
	{
		UIAtlasSprite record = atlas != null ? atlas.FindSprite(spriteName) : null;
		UISprite sprite = record == null || record.inner == record.outer ? (UISprite)CreateWidget<UISprite>(go) :
			CreateWidget<UISlicedSprite>(go);
		sprite.SetAtlas(atlas);
		sprite.SetSpriteName(spriteName);
		return sprite;
	}

	public static int NextDepth(GameObject go)
	{
		int depth = -1;
		foreach (UIWidget widget in go.GetComponentsInChildren<UIWidget>(true))
			depth = Math.Max(depth, widget.GetDepth());
		return depth + 1;
	}

	public static string ShortTypeName<T>()
	{
		string name = typeof(T).ToString();
		if (name.StartsWith(KitTypePrefix, StringComparison.Ordinal))
			return name.Substring(KitTypePrefix.Length);
		if (name.StartsWith(EngineNamespacePrefix, StringComparison.Ordinal))
			return name.Substring(EngineNamespacePrefix.Length);
		return name;
	}

	public static T FindUpwards<T>(GameObject go) where T : Component
	{
		if (go == null)
			return null;
		for (Transform t = go.transform; t != null; t = t.parent)
		{
			T found = t.GetComponent<T>();
			if (found != null)
				return found;
		}
		return null;
	}

	public static T[] AllSceneComponents<T>() where T : Component
	{
		Object[] found = Object.FindObjectsOfType(typeof(T));
		T[] result = new T[found.Length];
		for (int i = 0; i < found.Length; ++i)
			result[i] = found[i] as T;
		return result;
	}

	public static Camera FirstCameraSeeingLayer(int layer)
	{
		int mask = 1 << (layer & 31);
		foreach (Camera camera in AllSceneComponents<Camera>())
			if (camera != null && (camera.cullingMask & mask) != 0)
				return camera;
		return null;
	}

	public static BoxCollider FitWidgetCollider(GameObject go)
	{
		if (go == null)
			return null;
		Collider present = go.collider;
		BoxCollider box = present as BoxCollider;
		if (box == null)
		{
			if (present != null)
			{
				if (Application.isPlaying)
					Object.Destroy(present);
				else
					Object.DestroyImmediate(present);
			}
			box = go.AddComponent<BoxCollider>();
		}
		int depth = NextDepth(go);
		Bounds b = LocalWidgetBounds(go.transform);
		box.isTrigger = true;
		box.center = b.center + new Vector3(0, 0, -1) * (depth * 0.25f);
		box.size = new Vector3(b.size.x, b.size.y, 0);
		return box;
	}

	public static bool IsDescendant(Transform parent, Transform child)
	{
		if (parent == null || child == null)
			return false;
		for (Transform t = child; t != null; t = t.parent)
			if (t == parent)
				return true;
		return false;
	}

	public static void ActivateTree(Transform t)
	{
		t.gameObject.active = true;
		for (int i = 0; i < t.childCount; ++i)
			ActivateTree(t.GetChild(i));
	}

	public static void DeactivateTree(Transform t)
	{
		for (int i = 0; i < t.childCount; ++i)
			DeactivateTree(t.GetChild(i));
		t.gameObject.active = false;
	}

	public static void SetActiveTree(GameObject go, bool state)
	{
		if (state)
			ActivateTree(go.transform);
		else
			DeactivateTree(go.transform);
	}

	public static void SetChildrenActive(GameObject go, bool state)
	{
		Transform t = go.transform;
		for (int i = 0; i < t.childCount; ++i)
		{
			if (state)
				ActivateTree(t.GetChild(i));
			else
				DeactivateTree(t.GetChild(i));
		}
	}

	public static bool IsActiveTree(GameObject go) { return go != null && go.active; }

	public static void SetObjectActive(GameObject go, bool state) { go.active = state; }

	public static void SetLayerTree(GameObject go, int layer)
	{
		go.layer = layer;
		Transform t = go.transform;
		for (int i = 0; i < t.childCount; ++i)
			SetLayerTree(t.GetChild(i).gameObject, layer);
	}

	public static void Destroy(Object obj)
	{
		if (obj == null)
			return;
		if (Application.isPlaying)
		{
			GameObject go = obj as GameObject;
			if (go != null)
				go.transform.parent = null;
			Object.Destroy(obj);
		}
		else
			Object.DestroyImmediate(obj);
	}

	public static void DestroyObject(Object obj)
	{
		if (obj == null)
			return;
		if (Application.isEditor)
			Object.DestroyImmediate(obj);
		else
			Object.Destroy(obj);
	}

	public static void SendToAll(string message) { SendToAll(message, null, false); }

	public static void SendToAll(string message, object argument) { SendToAll(message, argument, true); }

	static void SendToAll(string message, object argument, bool withArgument)
	{
		foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
		{
			GameObject go = found as GameObject;
			if (go == null)
				continue;
			if (withArgument)
				go.SendMessage(message, argument, SendMessageOptions.DontRequireReceiver);
			else
				go.SendMessage(message, SendMessageOptions.DontRequireReceiver);
		}
	}

	public static string GetHierarchyPath(GameObject go)
	{
		string path = go.name;
		for (Transform t = go.transform.parent; t != null; t = t.parent)
			path = t.name + HierarchySeparator + path;
		return HierarchyQuote + path + HierarchyQuote;
	}

	public static void SnapToPixels(Transform t)
	{
		UIWidget widget = t.GetComponent<UIWidget>();
		if (widget != null)
		{
			widget.SnapToPixels();
			return;
		}
		t.localPosition = RoundVector(t.localPosition);
		t.localScale = RoundVector(t.localScale);
		for (int i = 0; i < t.childCount; ++i)
			SnapToPixels(t.GetChild(i));
	}

	// ---- Widget bounds ----

	public static Bounds WorldWidgetBounds(Transform t)
	{
		UIWidget[] widgets = t.GetComponentsInChildren<UIWidget>();
		if (widgets.Length == 0)
			return new Bounds(t.position, Vector3.zero);
		return CornerBounds(widgets, Matrix4x4.identity, false);
	}

	public static Bounds LocalWidgetBounds(Transform root, Transform child)
	{
		UIWidget[] widgets = child.GetComponentsInChildren<UIWidget>();
		if (widgets.Length == 0)
			return new Bounds(Vector3.zero, Vector3.zero);
		return CornerBounds(widgets, root.worldToLocalMatrix, true);
	}

	public static Bounds LocalWidgetBounds(Transform t) { return LocalWidgetBounds(t, t); }

	public static Bounds LocalInnerBounds(Transform root, UISprite sprite)
	{
		UISlicedSprite sliced = sprite as UISlicedSprite;
		if (sliced == null)
			return LocalWidgetBounds(root, sprite.GetOwnTransform());
		Matrix4x4 toRoot = root.worldToLocalMatrix;
		Vector2 size = sprite.GetSizeScale();
		Vector2 offset = sprite.GetPivotShift();
		Vector2 centre = new Vector2((offset.x + 0.5f) * size.x, (offset.y - 0.5f) * size.y);
		Vector2 half = size * 0.5f;
		Transform t = sprite.GetOwnTransform();
		Vector3 scale = t.localScale;
		Vector4 border = sliced.GetEdgeSizes();
		if (scale.x != 0)
		{
			border.x /= scale.x;
			border.z /= scale.x;
		}
		if (scale.y != 0)
		{
			border.y /= scale.y;
			border.w /= scale.y;
		}
		float left = centre.x - half.x + border.x, right = centre.x + half.x - border.z;
		float bottom = centre.y - half.y + border.y, top = centre.y + half.y - border.w;
		Bounds b = new Bounds(toRoot.TransformPointAffine(t.TransformPoint(new Vector3(left, bottom, 0))), Vector3.zero);
		b.GrowToContain(toRoot.TransformPointAffine(t.TransformPoint(new Vector3(left, top, 0))));
		b.GrowToContain(toRoot.TransformPointAffine(t.TransformPoint(new Vector3(right, top, 0))));
		b.GrowToContain(toRoot.TransformPointAffine(t.TransformPoint(new Vector3(right, bottom, 0))));
		return b;
	}

	static readonly Vector2[] cornerSigns = { new Vector2(-1, -1), new Vector2(-1, 1), new Vector2(1, 1), new Vector2(1, -1) };

	static Bounds CornerBounds(UIWidget[] widgets, Matrix4x4 toSpace, bool transformCorners)
	{
		Vector3 min = new Vector3(float.MaxValue, float.MaxValue, float.MaxValue);
		Vector3 max = new Vector3(-float.MaxValue, -float.MaxValue, -float.MaxValue);
		foreach (UIWidget w in widgets)
		{
			Vector2 size = w.GetSizeScale();
			Vector2 offset = w.GetPivotShift();
			Vector2 centre = new Vector2((offset.x + 0.5f) * size.x, (offset.y - 0.5f) * size.y);
			Vector2 half = size * 0.5f;
			Transform wt = w.GetOwnTransform();
			foreach (Vector2 sign in cornerSigns)
			{
				Vector3 corner = wt.TransformPoint(new Vector3(centre.x + sign.x * half.x, centre.y + sign.y * half.y, 0));
				if (transformCorners)
					corner = toSpace.TransformPointAffine(corner);
				min = Vector3.Min(min, corner);
				max = Vector3.Max(max, corner);
			}
		}
		Bounds b = new Bounds(min, Vector3.zero);
		b.GrowToContain(max);
		return b;
	}

	// ---- Springs: one step per whole millisecond, at most a second ----

	static int MillisecondSteps(float elapsed)
	{
		if (elapsed > 1)
			elapsed = 1;
		return Mathf.RoundToInt(elapsed * 1000);
	}

	public static float MillisecondLerpFactor(float strength, float elapsed)
	{
		int steps = MillisecondSteps(elapsed);
		float step = 0.001f * strength;
		float factor = 0;
		for (int i = 0; i < steps; ++i)
			factor = Mathf.Lerp(factor, 1, step);
		return factor;
	}

	public static float MillisecondLerp(float from, float to, float strength, float elapsed)
	{
		int steps = MillisecondSteps(elapsed);
		float step = 0.001f * strength;
		float value = from;
		for (int i = 0; i < steps; ++i)
			value = Mathf.Lerp(value, to, step);
		return value;
	}

	public static Vector2 MillisecondLerp(Vector2 from, Vector2 to, float strength, float elapsed)
	{
		return Vector2.Lerp(from, to, MillisecondLerpFactor(strength, elapsed));
	}

	public static Vector3 MillisecondLerp(Vector3 from, Vector3 to, float strength, float elapsed)
	{
		return Vector3.Lerp(from, to, MillisecondLerpFactor(strength, elapsed));
	}

	public static Quaternion MillisecondLerp(Quaternion from, Quaternion to, float strength, float elapsed)
	{
		return Quaternion.Slerp(from, to, MillisecondLerpFactor(strength, elapsed));
	}

	public static Vector3 MillisecondDamping(ref Vector3 momentum, float strength, float elapsed)
	{
		int steps = MillisecondSteps(elapsed);
		float damping = 1 - strength * 0.001f;
		Vector3 offset = Vector3.zero;
		for (int i = 0; i < steps; ++i)
		{
			offset += momentum * 0.06f;
			momentum *= damping;
		}
		return offset;
	}

	public static Vector2 MillisecondDamping2D(ref Vector2 momentum, float strength, float elapsed)
	{
		int steps = MillisecondSteps(elapsed);
		float damping = 1 - strength * 0.001f;
		Vector2 offset = Vector2.zero;
		for (int i = 0; i < steps; ++i)
		{
			offset += momentum * 0.06f;
			momentum *= damping;
		}
		return offset;
	}

	// ---- Numbers, angles, rectangles ----

	public static float LerpUnclamped(float from, float to, float factor) { return from * (1 - factor) + to * factor; }

	public static int ClampToCount(int index, int count)
	{
		if (index < 0)
			return 0;
		return index < count ? index : count - 1;
	}

	public static int WrapIndex(int index, int count)
	{
		if (count < 1)
			return 0;
		while (index < 0)
			index += count;
		while (index >= count)
			index -= count;
		return index;
	}

	public static float WrapDegrees(float degrees)
	{
		while (degrees > 180)
			degrees -= 360;
		while (degrees < -180)
			degrees += 360;
		return degrees;
	}

	public static float FractionalPart(float value) { return value - Mathf.FloorToInt(value); }

	public static float StepAngleTowards(float from, float to, float maxStep)
	{
		float d = WrapDegrees(to - from);
		if (maxStep < Mathf.Abs(d))
			d = maxStep * Mathf.Sign(d);
		return from + d;
	}

	public static int RandomInclusive(int min, int max)
	{
		return min == max ? min : OrvexEngine.Random.Range(min, max + 1);
	}

	public static Vector3 RoundVector(Vector3 v)
	{
		return new Vector3(Mathf.Round(v.x), Mathf.Round(v.y), Mathf.Round(v.z));
	}

	static bool NeedsHalfPixel()
	{
		int platform = (int)Application.platform;
		return platform == 2 || platform == 5 || platform == 7;
	}

	public static Vector3 HalfPixelShift(Vector3 position)
	{
		if (NeedsHalfPixel())
		{
			position.x -= 0.5f;
			position.y += 0.5f;
		}
		return position;
	}

	public static Vector3 HalfPixelShift(Vector3 position, Vector3 scale)
	{
		if (NeedsHalfPixel())
		{
			if (Mathf.RoundToInt(scale.x) % 2 == 0)
				position.x -= 0.5f;
			if (Mathf.RoundToInt(scale.y) % 2 == 0)
				position.y += 0.5f;
		}
		return position;
	}

	public static Vector2 ConstrainOffset(Vector2 rMin, Vector2 rMax, Vector2 aMin, Vector2 aMax)
	{
		Vector2 content = rMax - rMin;
		Vector2 area = aMax - aMin;
		if (area.x < content.x)
		{
			float d = content.x - area.x;
			aMin.x -= d;
			aMax.x += d;
		}
		if (area.y < content.y)
		{
			float d = content.y - area.y;
			aMin.y -= d;
			aMax.y += d;
		}
		Vector2 offset = Vector2.zero;
		if (rMin.x < aMin.x)
			offset.x += aMin.x - rMin.x;
		if (rMax.x > aMax.x)
			offset.x -= rMax.x - aMax.x;
		if (rMin.y < aMin.y)
			offset.y += aMin.y - rMin.y;
		if (rMax.y > aMax.y)
			offset.y -= rMax.y - aMax.y;
		return offset;
	}

	static Rect FromEdges(float xMin, float yMin, float xMax, float yMax)
	{
		return new Rect(xMin, yMin, xMax - xMin, yMax - yMin);
	}

	public static Rect PixelRectToUv(Rect rect, int width, int height)
	{
		if (width == 0 || height == 0)
			return rect;
		return FromEdges(rect.x / width, 1 - (rect.y + rect.height) / height, (rect.x + rect.width) / width, 1 - rect.y / height);
	}

	public static Rect UvRectToPixels(Rect rect, int width, int height, bool snap)
	{
		float xMin = rect.x * width;
		float xMax = (rect.x + rect.width) * width;
		float yMin = (1 - (rect.y + rect.height)) * height;
		float yMax = (1 - rect.y) * height;
		if (snap)
		{
			xMin = Mathf.RoundToInt(xMin);
			xMax = Mathf.RoundToInt(xMax);
			yMin = Mathf.RoundToInt(yMin);
			yMax = Mathf.RoundToInt(yMax);
		}
		return FromEdges(xMin, yMin, xMax, yMax);
	}

	public static Rect RoundRectEdges(Rect rect)
	{
		return FromEdges(Mathf.Round(rect.x), Mathf.Round(rect.y), Mathf.Round(rect.x + rect.width), Mathf.Round(rect.y + rect.height));
	}

	public static Rect SnapUvRectToPixels(Rect rect, int width, int height)
	{
		return PixelRectToUv(RoundRectEdges(UvRectToPixels(rect, width, height, true)), width, height);
	}

	// ---- Colours and text ----

	public static int PackColor(Color c)
	{
		return (Mathf.RoundToInt(255 * c.r) << 24) | (Mathf.RoundToInt(255 * c.g) << 16) | (Mathf.RoundToInt(255 * c.b) << 8) |
			Mathf.RoundToInt(255 * c.a);
	}

	public static Color UnpackColor(int value) { return UnpackColorUnsigned(unchecked((uint)value)); }

	public static Color UnpackColorUnsigned(uint value)
	{
		const float inv = 1.0f / 255.0f;
		return new Color(((value >> 24) & 0xff) * inv, ((value >> 16) & 0xff) * inv, ((value >> 8) & 0xff) * inv, (value & 0xff) * inv);
	}

	public static Color PremultiplyAlpha(Color c)
	{
		if (c.a == 1.0f)
			return c;
		return new Color(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
	}

	public static int HexDigitValue(char ch)
	{
		if (ch >= '0' && ch <= '9')
			return ch - '0';
		if (ch >= 'A' && ch <= 'F')
			return ch - 'A' + 10;
		if (ch >= 'a' && ch <= 'f')
			return ch - 'a' + 10;
		return 15;
	}

	public static char HexDigitChar(int value)
	{
		if (value > 15)
			return 'F';
		return value < 10 ? (char)('0' + value) : (char)('A' + value - 10);
	}

	public static string ToHexRgb(int value) { return (value & 0xffffff).ToString(HexColorFormat); }

	public static string ToBinaryText(int value, int digits)
	{
		System.Text.StringBuilder text = new System.Text.StringBuilder();
		for (int i = digits; i >= 1; --i)
		{
			if (i == 24 || i == 16 || i == 8)
				text.Append(BinaryGroupSeparator);
			text.Append((value & (1 << ((i - 1) & 31))) != 0 ? '1' : '0');
		}
		return text.ToString();
	}

	public static Color ParseHexColor(string text, int offset)
	{
		float r = (HexDigitValue(text[offset]) * 16 + HexDigitValue(text[offset + 1])) / 255f;
		float g = (HexDigitValue(text[offset + 2]) * 16 + HexDigitValue(text[offset + 3])) / 255f;
		float b = (HexDigitValue(text[offset + 4]) * 16 + HexDigitValue(text[offset + 5])) / 255f;
		return new Color(r, g, b, 1);
	}

	public static string EncodeHexColor(Color c) { return ToHexRgb((PackColor(c) >> 8) & 0xffffff); }

	// "[-]" pops a colour (never the bottom one); "[RRGGBB]" pushes one with the current alpha.
	public static int ParseColorTag(string text, int index, UIKitList<Color> colours, bool premultiply)
	{
		int length = text.Length;
		if (!(index + 2 < length))
			return 0;
		if (text[index + 1] == '-')
		{
			if (text[index + 2] != ']')
				return 0;
			if (colours != null && colours.size > 1)
				colours.RemoveAt(colours.size - 1);
			return 3;
		}
		if (!(index + 7 < length && text[index + 7] == ']'))
			return 0;
		if (colours == null)
			return 8;
		Color c = ParseHexColor(text, index + 1);
		if (EncodeHexColor(c) != text.Substring(index + 1, 6).ToUpperInvariant())
			return 0;
		float alpha = colours.size > 0 ? colours[colours.size - 1].a : 1;
		c.a = alpha;
		if (premultiply && alpha != 1)
			c = Color.Lerp(clearColour, c, alpha);
		colours.Add(c);
		return 8;
	}

	public static string StripColorTags(string text)
	{
		if (text == null)
			return null;
		text = text.Replace(TagEscapeFrom, TagEscapeTo);
		int i = 0;
		while (i < text.Length)
		{
			int n = text[i] == '[' ? ParseColorTag(text, i, null, false) : 0;
			if (n > 0)
				text = text.Remove(i, n);
			else
				++i;
		}
		return text;
	}

	// ---- Sound, downloads and files ----

	public static float GetSoundVolume()
	{
		if (!volumeLoaded)
		{
			soundVolume = PlayerPrefs.GetFloat(SoundVolumeKey, 1.0f);
			volumeLoaded = true;
		}
		return soundVolume;
	}

	public static void SetSoundVolume(float volume)
	{
		if (volume == soundVolume)
			return;
		volumeLoaded = true;
		soundVolume = volume;
		PlayerPrefs.SetFloat(SoundVolumeKey, volume);
	}

	public static AudioSource PlayClip(AudioClip clip) { return PlayClip(clip, 1.0f, 1.0f); }

	public static AudioSource PlayClip(AudioClip clip, float volume) { return PlayClip(clip, volume, 1.0f); }

	public static AudioSource PlayClip(AudioClip clip, float volume, float pitch)
	{
		float v = GetSoundVolume();
		if (clip == null || !(volume * v > 0.01f))
			return null;
		if (cachedListener == null)
		{
			cachedListener = Object.FindFirstObjectOfType(typeof(AudioListener)) as AudioListener;
			if (cachedListener == null)
			{
				Camera camera = Camera.main;
				if (camera == null)
					camera = Object.FindFirstObjectOfType(typeof(Camera)) as Camera;
				if (camera != null)
					cachedListener = camera.gameObject.AddComponent<AudioListener>();
			}
		}
		if (cachedListener == null)
			return null;
		AudioSource source = cachedListener.audio;
		if (source == null)
			source = cachedListener.gameObject.AddComponent<AudioSource>();
		source.pitch = pitch;
		source.PlayOneShot(clip, volume * v);
		return source;
	}

	public static WWW StartDownload(string url) { return StartDownload(url, null); }

	public static WWW StartDownload(string url, WWWPostForm form)
	{
		try
		{
			return form == null ? new WWW(url) : new WWW(url, form);
		}
		catch (Exception e)
		{
			LogStub.LogThird(e.Message);
			return null;
		}
	}

	public static bool IsFileAccessAllowed()
	{
		int platform = (int)Application.platform;
		return platform != 5 && platform != 3;
	}

	// Only a plain file name inside an existing persistent data folder is accepted.
	static string SaveFilePath(string fileName)
	{
		if (string.IsNullOrEmpty(fileName) || fileName.IndexOf('/') >= 0 || fileName.IndexOf('\\') >= 0 || fileName.Contains(".."))
			return null;
		string folder = Application.persistentDataPath;
		if (string.IsNullOrEmpty(folder))
			return null;
		return folder + HierarchySeparator + fileName;
	}

	public static bool SaveFile(string fileName, byte[] bytes)
	{
		if (!IsFileAccessAllowed())
			return false;
		string path = SaveFilePath(fileName);
		if (path == null)
			return false;
		try
		{
			if (bytes == null)
			{
				if (File.Exists(path))
					File.Delete(path);
				return true;
			}
			using (FileStream file = File.Create(path))
				file.Write(bytes, 0, bytes.Length);
			return true;
		}
		catch (Exception e)
		{
			UIDebugLog.AddLine(e.Message);
			return false;
		}
	}

	public static byte[] LoadFile(string fileName)
	{
		if (!IsFileAccessAllowed())
			return null;
		string path = SaveFilePath(fileName);
		if (path == null || !File.Exists(path))
			return null;
		return File.ReadAllBytes(path);
	}
}
