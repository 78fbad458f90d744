namespace OrvexEngine
{
    // Types the engine's class table looks up at every start (and reports when missing); no
    // engine call reads or writes their members, so they carry none.
    public struct Particle
    {
    }

    public struct CacheIndex
    {
    }
}
