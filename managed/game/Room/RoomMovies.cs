using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The room's calls on movie components that may not have started yet (templates and fresh
// clones): loading needs the component's stage, which its start builds.
public static class RoomMovies
{
	public static void Load(SwfMovieBehaviour movie, string path)
	{
		if (movie.stage == null)
			movie.SetUpStage();
		movie.LoadMovie(path);
	}
}
