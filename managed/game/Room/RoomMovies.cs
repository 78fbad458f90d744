using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// Calls on movie components that may not have started yet (templates, fresh clones, objects
// deactivated before their start): loading needs the component's stage, which its start builds.
public static class RoomMovies
{
	public static void Load(SwfMovieBehaviour movie, string path)
	{
		EnsureStage(movie);
		movie.LoadMovie(path);
	}

	// A movie whose object was deactivated before its start has no stage and no root clip yet.
	public static void EnsureStage(SwfMovieBehaviour movie)
	{
		if (movie.stage == null)
			movie.SetUpStage();
	}
}
