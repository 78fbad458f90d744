using System.IO;
using tessmar.swf;

namespace MovieBench
{
    public static class Loops
    {
        // Reads the movie `times` times; returns the characters read, so nothing is dropped.
        public static int ReadMovie(byte[] bytes, int times)
        {
            int characters = 0;
            for (int i = 0; i < times; ++i)
                characters += new SwfMovieReader().Read(SwfMovieReader.ReaderOver(bytes), "bench_").characters.Count;
            return characters;
        }

        // The same bytes through a plain binary reader, one int32 at a time.
        public static int PlainPass(byte[] bytes, int times)
        {
            int sum = 0;
            for (int i = 0; i < times; ++i)
            {
                BinaryReader reader = SwfMovieReader.ReaderOver(bytes);
                int words = bytes.Length / 4;
                for (int w = 0; w < words; ++w)
                    sum += reader.ReadInt32();
            }
            return sum;
        }
    }
}
