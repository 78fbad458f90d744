using OrvexEngine;

// What the panel's last batch fill left in its shared lists: the material, the lists' storage
// and, in order, each appended geometry with its version and vertex count. A geometry met again
// at the same place and unchanged since is already in that storage, so it is not copied again:
// when one widget of a thousand moves, the fill touches one widget's vertices, not every list.
public class UIBatchFillRecord
{
	Material material;
	bool withNormals;
	Vector3[] vertexArray;
	// Read by a geometry writing ahead into this storage.
	internal Vector2[] uvArray;
	internal Color32[] colourArray;
	Vector3[] normalArray;
	Vector4[] tangentArray;
	UIWidgetGeometry[] geometries = new UIWidgetGeometry[0];
	int[] versions = new int[0];
	int[] counts = new int[0];
	int[] starts = new int[0];
	int recorded;
	int heldLength;
	int written;
	// Every entry of this fill so far sits where the last fill put its own.
	bool aligned;

	// The panel's lists of the fill running, and the vertices of geometries found in place that
	// are counted as copied but not yet added to the lists' sizes.
	UIKitList<Vector3> vertices;
	UIKitList<Vector2> uvs;
	UIKitList<Color32> colours;
	UIKitList<Vector3> normals;
	UIKitList<Vector4> tangents;
	int pending;

	public void Begin(Material m, UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours,
		UIKitList<Vector3> normals, UIKitList<Vector4> tangents)
	{
		aligned = (object)m == (object)material && (normals != null) == withNormals &&
			(object)vertices.buffer == (object)vertexArray && (object)uvs.buffer == (object)uvArray &&
			(object)colours.buffer == (object)colourArray && (normals == null ||
			((object)normals.buffer == (object)normalArray && (object)tangents.buffer == (object)tangentArray));
		material = m;
		withNormals = normals != null;
		written = 0;
		this.vertices = vertices;
		this.uvs = uvs;
		this.colours = colours;
		this.normals = normals;
		this.tangents = tangents;
		pending = 0;
	}

	// Appends the widget's geometry to the lists given to Begin; Settle brings their sizes up to
	// date before they are read.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	public void Append(UIWidget w)
	{
		UIWidgetGeometry g = w.GetGeometry();
		int k = written++;
		if (k == geometries.Length)
			GrowEntries();
		bool samePlace = aligned && k < recorded && (object)geometries[k] == (object)g;
		int before = vertices.size + pending;
		starts[k] = before;
		// Stored only when they change: a reference store pays the collector's write barrier.
		if (g.fillEntry != k)
			g.fillEntry = k;
		if ((object)g.fillRecord != (object)this)
			g.fillRecord = this;
		if (samePlace && versions[k] == g.version)
		{
			pending += counts[k];
			return;
		}
		Settle();
		w.AppendToBuffers(vertices, uvs, colours, normals, tangents);
		int count = vertices.size - before;
		// A different widget, or one whose vertex count changed, moves every later one.
		aligned = samePlace && count == counts[k];
		geometries[k] = g;
		versions[k] = g.version;
		counts[k] = count;
	}

	public void Settle()
	{
		int n = pending;
		if (n == 0)
			return;
		pending = 0;
		vertices.size += n;
		uvs.size += n;
		colours.size += n;
		if (normals != null)
		{
			normals.size += n;
			tangents.size += n;
		}
	}

	// The lists' storage as the batch leaves it (its arrays may be trimmed into new ones).
	public void End(UIKitList<Vector3> vertices, UIKitList<Vector2> uvs, UIKitList<Color32> colours,
		UIKitList<Vector3> normals, UIKitList<Vector4> tangents)
	{
		vertexArray = vertices.buffer;
		uvArray = uvs.buffer;
		colourArray = colours.buffer;
		normalArray = normals != null ? normals.buffer : null;
		tangentArray = normals != null ? tangents.buffer : null;
		heldLength = HeldLength(vertexArray, uvArray, colourArray, normalArray, tangentArray, withNormals);
		if (written < recorded)
		{
			// Geometries this fill left out no longer write ahead into its storage.
			for (int k = written; k < recorded; ++k)
				Release(geometries[k], k);
			System.Array.Clear(geometries, written, recorded - written);
		}
		recorded = written;
	}

	// A geometry being baked is written at once where the last fill put it, while its lists are
	// fresh in the cache, when it still has the same vertex count there: the bake writes its n
	// vertices into the returned storage from the given place on, then completes the copy. The
	// next fill that finds every earlier entry in place then counts it as copied; one that does
	// not copies it again from the geometry, so the early copy never decides what a batch holds.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	internal Vector3[] AheadVertices(UIWidgetGeometry g, int n, out int at)
	{
		int k = g.fillEntry;
		at = 0;
		if ((object)g.fillRecord != (object)this || k >= recorded || (object)geometries[k] != (object)g ||
			versions[k] == g.version || n == 0 || n != counts[k] || starts[k] + n > heldLength)
			return null;
		at = starts[k];
		return vertexArray;
	}

	// cornersCopied: the bake already wrote the texture corners and colours there.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	internal void CompleteAhead(UIWidgetGeometry g, int at, int n, bool cornersCopied)
	{
		if (!cornersCopied)
			g.CopyCorners(n, uvArray, at, colourArray, at);
		if (withNormals)
			g.CopyDirections(n, normalArray, at, tangentArray, at);
		versions[g.fillEntry] = g.version;
	}

	// The geometry stops writing ahead into this record's storage when entry k is where it did.
	internal void Release(UIWidgetGeometry g, int k)
	{
		if (g != null && (object)g.fillRecord == (object)this && g.fillEntry == k)
			g.fillRecord = null;
	}

	// The length every kept array has at least, worked out once a fill instead of per geometry.
	static int HeldLength(Vector3[] vs, Vector2[] us, Color32[] cs, Vector3[] ns, Vector4[] ts, bool withNormals)
	{
		if (vs == null || us == null || cs == null || (withNormals && (ns == null || ts == null)))
			return 0;
		int held = System.Math.Min(vs.Length, System.Math.Min(us.Length, cs.Length));
		return withNormals ? System.Math.Min(held, System.Math.Min(ns.Length, ts.Length)) : held;
	}

	void GrowEntries()
	{
		int capacity = System.Math.Max(32, geometries.Length * 2);
		System.Array.Resize(ref geometries, capacity);
		System.Array.Resize(ref versions, capacity);
		System.Array.Resize(ref counts, capacity);
		System.Array.Resize(ref starts, capacity);
	}
}
