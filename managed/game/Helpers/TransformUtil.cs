using System;
using System.Collections;
using System.IO;
using System.Text;
using OrvexEngine;
using GamePlaceholders;

// One-component setters of transforms and re-parenting that keeps local placement.
public static class TransformUtil
{
	public static void SetLocalX(Transform t, float v) { Vector3 p = t.localPosition; t.localPosition = new Vector3(v, p.y, p.z); }
	public static void SetLocalY(Transform t, float v) { Vector3 p = t.localPosition; t.localPosition = new Vector3(p.x, v, p.z); }
	public static void SetLocalZ(Transform t, float v) { Vector3 p = t.localPosition; t.localPosition = new Vector3(p.x, p.y, v); }
	public static void SetWorldX(Transform t, float v) { Vector3 p = t.position; t.position = new Vector3(v, p.y, p.z); }
	public static void SetWorldY(Transform t, float v) { Vector3 p = t.position; t.position = new Vector3(p.x, v, p.z); }
	public static void SetWorldZ(Transform t, float v) { Vector3 p = t.position; t.position = new Vector3(p.x, p.y, v); }
	public static void SetScaleX(Transform t, float v) { Vector3 s = t.localScale; t.localScale = new Vector3(v, s.y, s.z); }
	public static void SetScaleY(Transform t, float v) { Vector3 s = t.localScale; t.localScale = new Vector3(s.x, v, s.z); }
	public static void SetScaleZ(Transform t, float v) { Vector3 s = t.localScale; t.localScale = new Vector3(s.x, s.y, v); }
	public static void SetEulerX(Transform t, float v) { Vector3 e = t.eulerAngles; t.eulerAngles = new Vector3(v, e.y, e.z); }
	public static void SetEulerY(Transform t, float v) { Vector3 e = t.eulerAngles; t.eulerAngles = new Vector3(e.x, v, e.z); }
	public static void SetEulerZ(Transform t, float v) { t.SetEulerAngleZ(v); }
	public static void SetEuler(Transform t, float x, float y, float z) { t.eulerAngles = new Vector3(x, y, z); }

	public static void Reparent(Transform child, Transform parent)
	{
		Vector3 position = child.localPosition;
		Vector3 scale = child.localScale;
		child.parent = parent;
		child.localPosition = position;
		child.localScale = scale;
	}

	public static void ReparentKeepPosition(Transform child, Transform parent)
	{
		Vector3 position = child.localPosition;
		child.parent = parent;
		child.localPosition = position;
	}

	public static void ReparentKeepScale(Transform child, Transform parent)
	{
		Vector3 scale = child.localScale;
		child.parent = parent;
		child.localScale = scale;
	}
}

// The atlas size of a sprite widget's image, in atlas pixels.
public static class SpriteUtil
{
	public static float Width(UISprite sprite) { return sprite.GetSpriteData().outer.width; }
	public static float Height(UISprite sprite) { return sprite.GetSpriteData().outer.height; }
}

public static class NumberUtil
{
	// Truncation towards zero at some decimal digits.
	public static float TruncateToDigits(float value, int digits)
	{
		float p = Mathf.Pow(10.0f, digits);
		return value > 0 ? Mathf.Floor(value * p) / p : Mathf.Ceil(value * p) / p;
	}
}

public static class ActiveUtil
{
	public static void SetActiveIfChanged(ref Behaviour component, bool active) { SetOwnActive(component, active); }
	public static void SetActiveIfChanged(ref Transform component, bool active) { SetOwnActive(component, active); }

	static void SetOwnActive(Component component, bool active)
	{
		if (component == null)
			return;
		GameObject go = component.gameObject;
		if (go.active != active)
			go.active = active;
	}

	public static bool IsActive(Component component) { return component.gameObject.active; }

	public static long Identity(long value) { return value; }
}

