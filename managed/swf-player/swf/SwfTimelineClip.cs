using System.Collections.Generic;
using tessmar.display;

namespace tessmar.swf
{
    // The library-wide state of movie playback: the table of loaded movies, where
    // movies are found, and debug switches.
    public partial class SwfTimelineClip : DisplaySprite
    {
        public static string pathPrefix = "";
        public static string pathVariant;
        // Bit 0: log each movie loaded or preloaded; bit 1: log each texture the material cache loads.
        public static int debugFlags;
        public static SwfMovieSource defaultSource = new SwfMovieSource();
        public static Dictionary<string, SwfMovie> movieCache = new Dictionary<string, SwfMovie>();

        public const int LogMovies = 1;
        public const int LogTextures = 2;
    }
}
