// Preloaded into the player by the game frame benchmark (LD_PRELOAD, the capture file in
// ORVEX_GL_CAPTURE, the frames to pass over in ORVEX_GL_CAPTURE_FROM): every clear and draw
// of the frames after those, with what GL holds at the call (program, uniforms, vertex arrays,
// indices, textures, state), written as GLFrames.h describes. A presented frame ends with a
// flush. A draw's data counts as uploaded when its sources (buffers and offsets) held other
// bytes when they were last drawn from, or when it is drawn from client memory: the replay
// uploads exactly those again, and draws the others from buffers filled once.

#include "bench/game/GLFrames.h"

#include "bench/GLReadBack.h"

#include <GLES3/gl31.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace
{
// Looks up the next definition of a GL function after this library in the loader's search order.
// The functions exported below carry GL's own names, so calling one by name would come straight
// back here. Each wrapper keeps the result in a static, so the lookup happens once, at its first
// call.
template<class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The output stream and the frame counter that decides when to write to it. Values go out as their
// bytes lie in memory, so a reader needs the same type widths, byte order and struct layout.
struct Capture
{
    // Null when no capture was asked for or the file could not be opened; the wrappers then only
    // pass their calls on.
    FILE* file = nullptr;
    int skipFrames = 0;
    int flushes = 0;
    bool sizeWritten = false;

    // With skipFrames 2 this is false during the first two frames and turns true inside the second
    // flush, so the third frame is the first one written whole.
    bool Capturing() const { return file && flushes >= skipFrames; }
    void Write(const void* data, size_t size) { std::fwrite(data, 1, size, file); }
    // The argument's type decides how many bytes are written, which is why callers cast to a fixed
    // width first. Changing a cast or a field's type changes the file format.
    template<class T>
    void Value(const T& value) { Write(&value, sizeof(value)); }
    // The length goes first and no terminator follows, so an empty string is just a zero count.
    void Text(const std::string& text)
    {
        Value(uint32_t(text.size()));
        Write(text.data(), text.size());
    }
    void Bytes(const std::vector<uint8_t>& bytes)
    {
        Value(uint32_t(bytes.size()));
        Write(bytes.data(), bytes.size());
    }
};

Capture& TheCapture()
{
    // Set up once, at whichever wrapper runs first. Without a start variable, or with one that is
    // not a number, skipFrames is 0.
    static Capture capture = [] {
        Capture c;
        if (const char* path = std::getenv("ORVEX_GL_CAPTURE"))
            c.file = std::fopen(path, "wb");
        if (const char* from = std::getenv("ORVEX_GL_CAPTURE_FROM"))
            c.skipFrames = std::atoi(from);
        return c;
    }();
    return capture;
}


// Asks GL for the state instead of shadowing the calls that set it, so it is right however the
// player reached it. The struct is zeroed first because it is later written to the file whole.
GLFrameState ReadState()
{
    GLFrameState s = {};
    s.blend = glIsEnabled(GL_BLEND);
    s.blendSrcRgb = GLInteger(GL_BLEND_SRC_RGB);
    s.blendDstRgb = GLInteger(GL_BLEND_DST_RGB);
    s.blendSrcAlpha = GLInteger(GL_BLEND_SRC_ALPHA);
    s.blendDstAlpha = GLInteger(GL_BLEND_DST_ALPHA);
    s.blendEqRgb = GLInteger(GL_BLEND_EQUATION_RGB);
    s.blendEqAlpha = GLInteger(GL_BLEND_EQUATION_ALPHA);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.depthFunc = GLInteger(GL_DEPTH_FUNC);
    s.depthMask = GLInteger(GL_DEPTH_WRITEMASK);
    s.cull = glIsEnabled(GL_CULL_FACE);
    s.cullFace = GLInteger(GL_CULL_FACE_MODE);
    s.frontFace = GLInteger(GL_FRONT_FACE);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    // glGetBooleanv stores GLboolean values, so they are fetched into an array of that type and
    // then copied one by one.
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        s.colorMask[i] = mask[i];
    s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    s.stencilFunc = GLInteger(GL_STENCIL_FUNC);
    s.stencilRef = GLInteger(GL_STENCIL_REF);
    s.stencilValueMask = GLInteger(GL_STENCIL_VALUE_MASK);
    s.stencilFail = GLInteger(GL_STENCIL_FAIL);
    s.stencilDepthFail = GLInteger(GL_STENCIL_PASS_DEPTH_FAIL);
    s.stencilPass = GLInteger(GL_STENCIL_PASS_DEPTH_PASS);
    s.stencilWriteMask = GLInteger(GL_STENCIL_WRITEMASK);
    s.polygonOffsetFill = glIsEnabled(GL_POLYGON_OFFSET_FILL);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.polygonOffsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.polygonOffsetUnits);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.clearDepth);
    s.clearStencil = GLInteger(GL_STENCIL_CLEAR_VALUE);
    return s;
}

