// Reads what GLFrameCapture.cpp writes, every count and size bounded before it is allocated.
#include "bench/game/GLFrames.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <memory>

// Turns a capture file into a GLCapturedFrames or an error text, and holds the size arithmetic for
// GL types and images. ReadGLCapturedFrames walks the file record by record: a tag picks the
// branch, Reader takes the bytes out of what the file has left, and Place stores a finished
// program, texture or block at the index of its id. Draws are checked in a second pass, since
// DrawIsWhole needs those tables complete. The size helpers feed these checks, so a type's size
// here also decides which captures are accepted.
uint32_t GLTypeBytes(uint32_t type)
{
    const uint32_t kHalfFloat = 0x140B; // GL_HALF_FLOAT, which the ES 2 header lacks
    if (type == GL_BYTE || type == GL_UNSIGNED_BYTE)
        return 1;
    return type == GL_SHORT || type == GL_UNSIGNED_SHORT || type == kHalfFloat ? 2 : 4;
}

size_t GLImageBytes(int32_t width, int32_t height, uint32_t format, uint32_t type, int32_t alignment)
{
    const uint32_t kBGRA = 0x80E1, kHalfFloat = 0x140B;
    const size_t components = format == GL_RGBA || format == kBGRA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
    // The last case is the packed types such as GL_UNSIGNED_SHORT_5_6_5, which hold a whole pixel
    // in two bytes whatever the format.
    const size_t pixel = type == GL_UNSIGNED_BYTE ? components
                         : type == GL_FLOAT       ? 4 * components
                         : type == kHalfFloat     ? 2 * components
                                                  : 2;
    const size_t a = size_t(std::max(alignment, 1));
    // Rounds the row up to the alignment: 5 RGB pixels of bytes are 15, and (15 + 3) / 4 * 4 gives
    // 16. The last row is padded too, so a 5 x 2 image counts 32 bytes.
    const size_t row = (size_t(std::max(width, 0)) * pixel + a - 1) / a * a;
    return row * size_t(std::max(height, 0));
}

uint32_t GLUniformWords(uint32_t type)
{
    switch (type)
    {
    case GL_FLOAT:
    case GL_INT:
    case GL_BOOL:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE: return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
    case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return 0;
    }
}

// Samplers count as integers because GL sets them through glUniform1i. An unknown type also gives
// false, so an integer type added to GLUniformWords must be added here as well.
bool GLUniformIsInteger(uint32_t type)
{
    switch (type)
    {
    case GL_INT:
    case GL_BOOL:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
    case GL_INT_VEC4:
    case GL_BOOL_VEC4: return true;
    default: return false;
    }
}

