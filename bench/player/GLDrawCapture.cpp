// Preloaded into the player by the player benchmark (LD_PRELOAD, with the capture
// file in ORVEX_GL_CAPTURE): every clear, and every blended indexed draw with the
// vertices, indices, matrix, constant colour, texture and state it draws with, read
// back from GL at the draw. A clear of the colour buffer starts a frame; the first also
// records the formats of the framebuffer it clears. The plain GL reference replays the
// draws into the same formats, so that it draws what the player's movie layer draws.

#include "bench/player/GLDrawCapture.h"

#include "bench/GLReadBack.h"

#include <GLES3/gl31.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace
{
// Interposes glClear and glDrawElements: each hook records what it needs and then forwards the
// call to the next definition. The records go to one shared stdio stream, which CaptureFile opens,
// and both hooks test it before anything is written. The clear hook lays down target, frame and
// clear records; the draw hook passes matching draws to CaptureDraw, which reads attributes,
// uniforms and state from the current GL context and has WriteTexture store a texture ahead of the
// first draw that uses it. GL bindings changed while reading are put back before the call is
// forwarded.
FILE* CaptureFile()
{
    // The first call decides for the whole process: with the variable unset or the file not
    // opened, null is kept and the hooks just forward.
    static FILE* file = [] {
        const char* path = std::getenv("ORVEX_GL_CAPTURE");
        return path ? std::fopen(path, "wb") : nullptr;
    }();
    return file;
}

// Needs an open capture file; the hooks check for one before they reach any code that writes.
void Write(const void* data, size_t size) { std::fwrite(data, 1, size, CaptureFile()); }
// Writes the raw bytes of T, so the argument's type sets the field's width in the file; that is
// why callers cast to uint8_t, int32_t or uint32_t.
template<class T>
void WriteValue(const T& value) { Write(&value, sizeof(value)); }


// One attribute's data for `count` vertices, as floats or bytes; false when the attribute is off.
bool ReadAttribute(GLuint program, const char* name, size_t count, std::vector<uint8_t>& bytes, GLint& type, GLint& size,
                   GLint& stride)
{
    const GLint location = glGetAttribLocation(program, name);
    GLint enabled = 0;
    // The comma operator runs the query only for a location of 0 or more; -1 means the linked
    // program has no such active attribute.
    if (location < 0 || (glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled), !enabled))
        return false;
    GLint buffer = 0;
    glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // Other types count one byte a component, which is right for bytes; the callers discard what
    // is neither float nor unsigned byte.
    const GLint element = size * (type == GL_FLOAT ? 4 : 1);
    // A stride of 0 means tightly packed in GL, so three floats step by 12 bytes.
    if (!stride)
        stride = element;
    // The last vertex needs its element, not a full stride: 4 vertices of 12 bytes at stride 24
    // take 24 * 3 + 12 = 84 bytes, not 96. Count must be at least 1.
    bytes = ReadGLBufferBytes(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, GLuint(buffer), pointer, stride * (count - 1) + element);
    return true;
}

// A uniform the program lacks leaves the values untouched, so the caller fills in defaults first.
void ReadUniform(GLuint program, const char* name, float* values)
{
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0)
        glGetUniformfv(program, location, values);
}

// The texture must be bound on the active unit, since the size queries go by binding and not by
// name.
void WriteTexture(GLuint texture)
{
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    width = std::clamp(width, 1, 4096);
    height = std::clamp(height, 1, 4096);
    // Textures that cannot be read back (not colour-renderable) stay grey: only their size matters.
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 128);
    const GLint previous = GLInteger(GL_FRAMEBUFFER_BINDING);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The draw being captured has yet to run and must land in the player's own framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    WriteValue(kCaptureTexture);
    WriteValue(uint32_t(texture));
    WriteValue(int32_t(width));
    WriteValue(int32_t(height));
    Write(rgba.data(), rgba.size());
}

