using OrvexEngine;

// The atlases stored as resources, one game object each, named by its resource name: the
// writing tool stores each under its name, with its material (stored before under
// MaterialPath) and its sprite records.
public static class AtlasContent
{
	public const string MaterialFolder = "AtlasMaterials/";

	public static string MaterialPath(string atlas) { return MaterialFolder + atlas; }

	public static GameObject[] Build()
	{
		string[] names = ResourceAtlasRecords.Names;
		GameObject[] roots = new GameObject[names.Length];
		for (int i = 0; i < names.Length; ++i)
		{
			roots[i] = new GameObject(names[i]);
			UISpriteAtlas atlas = roots[i].AddComponent<UISpriteAtlas>();
			atlas.SetAtlasMaterial(Resources.Load(MaterialPath(names[i]), typeof(Material)) as Material);
			atlas.SetSprites(ResourceAtlasRecords.Sprites(names[i]));
		}
		return roots;
	}

	// An atlas of the scene with nothing of its own: what it shows comes from the stored atlas
	// that a script makes its replacement.
	public static UISpriteAtlas Reference(string name, GameObject parent)
	{
		GameObject go = GameContent.Node(name, parent.transform);
		return go.AddComponent<UISpriteAtlas>();
	}
}