// Two independent 64-bit hashes of the bytes: equal blocks are told apart by both.
struct BlockHash
{
    uint64_t a = 1469598103934665603ull, b = 0x9E3779B97F4A7C15ull;
    void Add(const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            // Each byte is mixed in and then multiplied, so the order of the bytes matters as well
            // as their values.
            a = (a ^ data[i]) * 1099511628211ull;
            // The added 1 makes a zero byte count too, and the shift on the next line folds high
            // bits back into the low ones.
            b = (b + data[i] + 1) * 0xff51afd7ed558ccdull;
            b ^= b >> 29;
        }
    }
    // Orders by a, then by b when the a values are equal. As a map key, two hashes are therefore
    // the same only when both halves match.
    bool operator<(const BlockHash& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator!=(const BlockHash& o) const { return a != o.a || b != o.b; }
};

struct UniformEntry
{
    // Valid only in the player's process and used to read values there. It is not written to the
    // file: the replay looks the uniform up by name in its own program.
    GLint location;
    GLCapturedUniform uniform;
};

// What is known of one GL program. An id of 0 means that its attributes and uniforms have not been
// listed yet. The order of uniforms is part of the format, since a draw stores its values in that
// order without names.
struct ProgramInfo
{
    uint32_t id = 0;
    bool written = false;
    std::vector<GLCapturedAttribute> attributes;
    std::vector<UniformEntry> uniforms;
};

struct TextureInfo
{
    uint32_t id = 0;
    bool written = false;
    // Keyed by mip level, so a new upload to a level replaces the earlier one, and the levels are
    // written in ascending order.
    std::map<int32_t, GLCapturedTextureLevel> levels;
};

// What was learned about GL objects across all frames, including those passed over. The maps are
// node based, so references to entries stay valid while others are added, which CaptureDraw relies
// on.
struct Tracker
{
    // One counter serves programs, textures and blocks, so an id belongs to one object of one
    // kind: a program may get 1, its block 2 and a texture 3. Starting at 1 leaves 0 to mean none.
    uint32_t nextId = 1;
    std::unordered_map<GLuint, ProgramInfo> programs;
    std::unordered_map<GLuint, TextureInfo> textures;
    // The blocks already in the file, by content, so that equal data is written once and shared by
    // id.
    std::map<BlockHash, uint32_t> blocks;
    // Per draw source (its buffers and offsets), the hash of what was drawn from it last.
    std::unordered_map<uint64_t, BlockHash> lastDrawn;

    // Gives a texture its id at first mention, whether that is an upload or a draw that samples
    // it.
    TextureInfo& Texture(GLuint name)
    {
        TextureInfo& info = textures[name];
        if (!info.id)
            info.id = nextId++;
        return info;
    }
};

Tracker& TheTracker()
{
    static Tracker tracker;
    return tracker;
}