namespace
{
const uint32_t kMaxCount = 1u << 16;
const uint32_t kMaxBytes = 1u << 28;

// Every count and size is held against the bytes the file has left before anything is made for
// it: each element takes at least a byte, so a short file cannot ask for much memory.
struct Reader
{
    FILE* file;
    // Bytes not yet claimed; lowered before the read itself, so it is not restored when fread
    // fails.
    uint64_t left;
    bool Read(void* data, size_t size)
    {
        // Compared before the subtraction, which would wrap round in an unsigned value.
        if (size > left)
            return false;
        left -= size;
        return size == 0 || std::fread(data, 1, size, file) == size;
    }
    // Copies raw bytes, so T must be trivially copyable and the file has this machine's byte order
    // and struct layout. GLFrameState is read this way in one piece: changing its fields changes
    // the file format.
    template<class T>
    bool Value(T& value) { return Read(&value, sizeof(value)); }
    // The count's own four bytes are already taken from `left` when it is compared: a count of 10
    // with 9 bytes after it is refused.
    bool Count(uint32_t& count, uint32_t limit = kMaxCount) { return Value(count) && count <= limit && count <= left; }
    bool Text(std::string& text)
    {
        uint32_t size = 0;
        if (!Count(size, kMaxBytes))
            return false;
        text.resize(size);
        return Read(text.data(), size);
    }
    bool Bytes(std::vector<uint8_t>& bytes)
    {
        uint32_t size = 0;
        if (!Count(size, kMaxBytes))
            return false;
        bytes.resize(size);
        return Read(bytes.data(), size);
    }
};

bool ReadProgram(Reader& in, GLCapturedProgram& p)
{
    uint32_t count = 0;
    if (!in.Value(p.id) || !in.Count(count, 8))
        return false;
    p.shaders.resize(count);
    for (GLCapturedShader& s : p.shaders)
        if (!in.Value(s.type) || !in.Text(s.source))
            return false;
    if (!in.Count(count))
        return false;
    p.attributes.resize(count);
    for (GLCapturedAttribute& a : p.attributes)
        if (!in.Text(a.name) || !in.Value(a.location))
            return false;
    if (!in.Count(count))
        return false;
    p.uniforms.resize(count);
    // A type of zero words is refused here, so the sum in DrawIsWhole leaves no uniform out.
    for (GLCapturedUniform& u : p.uniforms)
        if (!in.Text(u.name) || !in.Value(u.type) || GLUniformWords(u.type) == 0)
            return false;
    return true;
}

// GL reads a whole image from a level's data: the data must hold it, at an alignment GL takes.
bool LevelDataIsWhole(const GLCapturedTextureLevel& l)
{
    if (l.compressed || l.data.empty())
        return true;
    const int32_t a = l.unpackAlignment;
    return (a == 1 || a == 2 || a == 4 || a == 8) && l.data.size() >= GLImageBytes(l.width, l.height, l.format, l.type, a);
}

bool ReadTexture(Reader& in, GLCapturedTexture& t)
{
    uint32_t count = 0;
    if (!in.Value(t.id) || !in.Count(count, 16))
        return false;
    t.levels.resize(count);
    // The order matters: width and height are held to 1..16384 before LevelDataIsWhole multiplies
    // them.
    for (GLCapturedTextureLevel& l : t.levels)
        if (!in.Value(l.level) || !in.Value(l.internalFormat) || !in.Value(l.format) || !in.Value(l.type) ||
            !in.Value(l.width) || !in.Value(l.height) || !in.Value(l.compressed) || !in.Value(l.unpackAlignment) ||
            !in.Bytes(l.data) || l.width < 1 || l.height < 1 || l.width > 16384 || l.height > 16384 ||
            !LevelDataIsWhole(l))
            return false;
    return in.Value(t.minFilter) && in.Value(t.magFilter) && in.Value(t.wrapS) && in.Value(t.wrapT);
}

// Only reads the fields; whether they fit together is left to DrawIsWhole. clearMask keeps its 0,
// which marks the event as a draw.
bool ReadDraw(Reader& in, GLCapturedEvent& d)
{
    uint32_t count = 0;
    if (!in.Value(d.state) || !in.Value(d.program) || !in.Value(d.mode) || !in.Value(d.vertexCount) ||
        !in.Value(d.indexCount) || !in.Value(d.block) || !in.Value(d.indexOffset) || !in.Value(d.upload) ||
        !in.Count(count, 64))
        return false;
    d.arrays.resize(count);
    for (GLCapturedArray& a : d.arrays)
        if (!in.Value(a.location) || !in.Value(a.enabled) || !in.Value(a.size) || !in.Value(a.type) ||
            !in.Value(a.normalized) || !in.Value(a.offset) || !in.Read(a.constant, sizeof(a.constant)))
            return false;
    if (!in.Count(count))
        return false;
    d.uniformWords.resize(count);
    // The words must be read before Count, which reuses `count` for the bindings. Count allowed
    // one byte a word, so Read still has to refuse a short file: 100 words with 250 bytes left
    // pass the first and fail here.
    if (!in.Read(d.uniformWords.data(), size_t(count) * 4) || !in.Count(count, 64))
        return false;
    d.textures.resize(count);
    for (GLCapturedBinding& b : d.textures)
        if (!in.Value(b.unit) || !in.Value(b.texture))
            return false;
    return true;
}

// A draw names a program, block and textures that were read, and its arrays, indices and
// uniforms lie within them: the replay reads nothing outside what it was given.
bool DrawIsWhole(const GLCapturedFrames& frames, const GLCapturedEvent& d)
{
    // Ids share one counter, so each table has gaps. A gap keeps the default id 0, and a non-zero
    // id that names one fails the comparison. Blocks carry no id, but a gap there is empty and any
    // enabled array overruns it.
    if (d.program >= frames.programs.size() || frames.programs[d.program].id != d.program || d.block >= frames.blocks.size() ||
        d.vertexCount == 0 || d.vertexCount > 65536)
        return false;
    const std::vector<uint8_t>& block = frames.blocks[d.block];
    // Summed in 64 bits so that a large offset cannot wrap. Three GL_FLOATs for 100 vertices from
    // offset 1200 end at 1200 + 3 * 4 * 100 = 2400, so the block needs 2400 bytes. A disabled
    // array uses its constant and needs none.
    for (const GLCapturedArray& a : d.arrays)
        if (a.enabled && (a.size < 1 || a.size > 4 || uint64_t(a.offset) + uint64_t(a.size) * GLTypeBytes(a.type) * d.vertexCount > block.size()))
            return false;
    if (d.indexCount)
    {
        // 16-bit indices are read in place, so they must be aligned.
        if (d.indexOffset % 2 != 0 || uint64_t(d.indexOffset) + uint64_t(d.indexCount) * 2 > block.size())
            return false;
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(block.data() + d.indexOffset);
        // The arrays were checked for vertexCount vertices only, so an index at or past it would
        // reach beyond them.
        for (uint32_t i = 0; i < d.indexCount; ++i)
            if (indices[i] >= d.vertexCount)
                return false;
    }
    // The words carry no names or lengths, only the program's uniform order, so the total must
    // match exactly: a vec4, a mat4 and a sampler make 4 + 16 + 1 = 21.
    size_t words = 0;
    for (const GLCapturedUniform& u : frames.programs[d.program].uniforms)
        words += GLUniformWords(u.type);
    if (words != d.uniformWords.size())
        return false;
    for (const GLCapturedBinding& b : d.textures)
        if (b.unit >= 32 || b.texture >= frames.textures.size() || frames.textures[b.texture].id != b.texture)
            return false;
    return true;
}

// Blocks, programs and textures are numbered from one counter: each goes to the slot of its id.
template<class T>
bool Place(std::vector<T>& items, uint32_t id, T&& item, uint64_t fileBytes)
{
    // One counter numbers every item, and each item takes at least nine bytes of the file (its
    // tag, its id and a size or count): a larger id is false.
    if (id == 0 || id > kMaxBytes || id > fileBytes / 9)
        return false;
    // Ids may come in any order: id 7 in an empty table makes 8 slots, the others left at their
    // defaults. A repeated id replaces the earlier item.
    if (items.size() <= id)
        items.resize(size_t(id) + 1);
    items[id] = std::move(item);
    return true;
}
} // namespace