void CaptureDraw(GLsizei count, const void* indexPointer)
{
    const GLuint program = GLuint(GLInteger(GL_CURRENT_PROGRAM));
    const std::vector<uint8_t> indexBytes = ReadGLBufferBytes(GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                                      GLuint(GLInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING)), indexPointer,
                                                      size_t(count) * 2);
    std::vector<uint16_t> indices(static_cast<size_t>(count));
    std::memcpy(indices.data(), indexBytes.data(), indexBytes.size());
    // The highest index sets how many vertices are read: indices 0 1 2 2 1 5 give 6, including the
    // unused 3 and 4, so the indices stay valid as they are.
    const size_t vertexCount = indices.empty() ? 0 : size_t(*std::max_element(indices.begin(), indices.end())) + 1;
    if (!program || vertexCount == 0)
        return;

    CapturedDraw draw;
    // An attribute that is off or of another type keeps these values: origin, white, UV zero.
    draw.vertices.assign(vertexCount, CapturedVertex{ { 0, 0, 0 }, { 255, 255, 255, 255 }, { 0, 0 } });
    std::vector<uint8_t> bytes;
    GLint type = 0, size = 0, stride = 0;
    if (ReadAttribute(program, "_glesVertex", vertexCount, bytes, type, size, stride) && type == GL_FLOAT)
        for (size_t v = 0; v < vertexCount; ++v)
            std::memcpy(draw.vertices[v].position, &bytes[v * stride], size_t(std::min(size, 3)) * 4);
    if (ReadAttribute(program, "_glesColor", vertexCount, bytes, type, size, stride) && type == GL_UNSIGNED_BYTE && size == 4)
        for (size_t v = 0; v < vertexCount; ++v)
            std::memcpy(draw.vertices[v].color, &bytes[v * stride], 4);
    if (ReadAttribute(program, "_glesMultiTexCoord0", vertexCount, bytes, type, size, stride) && type == GL_FLOAT)
        for (size_t v = 0; v < vertexCount; ++v)
            std::memcpy(draw.vertices[v].uv, &bytes[v * stride], size_t(std::min(size, 2)) * 4);

    std::fill(draw.mvp, draw.mvp + 16, 0.0F);
    ReadUniform(program, "glstate_matrix_mvp", draw.mvp);
    std::fill(draw.constantColor, draw.constantColor + 4, 1.0F);
    ReadUniform(program, "_glesTextureEnvColor1", draw.constantColor);

    static std::set<GLuint> written;
    const GLint activeTexture = GLInteger(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0);
    draw.texture = GLuint(GLInteger(GL_TEXTURE_BINDING_2D));
    // insert reports true for a new name only, so a texture's pixels are written once, before its
    // first draw; name 0 gets no record.
    if (draw.texture && written.insert(draw.texture).second)
        WriteTexture(draw.texture);
    glActiveTexture(GLenum(activeTexture));

    // Fields carry no tags, so their order and widths are the format. The tag and fixed fields
    // take 113 bytes; a quad of 4 vertices and 6 indices adds 4 + 96 + 4 + 12, 229 in total.
    WriteValue(kCaptureDraw);
    Write(draw.mvp, sizeof(draw.mvp));
    Write(draw.constantColor, sizeof(draw.constantColor));
    WriteValue(draw.texture);
    WriteValue(uint32_t(GLInteger(GL_BLEND_SRC_RGB)));
    WriteValue(uint32_t(GLInteger(GL_BLEND_DST_RGB)));
    WriteValue(uint8_t(glIsEnabled(GL_DEPTH_TEST)));
    WriteValue(uint8_t(GLInteger(GL_DEPTH_WRITEMASK)));
    WriteValue(uint8_t(glIsEnabled(GL_CULL_FACE)));
    WriteValue(uint8_t(glIsEnabled(GL_SCISSOR_TEST)));
    glGetIntegerv(GL_SCISSOR_BOX, draw.scissorBox);
    Write(draw.scissorBox, sizeof(draw.scissorBox));
    WriteValue(uint32_t(vertexCount));
    Write(draw.vertices.data(), vertexCount * sizeof(CapturedVertex));
    WriteValue(uint32_t(count));
    Write(indices.data(), indices.size() * 2);
}

// The bound framebuffer's formats, so that the replay draws into the same kind of buffers.
void WriteTarget()
{
    WriteValue(kCaptureTarget);
    for (GLenum attachment : { GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT })
        WriteValue(uint32_t(RenderbufferParameter(AttachedRenderbuffer(attachment), GL_RENDERBUFFER_INTERNAL_FORMAT)));
}

template<class F>
F Next(const char* name)
{
    // RTLD_NEXT skips this library's own definition; calling the function by name would recurse
    // into the hook.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

// The first colour clear writes target, frame, clear; later ones write frame, clear. A depth or
// stencil clear adds a clear record to the frame already begun. The colour clear is kept as an
// event too, because the replay takes its mask from there.
extern "C" __attribute__((visibility("default"))) void glClear(GLbitfield mask)
{
    static auto next = Next<void (*)(GLbitfield)>("glClear");
    // A clear of no buffers does nothing, so the replay has nothing to repeat.
    if (CaptureFile() && mask)
    {
        if (mask & GL_COLOR_BUFFER_BIT)
        {
            std::fflush(CaptureFile());
            static bool targetWritten = false;
            if (!targetWritten)
                WriteTarget();
            targetWritten = true;
            WriteValue(kCaptureFrame);
        }
        WriteValue(kCaptureClear);
        WriteValue(uint32_t(mask));
    }
    next(mask);
}

// Captures before forwarding, while the state still belongs to this draw. Strips, unblended draws
// and indices of other widths are forwarded without a record.
extern "C" __attribute__((visibility("default"))) void glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                                      const void* indices)
{
    static auto next = Next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    if (CaptureFile() && glIsEnabled(GL_BLEND) && mode == GL_TRIANGLES && type == GL_UNSIGNED_SHORT && count > 0)
        CaptureDraw(count, indices);
    next(mode, count, type, indices);
}