// Lists a program's attributes and uniforms at its first draw and returns the stored entry from
// then on, so the queries are not repeated for each draw. glDeleteProgram drops the entry.
ProgramInfo& Program(GLuint program)
{
    Tracker& tracker = TheTracker();
    ProgramInfo& info = tracker.programs[program];
    if (info.id)
        return info;
    info.id = tracker.nextId++;
    GLint count = 0;
    char name[256];
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
        // The location may be -1, as for built-in inputs; CaptureDraw and the replay both skip
        // such an attribute.
        info.attributes.push_back({ name, glGetAttribLocation(program, name) });
    }
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
        // Types for which GLUniformWords gives 0 are left out here, so the program record and the
        // values stored with each draw follow the same list.
        if (!GLUniformWords(type))
            continue;
        std::string base = name;
        // GL reports an array under the name of its first element. The suffix is cut off and each
        // element gets an entry of its own: "lights[0]" of size 3 becomes "lights[0]", "lights[1]"
        // and "lights[2]". An array of size 1 stays "lights", a name GL resolves to its first
        // element.
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element)
        {
            const std::string entry = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
            info.uniforms.push_back({ glGetUniformLocation(program, entry.c_str()), { entry, type } });
        }
    }
    return info;
}

// Writes the program's record: shader sources, then attributes with their locations, then uniforms
// with their types. The sources come from the shaders attached at this moment, at most eight.
void WriteProgram(GLuint program, ProgramInfo& info)
{
    Capture& out = TheCapture();
    info.written = true;
    GLuint shaders[8];
    GLsizei count = 0;
    glGetAttachedShaders(program, 8, &count, shaders);
    out.Value(kGLFrameProgram);
    out.Value(info.id);
    out.Value(uint32_t(count));
    for (GLsizei i = 0; i < count; ++i)
    {
        GLint type = 0, length = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        // GL's length counts the terminating null and is 0 when there is no source, so at least
        // one byte is kept. A source of 13 characters reports 14, and the resize below brings the
        // string back to 13.
        std::string source(size_t(std::max(length, 1)), '\0');
        glGetShaderSource(shaders[i], GLsizei(source.size()), nullptr, source.data());
        source.resize(std::strlen(source.c_str()));
        out.Value(uint32_t(type));
        out.Text(source);
    }
    out.Value(uint32_t(info.attributes.size()));
    for (const GLCapturedAttribute& a : info.attributes)
    {
        out.Text(a.name);
        out.Value(a.location);
    }
    out.Value(uint32_t(info.uniforms.size()));
    for (const UniformEntry& u : info.uniforms)
    {
        out.Text(u.uniform.name);
        out.Value(u.uniform.type);
    }
}

// A texture seen in use: its uploads as they were made, or, when none was seen, storage of its size.
void WriteTexture(TextureInfo& info)
{
    Capture& out = TheCapture();
    info.written = true;
    // No upload was recorded, so the size is asked of the texture bound on the active unit; the
    // caller must have bound this one. The level's data stays empty, and the replay then allocates
    // storage without contents.
    if (info.levels.empty())
    {
        GLCapturedTextureLevel level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.height);
        // A size of 0 becomes 1, so the replay always has storage to create, and the upper limit
        // bounds what it allocates.
        level.width = std::clamp(level.width, 1, 4096);
        level.height = std::clamp(level.height, 1, 4096);
        level.internalFormat = level.format = GL_RGBA;
        level.type = GL_UNSIGNED_BYTE;
        info.levels[0] = level;
    }
    out.Value(kGLFrameTexture);
    out.Value(info.id);
    out.Value(uint32_t(info.levels.size()));
    for (const auto& [index, level] : info.levels)
    {
        out.Value(level.level);
        out.Value(level.internalFormat);
        out.Value(level.format);
        out.Value(level.type);
        out.Value(level.width);
        out.Value(level.height);
        out.Value(level.compressed);
        out.Value(level.unpackAlignment);
        out.Bytes(level.data);
    }
    // Also read from the bound texture, as they stand at its first captured use. The file holds
    // them by position only: min filter, mag filter, wrap S, wrap T.
    for (GLenum parameter : { GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T })
    {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        out.Value(int32_t(value));
    }
}

