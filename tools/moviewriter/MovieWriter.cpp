/*
 * Turns a Movie into bytes by one depth-first walk that appends to a single buffer. Each nested
 * structure is a tagged block: Open returns a position that the matching Close needs, and inner
 * blocks must be closed before the outer one. Lists are preceded by their count. The order of the
 * calls is the file format itself, and the version given to the constructor decides which fields
 * are left out.
 */
#include "tools/moviewriter/MovieModel.h"

namespace moviewriter
{
namespace
{
class Writer
{
public:
    explicit Writer(int32_t version) : m_Version(version) {}

    MovieBytes out;

    void Movie(const moviewriter::Movie& movie)
    {
        out.StringField(movie.header);
        out.Int(movie.version);
        // The preamble is a string block inside a plain block, so an empty one still takes space:
        // the inner tag, length and zero count make 12 bytes of content.
        size_t preamble = out.Open(kPlainTag);
        out.StringBlock(movie.preamble);
        out.Close(preamble);
        out.Int(static_cast<int32_t>(movie.characters.size()));
        for (const Character& c : movie.characters)
        {
            out.Int(c.kind);
            out.StringField(c.name);
            out.Int(c.id);
            // The variant decides the layout, not c.kind. A body that is neither sprite nor bitmap
            // must be a font, since std::get throws on anything else.
            if (const Sprite* sprite = std::get_if<Sprite>(&c.body))
                WriteSprite(*sprite);
            else if (const Bitmap* bitmap = std::get_if<Bitmap>(&c.body))
                WriteBitmap(*bitmap);
            else
                WriteFont(std::get<Font>(c.body));
        }
        out.StringField(movie.trailer);
    }

private:
    int32_t m_Version;

    // Gates are lower bounds: at version 5, At(4) and At(5) hold and At(6) does not. Version 8
    // passes the same gates as 7 because no gate asks for more than 7.
    bool At(int32_t version) const { return m_Version >= version; }

    // Writes no count of its own; the block's length is what tells how many floats it has. The
    // pointer must reach at least count values.
    void Floats(int32_t tag, const float* values, int count)
    {
        size_t block = out.Open(tag);
        for (int i = 0; i < count; ++i)
            out.Float(values[i]);
        out.Close(block);
    }

    void Rect(const std::array<float, 4>& r) { Floats(kRectTag, r.data(), 4); }
    void Colour(const std::array<float, 3>& c) { Floats(kColourTag, c.data(), 3); }

    void WriteSprite(const Sprite& sprite)
    {
        size_t block = out.Open(kSpriteTag);
        // From version 7 both switches share one leading word: import alone gives 1, a grid alone
        // 2, both 3. A reader thus knows before the frames whether a grid comes after them.
        if (At(7))
            out.UInt((sprite.isImport ? 1u : 0u) | (sprite.hasGrid ? 2u : 0u));
        out.Int(static_cast<int32_t>(sprite.labels.size()));
        for (const auto& label : sprite.labels)
        {
            out.StringField(label.first);
            out.Int(label.second);
        }
        out.Int(static_cast<int32_t>(sprite.frames.size()));
        for (const Frame& frame : sprite.frames)
            WriteFrame(frame);
        // Before version 7 the import switch is a plain integer behind the frames, and a grid has
        // no place in the layout, so it is dropped. From 7 the switch has already gone out in
        // front, and just the optional grid remains.
        if (!At(7))
            out.Int(sprite.isImport ? 1 : 0);
        else if (sprite.hasGrid)
            Rect(sprite.grid);
        out.Close(block);
    }

    void WriteFrame(const Frame& frame)
    {
        size_t block = out.Open(kFrameTag);
        out.Int(static_cast<int32_t>(frame.placements.size()));
        for (const Placement& p : frame.placements)
            WritePlacement(p);
        out.StringBlock(frame.name);
        // Before version 6 not even a zero count is written, so the frame block ends with its
        // name.
        if (At(6))
        {
            out.Int(static_cast<int32_t>(frame.actions.size()));
            for (const Action& action : frame.actions)
                WriteAction(action);
        }
        out.Close(block);
    }

    void WritePlacement(const Placement& p)
    {
        size_t block = out.Open(kPlacementTag);
        if (At(7))
            out.UInt(p.reservedWord);
        out.Int(p.kind);
        out.Int(p.characterId);
        out.Int(p.depth);
        // The matrix is a block within the transform block; the offsets, alpha and visibility
        // follow it as bare values and are covered by the transform's length alone.
        size_t transform = out.Open(kTransformTag);
        Floats(kMatrixTag, p.matrix.data(), 6);
        out.Float(p.offsetX);
        out.Float(p.offsetY);
        out.Float(p.alpha);
        out.Int(p.visible ? 1 : 0);
        out.Close(transform);
        out.StringField(p.name);
        out.StringField(p.secondName);
        // No marker or empty block stands in for missing text, so the kind written earlier is what
        // announces this block.
        if (p.kind == 3)
            WriteText(p.text);
        if (At(4))
        {
            for (int32_t r : p.reserved)
                out.Int(r);
            out.Int(p.shaderMode);
            Colour(p.colour);
        }
        out.Close(block);
    }

