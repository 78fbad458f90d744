#pragma once
// Reading GL state and buffer contents back inside a library preloaded into the player, as the
// capture libraries of the player benchmarks do at each draw they record.
#include <GLES3/gl31.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline GLint GLInteger(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// `size` bytes at `pointer` of the buffer (an offset into it), or of client memory when the
// buffer is 0; zeros where the buffer is too short. The buffer bound as `target` (its binding
// query `binding`) stays bound.
inline std::vector<uint8_t> ReadGLBufferBytes(GLenum target, GLenum binding, GLuint buffer, const void* pointer, size_t size)
{
    std::vector<uint8_t> bytes(size);
    if (!buffer)
    {
        if (pointer && size)
            std::memcpy(bytes.data(), pointer, size);
        return bytes;
    }
    const GLint previous = GLInteger(binding);
    glBindBuffer(target, buffer);
    GLint bufferSize = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bufferSize);
    const size_t offset = reinterpret_cast<size_t>(pointer);
    if (size > 0 && offset + size <= size_t(bufferSize))
        if (const void* mapped = glMapBufferRange(target, GLintptr(offset), GLsizeiptr(size), GL_MAP_READ_BIT))
        {
            std::memcpy(bytes.data(), mapped, size);
            glUnmapBuffer(target);
        }
    glBindBuffer(target, GLuint(previous));
    return bytes;
}

// A renderbuffer attached to the bound framebuffer: its name, or 0 for none (or a texture).
inline GLuint AttachedRenderbuffer(GLenum attachment)
{
    GLint type = 0, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER)
        return 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return GLuint(name);
}

inline GLint RenderbufferParameter(GLuint renderbuffer, GLenum parameter)
{
    if (!renderbuffer)
        return 0;
    const GLint previous = GLInteger(GL_RENDERBUFFER_BINDING);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint value = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
    return value;
}