// The presented framebuffer's size and formats, so that the replay draws into the same kind.
void WriteSizeOnce()
{
    Capture& out = TheCapture();
    if (out.sizeWritten)
        return;
    out.sizeWritten = true;
    // Reads the attachments of the framebuffer bound at the flush, which is why glFlush calls this
    // before passing the flush on.
    const GLuint color = AttachedRenderbuffer(GL_COLOR_ATTACHMENT0);
    GLint width = RenderbufferParameter(color, GL_RENDERBUFFER_WIDTH);
    GLint height = RenderbufferParameter(color, GL_RENDERBUFFER_HEIGHT);
    // Without a usable renderbuffer size, the current viewport's width and height stand in for it.
    if (width <= 0 || height <= 0)
    {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2];
        height = viewport[3];
    }
    out.Value(kGLFrameSize);
    out.Value(int32_t(width));
    out.Value(int32_t(height));
    out.Value(uint32_t(RenderbufferParameter(color, GL_RENDERBUFFER_INTERNAL_FORMAT)));
    out.Value(uint32_t(RenderbufferParameter(AttachedRenderbuffer(GL_DEPTH_ATTACHMENT), GL_RENDERBUFFER_INTERNAL_FORMAT)));
    out.Value(uint32_t(RenderbufferParameter(AttachedRenderbuffer(GL_STENCIL_ATTACHMENT), GL_RENDERBUFFER_INTERNAL_FORMAT)));
}

// The draw's indices as 16-bit values (empty for arrays) and the range of vertices they use.
bool ReadIndices(GLsizei count, GLenum type, const void* pointer, std::vector<uint32_t>& indices, uint32_t& first,
                 uint32_t& last)
{
    // With an element buffer bound, the pointer is an offset into it; with binding 0 it is an
    // address in the player's memory. Both are handed on so that one call covers the two cases.
    const std::vector<uint8_t> bytes = ReadGLBufferBytes(GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                                  GLuint(GLInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING)), pointer,
                                                  size_t(count) * GLTypeBytes(type));
    indices.resize(size_t(count));
    for (GLsizei i = 0; i < count; ++i)
        indices[i] = type == GL_UNSIGNED_BYTE ? bytes[i]
                     : type == GL_UNSIGNED_SHORT ? reinterpret_cast<const uint16_t*>(bytes.data())[i]
                                                 : reinterpret_cast<const uint32_t*>(bytes.data())[i];
    // Needs at least one index, since the minimum of an empty range cannot be read; CaptureDraw
    // turns away counts of 0 and below first.
    first = *std::min_element(indices.begin(), indices.end());
    last = *std::max_element(indices.begin(), indices.end());
    // Rebased indices must fit in 16 bits. A range of 100000 to 165535 spans 65535 and just fits;
    // one vertex more and the draw is not captured.
    return last - first < 65536;
}

// Folds a value into a key; the result depends on the order in which values are mixed in.
void Mix(uint64_t& key, uint64_t value) { key = (key ^ value) * 1099511628211ull; }

