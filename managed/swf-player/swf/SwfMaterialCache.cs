namespace tessmar.swf
{
    public class SwfMaterialCache
    {
        public static SwfMaterialCache instance;

        public SwfMaterialCache() { instance = this; }

        public static SwfMaterialCache Instance() { return instance ?? new SwfMaterialCache(); }

        internal void AttachEmbeddedImage(SwfMovie movie, SwfBitmapDefinition bitmap) {}
    }
}
