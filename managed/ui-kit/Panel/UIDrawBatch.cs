using OrvexEngine;

// The drawable end of a panel: one mesh per panel and material on a game object of its own,
// with the clipping and depth-pass materials derived from the widgets' material.
public class UIDrawBatch : MonoBehaviour
{
	public const string meshNamePrefixA = "[UIKit] Mesh A for ";
	public const string meshNamePrefixB = "[UIKit] Mesh B for ";
	public const string clipShaderSuffixA = " (HardClip)";
	public const string clipShaderSuffixB = " (SoftClip)";
	public const string depthShaderName = "UIKit/Depth";
	public const string clipSharpnessProperty = "_ClipSharpness";

	// Kept alive by the unloading of unused assets.
	const HideFlags kitOwned = (HideFlags)4;

	Transform ownTransform;
	Material material;
	Mesh meshA;
	Mesh meshB;
	MeshFilter meshFilter;
	MeshRenderer meshRenderer;
	Material clipMaterial;
	Material depthMaterial;
	int[] indices;
	int clipping;
	public Vector4 clipRect;
	public Vector2 clipFeather;
	bool depthFirst;
	bool changed = true;
	bool useMeshA = true;

	public bool GetDepthFirst() { return depthFirst; }

	public void SetDepthFirst(bool value)
	{
		if (depthFirst != value)
		{
			depthFirst = value;
			changed = true;
		}
	}

	public int GetClipping() { return clipping; }

	public void SetClipping(int value)
	{
		if (clipping != value)
		{
			clipping = value;
			changed = true;
		}
	}

	public Vector4 GetClipRange() { return clipRect; }

	public void SetClipRange(Vector4 value) { clipRect = value; }

	public Vector2 GetClipFeather() { return clipFeather; }

	public void SetClipFeather(Vector2 value) { clipFeather = value; }

	public Material GetMaterial() { return material; }

	public void SetMaterial(Material value) { material = value; }

	public Material GetClipMaterial() { return clipMaterial; }

	public Material GetDepthMaterial() { return depthMaterial; }

	public Mesh GetLastMesh() { return useMeshA ? meshA : meshB; }

	public Transform GetOwnTransform()
	{
		if (ownTransform == null)
			ownTransform = transform;
		return ownTransform;
	}

	public int GetTriangleCount()
	{
		Mesh mesh = GetLastMesh();
		return mesh != null ? mesh.vertexCount / 2 : 0;
	}

	void ClearShownMesh()
	{
		if (meshFilter != null && meshFilter.mesh != null)
			meshFilter.mesh.Clear();
	}

	public void Set(UIKitList<Vector3> vertices, UIKitList<Vector3> normals, UIKitList<Vector4> tangents,
		UIKitList<Vector2> uvs, UIKitList<Color32> colours)
	{
		int count = vertices.size;
		if (!(count > 0 && uvs.size == count && colours.size == count && count % 4 == 0))
		{
			ClearShownMesh();
			LogStub.LogThird("A draw batch refuses " + count + " vertices");
			return;
		}
		if (meshFilter == null)
		{
			meshFilter = gameObject.GetComponent<MeshFilter>();
			if (meshFilter == null)
				meshFilter = gameObject.AddComponent<MeshFilter>();
		}
		if (meshRenderer == null)
		{
			meshRenderer = gameObject.GetComponent<MeshRenderer>();
			if (meshRenderer == null)
			{
				meshRenderer = gameObject.AddComponent<MeshRenderer>();
				RefreshMaterials();
			}
		}
		else if (clipMaterial != null && material != null && clipMaterial.mainTexture != material.mainTexture)
			RefreshMaterials();
		if (count >= 65000)
		{
			ClearShownMesh();
			LogStub.LogThird("A draw batch cannot hold " + count + " vertices");
			return;
		}
		int n = (count / 2) * 3;
		bool rebuild = indices == null || indices.Length != n;
		if (rebuild)
			indices = QuadIndices(n);
		Mesh mesh = GetMesh(ref rebuild, count);
		mesh.vertices = vertices.ToArray();
		if (normals != null)
			mesh.normals = normals.ToArray();
		if (tangents != null)
			mesh.tangents = tangents.ToArray();
		mesh.uv = uvs.ToArray();
		mesh.colors32 = colours.ToArray();
		if (rebuild)
			mesh.triangles = indices;
		mesh.RecalculateBounds();
		meshFilter.mesh = mesh;
	}