    void WriteText(const TextProperties& t)
    {
        // The two gates below add fields at the end: a version 3 block stops after the initial
        // text, version 4 goes on to the text colour, and version 5 adds the limit and spacing.
        size_t block = out.Open(kPlainTag);
        out.Int(t.alignment);
        out.StringField(t.initialText);
        if (At(4))
        {
            out.StringField(t.fontNote);
            out.Int(t.entryKind);
            out.Int(t.lineBreaks);
            out.Int(t.reservedFlags);
            Colour(t.textColour);
        }
        if (At(5))
        {
            out.Int(t.characterLimit);
            out.Float(t.letterSpacing);
        }
        out.Close(block);
    }

    // The block's tag carries the type, so no separate type field is needed. A list writes its
    // count and then calls this method for each element: the list {5, "a"} becomes a list block
    // holding 2, an int block and a string block. Nesting depth is bounded by the call stack.
    void WriteValue(const Value& value)
    {
        if (const int32_t* i = std::get_if<int32_t>(&value.data))
        {
            size_t block = out.Open(kValueIntTag);
            out.Int(*i);
            out.Close(block);
        }
        else if (const float* f = std::get_if<float>(&value.data))
        {
            size_t block = out.Open(kValueFloatTag);
            out.Float(*f);
            out.Close(block);
        }
        else if (const std::string* s = std::get_if<std::string>(&value.data))
        {
            size_t block = out.Open(kValueStringTag);
            // The value block already gives tag and length, so the string goes in with just its
            // count in front instead of opening a further block.
            out.InlineString(*s);
            out.Close(block);
        }
        else
        {
            const ValueList& list = std::get<ValueList>(value.data);
            size_t block = out.Open(kValueListTag);
            out.Int(static_cast<int32_t>(list.size()));
            for (const Value& v : list)
                WriteValue(v);
            out.Close(block);
        }
    }

    void WriteAction(const Action& action)
    {
        size_t block = out.Open(kActionTag);
        out.StringBlock(action.key);
        // The parameters get a block of their own behind the key, with the count inside it. Names
        // and values alternate, and an action without parameters still writes a table holding a
        // zero count.
        size_t table = out.Open(kValueTableTag);
        out.Int(static_cast<int32_t>(action.parameters.size()));
        for (const auto& parameter : action.parameters)
        {
            out.StringBlock(parameter.first);
            WriteValue(parameter.second);
        }
        out.Close(table);
        out.Close(block);
    }

    void WriteBitmap(const Bitmap& b)
    {
        size_t block = out.Open(kBitmapTag);
        Rect(b.sourceRect);
        Rect(b.bounds);
        out.StringBlock(b.textureName);
        out.Float(b.bitmapScale);
        out.Int(b.reservedA);
        out.Int(b.reservedB);
        out.BytesBlock(b.imageData);
        out.Close(block);
    }

    void WriteFont(const Font& f)
    {
        size_t block = out.Open(kPlainTag);
        out.Int(static_cast<int32_t>(f.glyphs.size()));
        for (const Glyph& g : f.glyphs)
        {
            size_t glyph = out.Open(kPlainTag);
            out.StringField(g.character);
            out.Int(g.bitmapId);
            out.Float(g.offsetY);
            out.Float(g.advance);
            // These three sit between advance and offsetX, so a version 5 glyph ends at bandOffset
            // and version 6 adds one more float. Moving either gate would shift the later fields
            // for readers.
            if (At(5))
            {
                out.Float(g.height);
                out.Float(g.bearing);
                out.Float(g.bandOffset);
            }
            if (At(6))
                out.Float(g.offsetX);
            out.Close(glyph);
        }
        out.Float(f.reservedSize);
        out.Float(f.size);
        out.Float(f.defaultLetterSpacing);
        out.StringField(f.faceName);
        out.StringField(f.styleNote);
        out.StringField(f.initialText);
        out.Int(f.alignment);
        out.Int(f.referenceMode);
        out.Float(f.glyphScale);
        out.Float(f.spaceAdvance);
        if (At(4))
        {
            Colour(f.colour);
            for (int32_t r : f.reserved)
                out.Int(r);
            out.Int(f.colouredGlyphs);
        }
        // The array's size is fixed, so the strings go out without a count, empty ones included.
        if (At(5))
            for (const std::string& note : f.notes)
                out.StringField(note);
        out.Close(block);
    }
};
}

std::vector<uint8_t> WriteMovie(const Movie& movie)
{
    // The same field feeds the gates here and the version number written in the header, which
    // keeps the number and the layout in step.
    Writer writer(movie.version);
    writer.Movie(movie);
    return writer.out.Data();
}
}
