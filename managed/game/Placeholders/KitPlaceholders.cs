using OrvexEngine;

// Stand-ins for the widget kit's and the movie player's classes that the game's scripts
// use, with the members they use. A class of the same name in the global namespace (the
// kit's own) takes precedence over these wherever the scripts import this namespace, so
// they drop out as the real classes arrive.
namespace GamePlaceholders
{
	// The movie component: its fields and a refresh that rebuilds the movie from them.
	public class SwfMovieBehaviour : MonoBehaviour
	{
		public string movieName = "";
		public string startLabel = "";
		public bool loop;
		public int refreshCount;

		public virtual void Refresh() { refreshCount++; }
	}
}