	// Quad q (first vertex v) is the triangles (v, v+1, v+2) and (v+2, v+3, v).
	static int[] QuadIndices(int n)
	{
		int[] result = new int[n];
		for (int i = 0, v = 0; i + 5 < n; i += 6, v += 4)
		{
			result[i] = v;
			result[i + 1] = v + 1;
			result[i + 2] = v + 2;
			result[i + 3] = v + 2;
			result[i + 4] = v + 3;
			result[i + 5] = v;
		}
		return result;
	}

	// Fills alternate between the two meshes; a mesh whose vertex count changes is cleared
	// and gets its triangles again.
	Mesh GetMesh(ref bool rebuild, int vertexCount)
	{
		useMeshA = !useMeshA;
		Mesh mesh = useMeshA ? meshA : meshB;
		if (mesh == null)
		{
			mesh = new Mesh();
			mesh.hideFlags = kitOwned;
			mesh.name = (useMeshA ? meshNamePrefixA : meshNamePrefixB) + (material != null ? material.name : "");
			if (useMeshA)
				meshA = mesh;
			else
				meshB = mesh;
			rebuild = true;
		}
		else if (rebuild || mesh.vertexCount != vertexCount)
		{
			rebuild = true;
			mesh.Clear();
		}
		return mesh;
	}

	public static string BaseShaderName(string name)
	{
		return name.Replace(clipShaderSuffixA, "").Replace(clipShaderSuffixB, "");
	}

	void RefreshMaterials()
	{
		Shader clipShader = null;
		if (clipping != 0 && material != null && material.shader != null)
		{
			string baseName = BaseShaderName(material.shader.name);
			if (clipping == 1 || clipping == 2)
				clipShader = Shader.Find(baseName + clipShaderSuffixA);
			else if (clipping == 3)
				clipShader = Shader.Find(baseName + clipShaderSuffixB);
		}
		if (clipShader == null)
			clipping = 0;
		if (clipShader != null)
		{
			if (clipMaterial == null)
			{
				clipMaterial = new Material(material);
				clipMaterial.hideFlags = kitOwned;
			}
			clipMaterial.shader = clipShader;
			clipMaterial.mainTexture = material.mainTexture;
		}
		else if (clipMaterial != null)
		{
			UIKitTools.Destroy(clipMaterial);
			clipMaterial = null;
		}
		if (depthFirst)
		{
			if (depthMaterial == null)
			{
				depthMaterial = new Material(Shader.Find(depthShaderName));
				depthMaterial.hideFlags = kitOwned;
			}
			depthMaterial.mainTexture = material != null ? material.mainTexture : null;
		}
		else if (depthMaterial != null)
		{
			UIKitTools.Destroy(depthMaterial);
			depthMaterial = null;
		}
		if (meshRenderer == null)
			return;
		Material drawn = clipMaterial != null ? clipMaterial : material;
		if (depthMaterial != null)
		{
			Material[] shared = meshRenderer.sharedMaterials;
			if (!(shared != null && shared.Length == 2 && shared[1] == drawn))
				meshRenderer.sharedMaterials = new Material[] { depthMaterial, drawn };
		}
		else if (meshRenderer.sharedMaterial != drawn)
			meshRenderer.sharedMaterials = new Material[] { drawn };
	}

	// Runs before every camera draws the batch, after the panel's work of the frame.
	public void OnWillRenderObject()
	{
		if (changed)
		{
			changed = false;
			RefreshMaterials();
		}
		if (clipMaterial == null)
			return;
		float cx = clipRect.x, cy = clipRect.y, hx = clipRect.z, hy = clipRect.w;
		clipMaterial.mainTextureOffset = new Vector2(-cx / hx, -cy / hy);
		clipMaterial.mainTextureScale = new Vector2(1 / hx, 1 / hy);
		Vector2 sharpness = new Vector2(1000, 1000);
		if (clipFeather.x > 0)
			sharpness.x = hx / clipFeather.x;
		if (clipFeather.y > 0)
			sharpness.y = hy / clipFeather.y;
		clipMaterial.SetVector(clipSharpnessProperty, new Vector4(sharpness.x, sharpness.y, 0, 0));
	}

	public void OnDestroy()
	{
		UIKitTools.DestroyObject(meshA);
		UIKitTools.DestroyObject(meshB);
		UIKitTools.DestroyObject(clipMaterial);
		UIKitTools.DestroyObject(depthMaterial);
	}
}