// Packs a draw's vertices and indices into one block, decides whether the player uploaded them,
// and writes the draw. It runs for passed-over frames too, because the upload test needs to know
// what each source held before the captured part begins. The program, block and textures are
// written ahead of the draw that names them by id.
void CaptureDraw(GLenum mode, GLsizei count, GLenum indexType, const void* indexPointer, GLint firstVertex)
{
    Capture& out = TheCapture();
    Tracker& tracker = TheTracker();
    const GLuint program = GLuint(GLInteger(GL_CURRENT_PROGRAM));
    if (!program || count <= 0)
        return;
    std::vector<uint32_t> indices;
    // The vertex range of a plain array draw: first vertex 6 and count 3 give 6 to 8. For an
    // indexed draw ReadIndices replaces both ends, so indices 10, 12, 11 give 10 to 12. Either way
    // only those vertices are stored, and the replay counts them from 0.
    uint32_t first = uint32_t(firstVertex), last = uint32_t(firstVertex + count - 1);
    const bool indexed = indexType != 0;
    if (indexed && !ReadIndices(count, indexType, indexPointer, indices, first, last))
        return;
    const uint32_t vertexCount = last - first + 1;

    ProgramInfo& info = Program(program);
    GLCapturedEvent draw;
    draw.state = ReadState();
    draw.program = info.id;
    draw.mode = mode;
    draw.vertexCount = vertexCount;
    draw.indexCount = indexed ? uint32_t(count) : 0;

    // The block: each enabled array packed tightly, then the rebased indices.
    std::vector<uint8_t> block;
    // Identifies where the data comes from, not what it holds: the program, then each enabled
    // array's buffer and start, then the index source.
    uint64_t sourceKey = 1469598103934665603ull;
    bool fromClient = false;
    Mix(sourceKey, program);
    for (const GLCapturedAttribute& attribute : info.attributes)
    {
        if (attribute.location < 0)
            continue;
        const GLuint location = GLuint(attribute.location);
        GLCapturedArray array;
        array.location = attribute.location;
        GLint enabled = 0;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        array.enabled = enabled != 0;
        // A disabled array feeds every vertex one constant value, so that value is recorded and
        // nothing is added to the block.
        if (!array.enabled)
        {
            glGetVertexAttribfv(location, GL_CURRENT_VERTEX_ATTRIB, array.constant);
            draw.arrays.push_back(array);
            continue;
        }
        GLint size = 0, type = 0, normalized = 0, stride = 0, buffer = 0;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        const uint32_t element = uint32_t(size) * GLTypeBytes(type);
        // In GL a stride of 0 means tightly packed, so it is replaced by the element's own size,
        // such as 12 bytes for three floats. The address arithmetic below needs the real distance.
        if (!stride)
            stride = GLint(element);
        array.size = size;
        array.type = uint32_t(type);
        array.normalized = uint8_t(normalized != 0);
        array.offset = uint32_t(block.size());
        const uint8_t* start = static_cast<const uint8_t*>(pointer) + size_t(first) * size_t(stride);
        // The last vertex is read only up to the end of its element, since the buffer may stop
        // there. With stride 32, three vertices and 12-byte elements this is 32 * 2 + 12 = 76
        // bytes, not 96.
        const std::vector<uint8_t> bytes = ReadGLBufferBytes(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, GLuint(buffer), start,
                                                      size_t(stride) * (vertexCount - 1) + element);
        // Drops the bytes between elements, so those 76 bytes become 36; the replay can then use
        // stride 0.
        for (uint32_t v = 0; v < vertexCount; ++v)
            block.insert(block.end(), bytes.begin() + size_t(v) * size_t(stride),
                         bytes.begin() + size_t(v) * size_t(stride) + element);
        // Pads to a multiple of 4 so that the next array, or the indices, start aligned: 6 bytes
        // become 8, while 36 stay 36.
        block.resize((block.size() + 3) & ~size_t(3));
        fromClient |= buffer == 0;
        Mix(sourceKey, uint64_t(buffer));
        // The start includes the first vertex, so two ranges of one buffer count as separate
        // sources.
        Mix(sourceKey, reinterpret_cast<uintptr_t>(start));
        draw.arrays.push_back(array);
    }
    if (indexed)
    {
        draw.indexOffset = uint32_t(block.size());
        for (uint32_t index : indices)
        {
            // Counts from the first vertex stored, so 10, 12, 11 become 0, 2, 1.
            const uint16_t rebased = uint16_t(index - first);
            block.insert(block.end(), reinterpret_cast<const uint8_t*>(&rebased), reinterpret_cast<const uint8_t*>(&rebased) + 2);
        }
        const GLint elements = GLInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING);
        fromClient |= elements == 0;
        Mix(sourceKey, uint64_t(elements));
        Mix(sourceKey, reinterpret_cast<uintptr_t>(indexPointer));
    }
    BlockHash hash;
    hash.Add(block.data(), block.size());
    // A source not seen before gets the hash of no bytes, so its first draw with data counts as an
    // upload. The reference lets the new hash be stored right after the comparison.
    BlockHash& previous = tracker.lastDrawn[sourceKey];
    draw.upload = fromClient || previous != hash;
    previous = hash;
    // Must come after the hash is stored: passed-over frames update the tracker but write nothing.
    if (!out.Capturing())
        return;

    if (!info.written)
        WriteProgram(program, info);
    // The block is written only when its content is new; otherwise the draw refers to the earlier
    // copy.
    auto known = tracker.blocks.find(hash);
    if (known == tracker.blocks.end())
    {
        known = tracker.blocks.emplace(hash, tracker.nextId++).first;
        out.Value(kGLFrameBlock);
        out.Value(known->second);
        out.Bytes(block);
    }
    draw.block = known->second;

    std::vector<std::pair<uint32_t, GLuint>> samplers;
    for (const UniformEntry& u : info.uniforms)
    {
        // Sixteen words hold the largest type, a 4x4 matrix. Floats and integers share the array
        // as raw bits, and the uniform's type tells the replay which they are.
        uint32_t words[16] = {};
        if (GLUniformIsInteger(u.uniform.type))
            glGetUniformiv(program, u.location, reinterpret_cast<GLint*>(words));
        else
            glGetUniformfv(program, u.location, reinterpret_cast<GLfloat*>(words));
        draw.uniformWords.insert(draw.uniformWords.end(), words, words + GLUniformWords(u.uniform.type));
        // A sampler's value is the texture unit it reads from; the texture's name is filled in
        // below.
        if (u.uniform.type == GL_SAMPLER_2D)
            samplers.push_back({ words[0], 0 });
    }
    // Bindings can be queried only for the active unit, so the loop switches units. The player's
    // own choice is put back afterwards, or its next bind would go to the wrong unit.
    const GLint activeTexture = GLInteger(GL_ACTIVE_TEXTURE);
    for (auto& [unit, name] : samplers)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        name = GLuint(GLInteger(GL_TEXTURE_BINDING_2D));
        if (!name)
            continue;
        TextureInfo& texture = tracker.Texture(name);
        if (!texture.written)
            WriteTexture(texture);
        draw.textures.push_back({ unit, texture.id });
    }
    glActiveTexture(GLenum(activeTexture));

    // The reader depends on this order and on each value's width. Lists are preceded by their
    // length.
    out.Value(kGLFrameDraw);
    out.Value(draw.state);
    out.Value(draw.program);
    out.Value(draw.mode);
    out.Value(draw.vertexCount);
    out.Value(draw.indexCount);
    out.Value(draw.block);
    out.Value(draw.indexOffset);
    out.Value(draw.upload);
    out.Value(uint32_t(draw.arrays.size()));
    for (const GLCapturedArray& a : draw.arrays)
    {
        out.Value(a.location);
        out.Value(a.enabled);
        out.Value(a.size);
        out.Value(a.type);
        out.Value(a.normalized);
        out.Value(a.offset);
        out.Write(a.constant, sizeof(a.constant));
    }
    out.Value(uint32_t(draw.uniformWords.size()));
    out.Write(draw.uniformWords.data(), draw.uniformWords.size() * 4);
    out.Value(uint32_t(draw.textures.size()));
    for (const GLCapturedBinding& b : draw.textures)
    {
        out.Value(b.unit);
        out.Value(b.texture);
    }
}