// Names and resource paths of the game's movies. A room's movies are the symbols of one
// movie file per room: the path is "<room movie>|<symbol>", as the movie player reads it.
public static class AssetNames
{
	const string BasePrefix = "Rooms/";
	const string Separator = "|";
	static readonly string[] RoomNames = { "", "porch", "tatami", "attic", "kitchen", "greenhouse", "library", "bath", "rooftop", "moon" };
	// The characters' effects 1-4.
	static readonly string[] IndexA = { "", "effect_1", "effect_2", "effect_3", "effect_4" };
	// The foods 1-4 on the table.
	static readonly string[] IndexB = { "", "food_1", "food_2", "food_3", "food_4" };
	// The collect sparkles by size.
	static readonly string[] IndexC = { "sparkle_small", "sparkle_medium", "sparkle_large" };
	static readonly string[] GuideClips = { "guide_point", "guide_tap", "guide_drag", "guide_wave" };

	static string Pick(string[] names, int index) { return index >= 0 && index < names.Length ? names[index] : ""; }
	static string Numbered(string prefix, int n) { return prefix + n.ToString(System.Globalization.CultureInfo.InvariantCulture); }

	public static string RoomName(int room) { return room >= 1 && room <= 9 ? RoomNames[room] : ""; }
	public static string RoomPath(int room) { return BasePrefix + RoomName(room); }
	public static string RoomAssetPath(int room, string name) { return RoomPath(room) + Separator + name; }
	// A character's standing, walking and running movies.
	public static string NumberedName1(int n) { return Numbered("kelmar_stand_", n); }
	public static string NumberedName2(int n) { return Numbered("kelmar_walk_", n); }
	public static string NumberedName3(int n) { return Numbered("kelmar_run_", n); }
	public const string ConstantName1 = "visitor";
	public const string ConstantName2 = "table";
	public const string ConstantName3 = "food_drop";
	public static string NameOfIndexA(int i) { return i >= 1 ? Pick(IndexA, i) : ""; }
	public static string NameOfIndexB(int i) { return i >= 1 ? Pick(IndexB, i) : ""; }
	// The room's decorations.
	public static string PrefixedNumber4(int n) { return Numbered("decoration_", n); }
	public static string NameOfIndexC(int i) { return Pick(IndexC, i); }
	public static string GuideClipName(int i) { return Pick(GuideClips, i); }
}

// Coroutine builders the callers start on their own behaviours.
public class CoroutineUtil : ScriptableObject
{
	const float Tick = 0.01f;

	void OnEnable() { }
	void OnDisable() { }

	public static IEnumerator DelayedAction(float seconds, Action action)
	{
		yield return Waits.Seconds(seconds);
		action();
	}

	public static IEnumerator ScaleTween(Transform t, Vector3 from, Vector3 to, float duration, Action callback)
	{
		t.localScale = from;
		float end = Time.time + duration;
		while (Time.time < end)
		{
			float f = (duration - (end - Time.time)) / duration;
			t.localScale = Vector3.Lerp(from, to, f);
			yield return Waits.Seconds(Tick);
		}
		t.localScale = to;
		if (callback != null)
			callback();
		yield return null;
	}
}

// Fixed-layout binary arrays; kept for tools, the scripts do not use it.
public static class BinaryArrayIO
{
	public static void Write(BinaryWriter writer, long[] values) { foreach (long v in values) writer.Write(v); }
	public static void Write(BinaryWriter writer, int[] values) { foreach (int v in values) writer.Write(v); }
	public static void Write(BinaryWriter writer, byte[] values) { foreach (byte v in values) writer.Write(v); }

	public static void Read(BinaryReader reader, long[] values) { for (int i = 0; i < values.Length; ++i) values[i] = reader.ReadInt64(); }
	public static void Read(BinaryReader reader, int[] values) { for (int i = 0; i < values.Length; ++i) values[i] = reader.ReadInt32(); }
	public static void Read(BinaryReader reader, byte[] values) { for (int i = 0; i < values.Length; ++i) values[i] = reader.ReadByte(); }

	// The text's UTF-8 bytes in a zero-filled field of a fixed size; a text too long for it
	// writes nothing.
	public static void WriteFixedString(BinaryWriter writer, string text, int size)
	{
		byte[] bytes = Encoding.UTF8.GetBytes(text);
		if (bytes.Length > size)
			return;
		byte[] field = new byte[size];
		Array.Copy(bytes, field, bytes.Length);
		writer.Write(field);
	}

	public static string ReadFixedString(BinaryReader reader, int size)
	{
		return Encoding.UTF8.GetString(reader.ReadBytes(size)).TrimEnd('\0');
	}
}