bool ReadGLCapturedFrames(const std::string& path, GLCapturedFrames& frames, std::string& error)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    // A failed ftell gives -1 and so counts as an empty file, which ends below as one without
    // frames.
    const uint64_t fileBytes = size > 0 ? uint64_t(size) : 0;
    Reader in{ file.get(), fileBytes };
    uint8_t tag = 0;
    bool started = false;
    // Running out of bytes at a tag is the normal end; running out inside a record makes it
    // malformed.
    while (in.Value(tag))
    {
        bool ok = true;
        if (tag == kGLFrameSize)
            ok = in.Value(frames.width) && in.Value(frames.height) && in.Value(frames.colorFormat) &&
                 in.Value(frames.depthFormat) && in.Value(frames.stencilFormat) && frames.width > 0 && frames.height > 0 &&
                 frames.width <= 16384 && frames.height <= 16384;
        else if (tag == kGLFrameProgram)
        {
            GLCapturedProgram p;
            // Passing p.id beside the moved p is sound: std::move only casts, and the contents
            // move inside Place, after the id was copied.
            ok = ReadProgram(in, p) && Place(frames.programs, p.id, std::move(p), fileBytes);
        }
        else if (tag == kGLFrameTexture)
        {
            GLCapturedTexture t;
            ok = ReadTexture(in, t) && Place(frames.textures, t.id, std::move(t), fileBytes);
        }
        else if (tag == kGLFrameBlock)
        {
            uint32_t id = 0;
            std::vector<uint8_t> block;
            ok = in.Value(id) && in.Bytes(block) && Place(frames.blocks, id, std::move(block), fileBytes);
        }
        else if (tag == kGLFrameStart)
        {
            frames.frames.emplace_back();
            started = true;
        }
        else if (tag == kGLFrameClear || tag == kGLFrameDraw)
        {
            GLCapturedEvent event;
            // A clear with mask 0 is refused, as it would later be taken for a draw. Events before
            // the first start are still read in full, to reach the next tag.
            ok = tag == kGLFrameClear ? in.Value(event.clearMask) && event.clearMask != 0 && in.Value(event.state)
                                      : ReadDraw(in, event);
            // The capture's first frame starts at its first flush: what comes before is not counted.
            if (ok && started)
                frames.frames.back().push_back(std::move(event));
        }
        else
            ok = false;
        if (!ok)
        {
            error = "malformed capture " + path;
            return false;
        }
    }
    // The last flush starts a frame that is never drawn.
    if (!frames.frames.empty() && frames.frames.back().empty())
        frames.frames.pop_back();
    // A size record of zero width is refused above, so a width of 0 means that none was read.
    if (frames.frames.empty() || frames.width == 0)
    {
        error = "no frames in " + path;
        return false;
    }
    for (const std::vector<GLCapturedEvent>& frame : frames.frames)
        for (const GLCapturedEvent& event : frame)
            if (!event.clearMask && !DrawIsWhole(frames, event))
            {
                error = "a draw of " + path + " names data the capture lacks";
                return false;
            }
    return true;
}