// Keeps a copy of an upload to the bound 2D texture. It asks only for an open file, not for
// capturing, because textures are often uploaded long before the first frame that is written.
void RecordUpload(GLenum target, GLint level, GLCapturedTextureLevel upload)
{
    if (target != GL_TEXTURE_2D || !TheCapture().file)
        return;
    upload.level = level;
    TextureInfo& texture = TheTracker().Texture(GLuint(GLInteger(GL_TEXTURE_BINDING_2D)));
    texture.levels[level] = std::move(upload);
}
} // namespace

extern "C" __attribute__((visibility("default"))) void glTexImage2D(GLenum target, GLint level, GLint internalFormat,
                                                                    GLsizei width, GLsizei height, GLint border,
                                                                    GLenum format, GLenum type, const void* pixels)
{
    static auto next = Next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
    GLCapturedTextureLevel upload;
    upload.internalFormat = uint32_t(internalFormat);
    upload.format = format;
    upload.type = type;
    upload.width = width;
    upload.height = height;
    // Row padding depends on this setting at the time of the call: with alignment 4, a row of
    // three RGB byte pixels takes 12 bytes instead of 9. It is used to size the copy and is stored
    // for the replay.
    upload.unpackAlignment = GLInteger(GL_UNPACK_ALIGNMENT);
    // Null pixels only allocate storage; the data then stays empty.
    if (pixels)
    {
        const uint8_t* p = static_cast<const uint8_t*>(pixels);
        upload.data.assign(p, p + GLImageBytes(width, height, format, type, upload.unpackAlignment));
    }
    RecordUpload(target, level, std::move(upload));
    next(target, level, internalFormat, width, height, border, format, type, pixels);
}

