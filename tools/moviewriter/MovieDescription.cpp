/*
 * Turns the text description of a movie into the movie model, its pixel atlases and its sound
 * parameters. Each line is split into tokens, sorted into words and options, and handed to the
 * Builder method that its first word selects. The builder carries state from line to line: the
 * open sprite, whose last frame receives placements and actions, and a packer for each atlas.
 * Order therefore matters: movie comes first, a texture before the bitmaps and fonts packed into
 * it, and a frame before its contents. The first error ends the build and is reported with its
 * line number.
 */
#include "tools/moviewriter/MovieDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace moviewriter
{
namespace
{
// One parsed line. The words are positional, with the verb at index 0; the options are the
// key=value tokens, where a repeated key keeps its last value.
struct Statement
{
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
    int line = 0;
};

// Splits a line at blanks outside quotes. Quotes may start in the middle of a token and are
// dropped, so name="a b" becomes the single token name=a b, and "" gives an empty token.
bool Tokenize(const std::string& line, std::vector<std::string>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < line.size())
    {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // This test runs only where a token begins, so a # inside a token, as in a#b, is kept as
        // text.
        if (c == '#')
            break;
        std::string token;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t' && line[i] != '\r')))
        {
            char d = line[i++];
            if (d == '"')
                quoted = !quoted;
            else if (quoted && d == '\\' && i < line.size())
                token += line[i++] == 'n' ? '\n' : line[i - 1];
            else
                token += d;
        }
        if (quoted)
        {
            error = "unterminated quote";
            return false;
        }
        tokens.push_back(token);
    }
    return true;
}

bool ParseStatement(const std::string& line, int number, Statement& s, std::string& error)
{
    std::vector<std::string> tokens;
    if (!Tokenize(line, tokens, error))
        return false;
    s.line = number;
    for (const std::string& t : tokens)
    {
        size_t eq = t.find('=');
        // The first = splits the token, so text=a=b has the value a=b. The first token is always a
        // word, and a token starting with = also stays one.
        if (eq != std::string::npos && eq > 0 && !s.words.empty() && s.words[0] != "action")
            s.options[t.substr(0, eq)] = t.substr(eq + 1);
        else if (eq != std::string::npos && eq > 0 && s.words.size() >= 2)
            s.options[t.substr(0, eq)] = t.substr(eq + 1);
        else
            s.words.push_back(t);
    }
    return true;
}

// Base 0 lets strtol accept prefixes: 0x10 is 16 and 010 is 8. The whole text must be consumed, so
// "12px" and empty text are rejected.
bool ToInt(const std::string& text, int32_t& value)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0')
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ToFloat(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// Reads exactly N comma-separated numbers. After the Nth, another successful read means there are
// too many, so with N = 2 both "1" and "1,2,3" fail.
template<size_t N>
bool ToFloats(const std::string& text, std::array<float, N>& values)
{
    std::stringstream in(text);
    std::string part;
    for (size_t i = 0; i < N; ++i)
        if (!std::getline(in, part, ',') || !ToFloat(part, values[i]))
            return false;
    return !std::getline(in, part, ',');
}

template<size_t N>
bool ToInts(const std::string& text, std::array<int32_t, N>& values)
{
    std::stringstream in(text);
    std::string part;
    for (size_t i = 0; i < N; ++i)
        if (!std::getline(in, part, ',') || !ToInt(part, values[i]))
            return false;
    return !std::getline(in, part, ',');
}

// Picks the narrowest type that fits: a bracketed list, then an integer, then a float, else the
// text itself. "[1;2.5;x]" becomes a list of an integer, a float and a string, and "[]" an empty
// list.
bool ParseValue(const std::string& text, Value& value)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
    {
        ValueList list;
        std::stringstream in(text.substr(1, text.size() - 2));
        std::string part;
        while (std::getline(in, part, ';'))
        {
            Value v;
            if (!ParseValue(part, v))
                return false;
            list.push_back(v);
        }
        value.data = list;
        return true;
    }
    int32_t i;
    // Integers must be tried before floats, because ToFloat would accept "3" as well and the value
    // would lose its integer type.
    if (ToInt(text, i))
    {
        value.data = i;
        return true;
    }
    float f;
    if (ToFloat(text, f))
    {
        value.data = f;
        return true;
    }
    value.data = text;
    return true;
}

// Fills an atlas from left to right in rows, called shelves, each as high as its tallest
// rectangle. x and y are the next free position and start at 1 to keep the border pixel clear.
// Space is never given back.
struct Packer
{
    Image* image = nullptr;
    int x = 1;
    int y = 1;
    int shelf = 0;

    // Shelves with a pixel of space around every rectangle.
    bool Place(int w, int h, int& outX, int& outY)
    {
        // With a width of 64, two 30x10 rectangles land at (1,1) and (32,1). A third would need 63
        // + 30 + 1 = 94, so it opens a new shelf at y = 1 + 10 + 1 = 12.
        if (x + w + 1 > image->width)
        {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        // Checked again after the wrap, because a rectangle may be wider than the whole atlas, or
        // the new shelf may run past the bottom.
        if (x + w + 1 > image->width || y + h + 1 > image->height)
            return false;
        outX = x;
        outY = y;
        x += w + 1;
        shelf = std::max(shelf, h);
        return true;
    }

    // Copies whole rows of four bytes a pixel without clipping, so the position must come from a
    // successful Place for the same size.
    void Blit(const Image& source, int atX, int atY)
    {
        for (int row = 0; row < source.height; ++row)
            std::copy(source.rgba.begin() + row * source.width * 4, source.rgba.begin() + (row + 1) * source.width * 4,
                      image->rgba.begin() + ((atY + row) * image->width + atX) * 4);
    }
};

// Executes the statements one by one and writes straight into the caller's MovieOutputs. The
// statement methods return false once error is set, which lets them chain checks with || and leave
// at the first failure.
class Builder
{
public:
    Builder(const std::string& baseFolder, const NameTable& names, MovieOutputs& out)
        : m_Base(baseFolder), m_Names(names), m_Out(out) {}

    std::string error;

    bool Run(const std::string& description)
    {
        std::stringstream in(description);
        std::string line;
        int number = 0;
        bool sawMovie = false;
        while (std::getline(in, line))
        {
            ++number;
            Statement s;
            if (!ParseStatement(line, number, s, error))
                return Fail(number, error);
            if (s.words.empty())
                continue;
            const std::string& verb = s.words[0];
            bool ok;
            // The assignment also records that the movie statement succeeded, which the branches
            // below require before accepting any other verb.
            if (verb == "movie")
                ok = sawMovie = Movie(s);
            else if (!sawMovie)
                ok = Bad(s, "the description starts with a movie statement");
            else if (verb == "texture") ok = Texture(s);
            else if (verb == "bitmap") ok = BitmapStatement(s);
            else if (verb == "sprite") ok = SpriteStatement(s);
            else if (verb == "label") ok = LabelStatement(s);
            else if (verb == "frame") ok = FrameStatement(s);
            else if (verb == "place" || verb == "text") ok = PlaceStatement(s);
            else if (verb == "action") ok = ActionStatement(s);
            else if (verb == "end") ok = EndStatement(s);
            else if (verb == "font") ok = FontStatement(s);
            else if (verb == "sound") ok = SoundStatement(s);
            else ok = Bad(s, "unknown statement '" + verb + "'");
            if (!ok)
                return false;
        }
        if (!sawMovie)
            return Fail(number, "no movie statement");
        // Checked only at the end of the text, so the line number reported is that of the last
        // line and not of the sprite statement.
        if (m_Sprite)
            return Fail(number, "a sprite is not closed by end");
        return true;
    }

private:
    std::string m_Base;
    const NameTable& m_Names;
    MovieOutputs& m_Out;
    // Keyed by atlas name, like the atlases in the outputs; each packer points at the image it
    // fills.
    std::map<std::string, Packer> m_Packers;
    // The sprite between its sprite and end statements, null outside. It points into the output's
    // character list and is not owned.
    Sprite* m_Sprite = nullptr;

    bool Fail(int line, const std::string& what)
    {
        // Run passes error itself as the text when tokenizing fails. That works because the new
        // string is complete before it is assigned.
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool Bad(const Statement& s, const std::string& what) { return Fail(s.line, what); }

    std::string Option(const Statement& s, const std::string& key, const std::string& fallback = "") const
    {
        auto it = s.options.find(key);
        return it == s.options.end() ? fallback : it->second;
    }

    bool Has(const Statement& s, const std::string& key) const { return s.options.count(key) != 0; }

    // A missing option counts as success and leaves value untouched, so callers put the default
    // there beforehand. Only an option that is present and malformed fails.
    bool IntOption(const Statement& s, const std::string& key, int32_t& value)
    {
        return !Has(s, key) || ToInt(Option(s, key), value) || Bad(s, "'" + key + "' is no integer");
    }

    bool FloatOption(const Statement& s, const std::string& key, float& value)
    {
        return !Has(s, key) || ToFloat(Option(s, key), value) || Bad(s, "'" + key + "' is no number");
    }

    template<size_t N>
    bool FloatsOption(const Statement& s, const std::string& key, std::array<float, N>& values)
    {
        return !Has(s, key) || ToFloats(Option(s, key), values) || Bad(s, "'" + key + "' needs " + std::to_string(N) + " numbers");
    }

    bool Id(const Statement& s, size_t index, int32_t& id)
    {
        return (s.words.size() > index && ToInt(s.words[index], id)) || Bad(s, "a number is missing");
    }

    // The reference points into the character vector, so fill in the body before another character
    // is added: growth may move the elements.
    Character& AddCharacter(int32_t kind, const std::string& name, int32_t id)
    {
        Character c;
        c.kind = kind;
        c.name = name;
        c.id = id;
        m_Out.movie.characters.push_back(c);
        return m_Out.movie.characters.back();
    }

    bool Movie(const Statement& s)
    {
        if (s.words.size() < 2)
            return Bad(s, "the movie needs a name");
        m_Out.name = s.words[1];
        // The namespace is needed because inside this class the plain name Movie means the method.
        moviewriter::Movie& m = m_Out.movie;
        if (!IntOption(s, "version", m.version))
            return false;
        if (m.version < 0 || m.version > 8)
            return Bad(s, "versions run from 0 to 8");
        // Without the option the header keeps the model's default, while preamble and trailer
        // become empty.
        m.header = Option(s, "header", m.header);
        m.preamble = Option(s, "preamble");
        m.trailer = Option(s, "trailer");
        return true;
    }

    bool Texture(const Statement& s)
    {
        int32_t w, h;
        if (s.words.size() < 4 || !ToInt(s.words[2], w) || !ToInt(s.words[3], h) || w <= 0 || h <= 0)
            return Bad(s, "texture <name> <width> <height>");
        Image& image = m_Out.atlases[s.words[1]];
        image.width = w;
        image.height = h;
        // Starts fully transparent, so the gaps the packer leaves stay clear. The cast comes first
        // so that the product is computed in size_t.
        image.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
        // Entries of a std::map stay in place when others are inserted, so the packer can keep
        // this pointer while more textures are added.
        m_Packers[s.words[1]].image = &image;
        return true;
    }

    // Gets the pixels from a PNG file, where a relative path is taken from the base folder, or
    // from a flat colour description. If both options are given, image wins.
    bool SourceImage(const Statement& s, Image& image)
    {
        if (Has(s, "image"))
        {
            std::string path = Option(s, "image");
            if (!path.empty() && path[0] != '/')
                path = m_Base + "/" + path;
            return DecodePng(path, image) || Bad(s, "cannot read the PNG image " + path);
        }
        std::string flat = Option(s, "flat");
        int w = 0, h = 0;
        unsigned colour = 0;
        char hex[9] = {};
        // The width limit of 8 digits matches the buffer, which keeps one byte for the terminator.
        // Only 6 or 8 digits pass.
        if (std::sscanf(flat.c_str(), "%dx%d:%8[0-9a-fA-F]", &w, &h, hex) != 3 || w <= 0 || h <= 0
            || (std::strlen(hex) != 6 && std::strlen(hex) != 8))
            return Bad(s, "a bitmap needs flat=<w>x<h>:<rrggbb[aa]> or image=<png>");
        colour = static_cast<unsigned>(std::strtoul(hex, nullptr, 16));
        // Six digits get an opaque alpha: ff8000 becomes 0xff8000ff. The loop below then takes the
        // bytes from the top down, giving ff, 80, 00, ff as red, green, blue and alpha.
        if (std::strlen(hex) == 6)
            colour = (colour << 8) | 0xFF;
        image.width = w;
        image.height = h;
        image.rgba.resize(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                image.rgba[i + c] = static_cast<uint8_t>(colour >> (24 - 8 * c));
        return true;
    }

    // Reserves a place, copies the pixels there and records the rectangle in atlas pixels. The
    // texture statement must have come earlier, as it creates the packer.
    bool PutInAtlas(const Statement& s, const std::string& texture, const Image& image, Bitmap& b)
    {
        auto packer = m_Packers.find(texture);
        if (packer == m_Packers.end())
            return Bad(s, "no texture statement for '" + texture + "'");
        int x, y;
        if (!packer->second.Place(image.width, image.height, x, y))
            return Bad(s, "texture '" + texture + "' is full");
        packer->second.Blit(image, x, y);
        b.sourceRect = { float(x), float(y), float(image.width), float(image.height) };
        return true;
    }

    bool BitmapStatement(const Statement& s)
    {
        int32_t id;
        if (!Id(s, 1, id) || s.words.size() < 3)
            return Bad(s, "bitmap <id> <name> ...");
        Image image;
        if (!SourceImage(s, image))
            return false;
        Bitmap b;
        // The image size is only the default; the bounds option further down may replace it.
        b.bounds = { 0, 0, float(image.width), float(image.height) };
        std::string embed = Option(s, "embed");
        // An embedded bitmap carries its own encoded image, so its source rectangle covers all of
        // it and no atlas is touched. Its texture name falls back to the bitmap's name.
        if (embed == "png" || embed == "jpeg")
        {
            b.textureName = Option(s, "texture", s.words[2]);
            b.imageData = embed == "png" ? EncodePng(image) : EncodeJpeg(image, 95);
            b.sourceRect = { 0, 0, float(image.width), float(image.height) };
        }
        else if (!embed.empty())
        {
            return Bad(s, "embed is png or jpeg");
        }
        else
        {
            b.textureName = Option(s, "texture");
            if (!PutInAtlas(s, b.textureName, image, b))
                return false;
        }
        // The two fields are gathered in an array so that one option can set both, starting from
        // the model's defaults.
        std::array<int32_t, 2> reserved{ b.reservedA, b.reservedB };
        if (!FloatsOption(s, "bounds", b.bounds) || !FloatOption(s, "scale", b.bitmapScale))
            return false;
        if (Has(s, "reserved") && !ToInts(Option(s, "reserved"), reserved))
            return Bad(s, "reserved needs two integers");
        b.reservedA = reserved[0];
        b.reservedB = reserved[1];
        AddCharacter(kBitmap, s.words[2], id).body = b;
        return true;
    }

    bool SpriteStatement(const Statement& s)
    {
        int32_t id;
        if (m_Sprite)
            return Bad(s, "sprites do not nest; close the last one with end");
        if (!Id(s, 1, id) || s.words.size() < 3)
            return Bad(s, "sprite <id> <name>");
        Sprite sprite;
        int32_t import = 0;
        if (!IntOption(s, "import", import) || !FloatsOption(s, "grid", sprite.grid))
            return false;
        sprite.isImport = import != 0;
        sprite.hasGrid = Has(s, "grid");
        Character& c = AddCharacter(kSprite, s.words[2], id);
        c.body = sprite;
        // Must point at the copy stored in the character, since the local sprite ends with this
        // method. Later label, frame, place and action lines write through it.
        m_Sprite = &std::get<Sprite>(c.body);
        return true;
    }

    bool InSprite(const Statement& s) { return m_Sprite || Bad(s, "'" + s.words[0] + "' belongs inside a sprite"); }

    bool LabelStatement(const Statement& s)
    {
        int32_t frame;
        // InSprite has already set its message when no sprite is open; the usage message is only
        // for a malformed label within one.
        if (!InSprite(s) || s.words.size() < 3 || !ToInt(s.words[2], frame))
            return m_Sprite ? Bad(s, "label <name> <frame>") : false;
        m_Sprite->labels.emplace_back(s.words[1], frame);
        return true;
    }

    bool FrameStatement(const Statement& s)
    {
        if (!InSprite(s))
            return false;
        Frame frame;
        frame.name = Option(s, "name");
        m_Sprite->frames.push_back(frame);
        return true;
    }

    // Returns the frame added last to the open sprite, or null with error already set.
    Frame* CurrentFrame(const Statement& s)
    {
        if (!InSprite(s))
            return nullptr;
        if (m_Sprite->frames.empty())
        {
            Bad(s, "'" + s.words[0] + "' needs a frame statement first");
            return nullptr;
        }
        return &m_Sprite->frames.back();
    }

    bool PlaceStatement(const Statement& s)
    {
        Frame* frame = CurrentFrame(s);
        if (!frame)
            return false;
        Placement p;
        if (!Id(s, 1, p.characterId) || !Id(s, 2, p.depth))
            return false;
        // Set before the options are read, so an explicit kind= still overrides it.
        if (s.words[0] == "text")
            p.kind = 3;
        // These locals exist because the model stores the values in another form: visible as a
        // flag, the offset as two fields and the word as unsigned.
        int32_t visible = 1;
        int32_t reservedWord = 0;
        std::array<float, 2> offset{ 0, 0 };
        if (!IntOption(s, "kind", p.kind) || !FloatsOption(s, "matrix", p.matrix) || !FloatOption(s, "alpha", p.alpha)
            || !IntOption(s, "visible", visible) || !FloatsOption(s, "offset", offset) || !IntOption(s, "shader", p.shaderMode)
            || !FloatsOption(s, "colour", p.colour) || !IntOption(s, "word", reservedWord))
            return false;
        if (Has(s, "reserved") && !ToInts(Option(s, "reserved"), p.reserved))
            return Bad(s, "reserved needs three integers");
        // The conversion wraps, so word=-1 is stored as 0xFFFFFFFF.
        p.reservedWord = static_cast<uint32_t>(reservedWord);
        p.visible = visible != 0;
        p.offsetX = offset[0];
        p.offsetY = offset[1];
        p.name = Option(s, "name");
        p.secondName = Option(s, "second");
        TextProperties& t = p.text;
        if (!IntOption(s, "align", t.alignment) || !IntOption(s, "entry", t.entryKind) || !IntOption(s, "breaks", t.lineBreaks)
            || !IntOption(s, "flags", t.reservedFlags) || !FloatsOption(s, "textcolour", t.textColour)
            || !IntOption(s, "limit", t.characterLimit) || !FloatOption(s, "spacing", t.letterSpacing))
            return false;
        t.initialText = Option(s, "text");
        t.fontNote = Option(s, "note");
        frame->placements.push_back(p);
        return true;
    }

    // Adds an action to the current frame. Its key must be listed in the "action" group of the
    // name table; a table without that group rejects all actions.
    bool ActionStatement(const Statement& s)
    {
        Frame* frame = CurrentFrame(s);
        if (!frame)
            return false;
        if (s.words.size() < 2)
            return Bad(s, "action <key> ...");
        const std::string& key = s.words[1];
        auto keys = m_Names.find("action");
        if (keys == m_Names.end() || !keys->second.count(key))
            return Bad(s, "'" + key + "' is no frame action of the name table");
        Action action;
        action.key = key;
        // The options sit in a map, so parameters are stored sorted by name and not as written:
        // "b=1 a=2" gives a, then b.
        for (const auto& option : s.options)
        {
            Value v;
            // The result needs no check, because text that fits no other type is kept as a string.
            ParseValue(option.second, v);
            action.parameters.emplace_back(option.first, v);
        }
        frame->actions.push_back(action);
        return true;
    }

    bool EndStatement(const Statement& s)
    {
        if (!m_Sprite)
            return Bad(s, "end without a sprite");
        m_Sprite = nullptr;
        return true;
    }

    // Renders each character of chars with FreeType, packs it into the atlas as a bitmap character
    // of its own, and collects the metrics in a font that refers to those bitmaps by id.
    bool FontStatement(const Statement& s)
    {
        int32_t id;
        int32_t firstBitmap = 0;
        float size = 0;
        if (!Id(s, 1, id) || s.words.size() < 3 || !FloatOption(s, "size", size) || !IntOption(s, "bitmaps", firstBitmap))
            return Bad(s, "font <id> <name> face=.. size=.. chars=.. texture=.. bitmaps=..");
        std::string face = Option(s, "face");
        std::string texture = Option(s, "texture");
        std::string chars = Option(s, "chars");
        if (size <= 0 || face.empty() || chars.empty())
            return Bad(s, "a font needs face, size and chars");
        FT_Library library;
        if (FT_Init_FreeType(&library))
            return Bad(s, "FreeType does not start");
        FT_Face ftFace;
        bool ok = FT_New_Face(library, face.c_str(), 0, &ftFace) == 0;
        if (!ok)
        {
            FT_Done_FreeType(library);
            return Bad(s, "cannot open the face " + face);
        }
        // A width of 0 tells FreeType to use the height for both directions.
        FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(size));
        Font font;
        font.size = size;
        font.reservedSize = size;
        font.faceName = ftFace->family_name ? ftFace->family_name : "";
        font.initialText = Option(s, "text");
        // The face is open from here on, so failures go into ok instead of returning at once; that
        // way the clean-up after the loop is reached.
        ok = IntOption(s, "align", font.alignment) && FloatOption(s, "spacing", font.defaultLetterSpacing)
            && FloatsOption(s, "colour", font.colour);
        std::vector<Character> glyphBitmaps;
        int32_t bitmapId = firstBitmap;
        // Walks chars by UTF-8 sequence, not by byte; i moves on by the sequence length inside the
        // body.
        for (size_t i = 0; ok && i < chars.size();)
        {
            size_t length = 1;
            unsigned char lead = static_cast<unsigned char>(chars[i]);
            if (lead >= 0xF0) length = 4;
            else if (lead >= 0xE0) length = 3;
            else if (lead >= 0xC0) length = 2;
            std::string character = chars.substr(i, length);
            // The mask keeps the payload bits of the lead byte. For C3 A9 the length is 2 and the
            // mask 0x1F, leaving 3; the next byte adds 0x29, so the code is (3 << 6) | 0x29 =
            // 0xE9.
            uint32_t code = lead & (length == 1 ? 0x7F : 0x3F >> (length - 1));
            for (size_t k = 1; k < length && i + k < chars.size(); ++k)
                code = (code << 6) | (static_cast<unsigned char>(chars[i + k]) & 0x3F);
            i += length;
            if (FT_Load_Char(ftFace, code, FT_LOAD_RENDER))
            {
                ok = Bad(s, "the face has no glyph for '" + character + "'");
                break;
            }
            FT_GlyphSlot slot = ftFace->glyph;
            Image glyphImage;
            // A space renders to an empty bitmap. Raising it to one transparent pixel still gives
            // it a valid rectangle, while the copy loops use the real size and do nothing.
            glyphImage.width = std::max(1, static_cast<int>(slot->bitmap.width));
            glyphImage.height = std::max(1, static_cast<int>(slot->bitmap.rows));
            glyphImage.rgba.assign(static_cast<size_t>(glyphImage.width) * glyphImage.height * 4, 0);
            for (unsigned row = 0; row < slot->bitmap.rows; ++row)
                for (unsigned col = 0; col < slot->bitmap.width; ++col)
                {
                    uint8_t* px = &glyphImage.rgba[(row * glyphImage.width + col) * 4];
                    // Each pixel is white and only alpha carries the glyph's shape, taken from
                    // FreeType's coverage. Rows are found through pitch, as it can differ from the
                    // width.
                    px[0] = px[1] = px[2] = 255;
                    px[3] = slot->bitmap.buffer[row * slot->bitmap.pitch + col];
                }
            Bitmap b;
            b.textureName = texture;
            b.bounds = { 0, 0, float(glyphImage.width), float(glyphImage.height) };
            if (!PutInAtlas(s, texture, glyphImage, b))
            {
                ok = false;
                break;
            }
            Character c;
            c.kind = kBitmap;
            c.name = s.words[2] + "-" + character;
            c.id = bitmapId;
            c.body = b;
            glyphBitmaps.push_back(c);
            Glyph g;
            g.character = character;
            // Ids count up from the bitmaps option: with bitmaps=100 and chars="abc" the glyphs
            // get 100, 101 and 102. They share the id field with the other characters of the
            // movie.
            g.bitmapId = bitmapId++;
            // The glyph's top below the line's top (y runs down): the ascent above its ink.
            g.offsetY = float(ftFace->size->metrics.ascender) / 64.0f - float(slot->bitmap_top);
            // FreeType gives this in 1/64 pixel, so 832 means 13 pixels.
            g.advance = float(slot->advance.x) / 64.0f;
            g.height = float(slot->bitmap.rows);
            g.bearing = float(slot->bitmap_left);
            g.bandOffset = 0;
            g.offsetX = float(slot->bitmap_left);
            font.glyphs.push_back(g);
            // Without a space in chars, spaceAdvance keeps the model's default.
            if (character == " ")
                font.spaceAdvance = g.advance;
        }
        // Reached after success and failure alike. The face goes first, because closing the
        // library also destroys the faces it still holds.
        FT_Done_Face(ftFace);
        FT_Done_FreeType(library);
        if (!ok)
            return false;
        // Glyph bitmaps join the movie only once all have succeeded, and ahead of the font that
        // refers to them.
        for (const Character& c : glyphBitmaps)
            m_Out.movie.characters.push_back(c);
        AddCharacter(kFont, s.words[2], id).body = font;
        return true;
    }

    bool SoundStatement(const Statement& s)
    {
        Sound sound;
        // Both values default to 0, so the positive checks also reject a statement that omits
        // either of them.
        if (s.words.size() < 2 || !FloatOption(s, "seconds", sound.seconds) || !FloatOption(s, "hz", sound.hz)
            || sound.seconds <= 0 || sound.hz <= 0)
            return Bad(s, "sound <name> seconds=<s> hz=<f>");
        m_Out.sounds[s.words[1]] = sound;
        return true;
    }
};
}

// Reads lines of group, role and literal. The role has to be present but is not stored, and
// further words are ignored. Blank lines and lines starting with # are skipped. Entries are added
// to what the table already holds.
bool ReadNameTable(const std::string& path, NameTable& table, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot read the name table " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line))
    {
        std::stringstream words(line);
        std::string group, role, literal;
        if (!(words >> group) || group[0] == '#')
            continue;
        if (!(words >> role >> literal))
        {
            error = "name table line without a literal: " + line;
            return false;
        }
        table[group].insert(literal);
    }
    return true;
}

// On failure out may already hold the results of earlier statements, so use it only when this
// returns true.
bool BuildMovie(const std::string& description, const std::string& baseFolder, const NameTable& names,
                MovieOutputs& out, std::string& error)
{
    Builder builder(baseFolder, names, out);
    if (builder.Run(description))
        return true;
    error = builder.error;
    return false;
}
}