extern "C" __attribute__((visibility("default"))) void glCompressedTexImage2D(GLenum target, GLint level,
                                                                              GLenum internalFormat, GLsizei width,
                                                                              GLsizei height, GLint border,
                                                                              GLsizei imageSize, const void* data)
{
    static auto next = Next<void (*)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*)>("glCompressedTexImage2D");
    GLCapturedTextureLevel upload;
    upload.internalFormat = internalFormat;
    upload.width = width;
    upload.height = height;
    // Makes the replay use the compressed upload call, which takes no pixel format or type.
    upload.compressed = 1;
    if (data && imageSize > 0)
        upload.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + imageSize);
    RecordUpload(target, level, std::move(upload));
    next(target, level, internalFormat, width, height, border, imageSize, data);
}

// A deleted name may come back as another texture or program: it is tracked afresh.
extern "C" __attribute__((visibility("default"))) void glDeleteTextures(GLsizei n, const GLuint* textures)
{
    static auto next = Next<void (*)(GLsizei, const GLuint*)>("glDeleteTextures");
    for (GLsizei i = 0; i < n; ++i)
        TheTracker().textures.erase(textures[i]);
    next(n, textures);
}

extern "C" __attribute__((visibility("default"))) void glDeleteProgram(GLuint program)
{
    static auto next = Next<void (*)(GLuint)>("glDeleteProgram");
    // A program created later under the same name gets a new id and is listed and written again.
    TheTracker().programs.erase(program);
    next(program);
}

extern "C" __attribute__((visibility("default"))) void glClear(GLbitfield mask)
{
    static auto next = Next<void (*)(GLbitfield)>("glClear");
    Capture& out = TheCapture();
    // A mask of 0 clears nothing, and the replay tells clears from draws by a nonzero mask.
    if (out.Capturing() && mask)
    {
        out.Value(kGLFrameClear);
        out.Value(uint32_t(mask));
        out.Value(ReadState());
    }
    next(mask);
}

extern "C" __attribute__((visibility("default"))) void glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                                      const void* indices)
{
    static auto next = Next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    // Tests the file, not Capturing, so that draws of the passed-over frames are tracked as well.
    if (TheCapture().file)
        CaptureDraw(mode, count, type, indices, 0);
    next(mode, count, type, indices);
}

extern "C" __attribute__((visibility("default"))) void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto next = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    // An index type of 0 is what marks a draw without indices for CaptureDraw.
    if (TheCapture().file)
        CaptureDraw(mode, count, 0, nullptr, first);
    next(mode, first, count);
}

// A presented frame ends with a flush; the frames after the ones passed over are written.
extern "C" __attribute__((visibility("default"))) void glFlush()
{
    static auto next = Next<void (*)()>("glFlush");
    Capture& out = TheCapture();
    if (out.file)
    {
        // Counted before the test, so the flush that ends the last passed-over frame is the one
        // that opens the first captured frame.
        ++out.flushes;
        if (out.Capturing())
        {
            WriteSizeOnce();
            out.Value(kGLFrameStart);
            // Pushes buffered data out at each frame boundary, so finished frames are in the file
            // even if the player ends without closing it.
            std::fflush(out.file);
        }
    }
    next();
}
