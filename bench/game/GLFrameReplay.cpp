// The captured frames issued again with plain OpenGL ES calls, in a process of the benchmark's
// own: the same shader sources, textures as they were uploaded, the same state, uniforms,
// clears and draws into a framebuffer of the player's size. Vertex and index data go into a
// buffer each, filled once before the frames; a draw whose data changed since its sources were
// last drawn from uploads it again, as the player did. Each frame ends with a flush, as the
// player's presented frames do.

#include "bench/game/GLFrameReplay.h"

#include "bench/game/GLFrames.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Misc/ScreenshotPNG.h"

#include <GLES2/gl2.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace
{
void Toggle(GLenum capability, int32_t on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// User plus system time of the whole process, so threads started by the GL driver are included and
// time spent waiting is not.
double ProcessCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ReplayProgram
{
    GLuint program = 0;
    // Has one entry for each uniform in the captured list, -1 included, so that the index stays in
    // step with it.
    std::vector<GLint> locations;   // by the captured uniform's place
};

// Owns the context and GL objects that stand in for the captured ones, and looks them up by
// captured id. Create must succeed before the first DrawFrame. The frames are held by reference
// and must outlive this object.
class Replay
{
public:
    explicit Replay(const GLCapturedFrames& frames) : m_Frames(frames) {}

    bool Create(std::string& error)
    {
        // The context has to be current before any other GL call here, so this comes first.
        m_Context.reset(EAGLContext::Create(kEAGLRenderingAPIOpenGLES2));
        if (!m_Context || !EAGLContext::SetCurrentContext(m_Context.get()))
            return Fail(error, "no OpenGL ES 2 context");
        if (!CreateFramebuffer())
            return Fail(error, "the framebuffer is incomplete");
        // Ids are shared between programs, textures and blocks, so each list has gaps where an id
        // belongs to another kind. Entries with id 0, and empty blocks below, are such gaps.
        for (const GLCapturedProgram& p : m_Frames.programs)
            if (p.id && !CreateProgram(p))
                return Fail(error, "a captured program does not link");
        m_Textures.resize(m_Frames.textures.size());
        for (const GLCapturedTexture& t : m_Frames.textures)
            if (t.id)
                m_Textures[t.id] = CreateTexture(t);
        m_Buffers.resize(m_Frames.blocks.size());
        for (size_t id = 0; id < m_Frames.blocks.size(); ++id)
            if (!m_Frames.blocks[id].empty())
                m_Buffers[id] = CreateBuffer(m_Frames.blocks[id]);
        glGenBuffers(1, &m_Stream);
        // Drops an error flag left by the setup, so that it is not taken for one raised while
        // drawing.
        glGetError();
        return true;
    }

    // Issues one frame's events in captured order. Objects are not created here, so the measured
    // time covers state, uniforms, uploads and draws.
    void DrawFrame(size_t frame)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        for (const GLCapturedEvent& event : m_Frames.frames[frame])
            if (event.clearMask)
                Clear(event);
            else
                Draw(event);
        glFlush();
    }

private:
    static bool Fail(std::string& error, const char* what)
    {
        error = what;
        return false;
    }

    static GLuint Renderbuffer(uint32_t format, int width, int height)
    {
        GLuint renderbuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        return renderbuffer;
    }

    // Renderbuffers of the player's formats (RGBA8 when the capture could not tell).
    bool CreateFramebuffer()
    {
        const int w = m_Frames.width, h = m_Frames.height;
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  Renderbuffer(m_Frames.colorFormat ? m_Frames.colorFormat : 0x8058 /* RGBA8 */, w, h));
        // A format of 0 means that the capture found none, and the framebuffer then goes without a
        // depth attachment.
        GLuint depth = m_Frames.depthFormat ? Renderbuffer(m_Frames.depthFormat, w, h) : 0;
        if (depth)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (m_Frames.stencilFormat)
        {
            // Equal formats mean a packed depth and stencil format, so both attachments share one
            // renderbuffer. Otherwise the stencil gets its own.
            GLuint stencil = m_Frames.stencilFormat == m_Frames.depthFormat && depth ? depth : Renderbuffer(m_Frames.stencilFormat, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool CreateProgram(const GLCapturedProgram& captured)
    {
        GLuint program = glCreateProgram();
        for (const GLCapturedShader& s : captured.shaders)
        {
            GLuint shader = glCreateShader(s.type);
            const char* text = s.source.c_str();
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
        }
        // The captured locations, so that each draw's arrays go where the player put them.
        for (const GLCapturedAttribute& a : captured.attributes)
            if (a.location >= 0)
                glBindAttribLocation(program, GLuint(a.location), a.name.c_str());
        // Attribute locations take effect only at linking, so they are bound before this. A shader
        // that failed to compile also shows up here, as a failed link.
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
            return false;
        // Grows the list before the reference below is taken, since resizing would invalidate it.
        if (m_Programs.size() <= captured.id)
            m_Programs.resize(captured.id + 1);
        ReplayProgram& replay = m_Programs[captured.id];
        replay.program = program;
        for (const GLCapturedUniform& u : captured.uniforms)
            replay.locations.push_back(glGetUniformLocation(program, u.name.c_str()));
        return true;
    }

    static GLuint CreateTexture(const GLCapturedTexture& t)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        for (const GLCapturedTextureLevel& l : t.levels)
        {
            // A null pointer makes GL allocate the level without filling it, as for a texture
            // whose upload was not seen.
            const void* data = l.data.empty() ? nullptr : l.data.data();
            if (l.compressed)
                glCompressedTexImage2D(GL_TEXTURE_2D, l.level, l.internalFormat, l.width, l.height, 0, GLsizei(l.data.size()), data);
            else
            {
                // The captured bytes still have the player's row padding, so they must be unpacked
                // with the same alignment.
                glPixelStorei(GL_UNPACK_ALIGNMENT, l.unpackAlignment);
                glTexImage2D(GL_TEXTURE_2D, l.level, GLint(l.internalFormat), l.width, l.height, 0, l.format, l.type, data);
            }
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrapT);
        return texture;
    }

    // Filled through the array target even though the block may also hold indices; OpenGL ES lets
    // one buffer serve both targets, and Draw binds it to each.
    static GLuint CreateBuffer(const std::vector<uint8_t>& block)
    {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(block.size()), block.data(), GL_STATIC_DRAW);
        return buffer;
    }

    // The part of the state that clears and draws share. The scissor and the write masks limit
    // glClear too: with the depth mask left off by an earlier draw, a depth clear would do
    // nothing.
    static void ApplyWriteMasks(const GLFrameState& s)
    {
        Toggle(GL_SCISSOR_TEST, s.scissor);
        glScissor(s.scissorBox[0], s.scissorBox[1], s.scissorBox[2], s.scissorBox[3]);
        glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
        glColorMask(GLboolean(s.colorMask[0]), GLboolean(s.colorMask[1]), GLboolean(s.colorMask[2]), GLboolean(s.colorMask[3]));
        glDepthMask(GLboolean(s.depthMask));
        glStencilMask(GLuint(s.stencilWriteMask));
    }

    static void Clear(const GLCapturedEvent& event)
    {
        const GLFrameState& s = event.state;
        ApplyWriteMasks(s);
        glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
        glClearDepthf(s.clearDepth);
        glClearStencil(s.clearStencil);
        glClear(event.clearMask);
    }

    // Sets everything for each draw without comparing it with the previous one, so a draw does not
    // depend on what came before it.
    static void ApplyState(const GLFrameState& s)
    {
        ApplyWriteMasks(s);
        Toggle(GL_BLEND, s.blend);
        glBlendFuncSeparate(GLenum(s.blendSrcRgb), GLenum(s.blendDstRgb), GLenum(s.blendSrcAlpha), GLenum(s.blendDstAlpha));
        glBlendEquationSeparate(GLenum(s.blendEqRgb), GLenum(s.blendEqAlpha));
        Toggle(GL_DEPTH_TEST, s.depthTest);
        glDepthFunc(GLenum(s.depthFunc));
        Toggle(GL_CULL_FACE, s.cull);
        glCullFace(GLenum(s.cullFace));
        glFrontFace(GLenum(s.frontFace));
        Toggle(GL_STENCIL_TEST, s.stencilTest);
        glStencilFunc(GLenum(s.stencilFunc), s.stencilRef, GLuint(s.stencilValueMask));
        glStencilOp(GLenum(s.stencilFail), GLenum(s.stencilDepthFail), GLenum(s.stencilPass));
        Toggle(GL_POLYGON_OFFSET_FILL, s.polygonOffsetFill);
        glPolygonOffset(s.polygonOffsetFactor, s.polygonOffsetUnits);
    }

    // Walks the draw's packed words alongside the program's uniform list. The words carry no
    // names, so both must be in the order the capture wrote them.
    void SetUniforms(const GLCapturedEvent& draw, const ReplayProgram& program)
    {
        const GLCapturedProgram& captured = m_Frames.programs[draw.program];
        const uint32_t* words = draw.uniformWords.data();
        for (size_t i = 0; i < captured.uniforms.size(); ++i)
        {
            const uint32_t type = captured.uniforms[i].type;
            const GLint at = program.locations[i];
            const GLfloat* f = reinterpret_cast<const GLfloat*>(words);
            const GLint* n = reinterpret_cast<const GLint*>(words);
            // Moves on before the location is tested: the words of a uniform this program lacks
            // must still be passed over, or all later ones would read the wrong values.
            words += GLUniformWords(type);
            if (at < 0)
                continue;
            switch (type)
            {
            case GL_FLOAT: glUniform1fv(at, 1, f); break;
            case GL_FLOAT_VEC2: glUniform2fv(at, 1, f); break;
            case GL_FLOAT_VEC3: glUniform3fv(at, 1, f); break;
            case GL_FLOAT_VEC4: glUniform4fv(at, 1, f); break;
            case GL_FLOAT_MAT2: glUniformMatrix2fv(at, 1, GL_FALSE, f); break;
            case GL_FLOAT_MAT3: glUniformMatrix3fv(at, 1, GL_FALSE, f); break;
            case GL_FLOAT_MAT4: glUniformMatrix4fv(at, 1, GL_FALSE, f); break;
            case GL_INT_VEC2:
            case GL_BOOL_VEC2: glUniform2iv(at, 1, n); break;
            case GL_INT_VEC3:
            case GL_BOOL_VEC3: glUniform3iv(at, 1, n); break;
            case GL_INT_VEC4:
            case GL_BOOL_VEC4: glUniform4iv(at, 1, n); break;
            // Covers the single integers: int, bool and samplers, whose value is a texture unit.
            default: glUniform1iv(at, 1, n); break;
            }
        }
    }

    // Points the attributes at the buffer bound to the array target, so Draw must bind it first.
    void SetArrays(const GLCapturedEvent& draw)
    {
        std::set<GLuint> enabled;
        for (const GLCapturedArray& a : draw.arrays)
        {
            const GLuint location = GLuint(a.location);
            if (!a.enabled)
            {
                glDisableVertexAttribArray(location);
                glVertexAttrib4fv(location, a.constant);
                continue;
            }
            glEnableVertexAttribArray(location);
            // Stride 0 is right because the capture packed each array tightly; the pointer
            // argument is the array's offset in the block.
            glVertexAttribPointer(location, a.size, GLenum(a.type), GLboolean(a.normalized), 0,
                                  reinterpret_cast<const void*>(uintptr_t(a.offset)));
            enabled.insert(location);
        }
        // Turns off arrays that the previous draw used and this one does not mention. After a draw
        // with 0, 1 and 2, a draw with 0 and 1 disables 2, which would otherwise still read from
        // an older buffer.
        for (GLuint location : m_Enabled)
            if (!enabled.count(location))
                glDisableVertexAttribArray(location);
        m_Enabled = std::move(enabled);
    }

    // Sets state, program, uniforms and textures, then picks the buffer, points the arrays into it
    // and draws. glUseProgram must come before SetUniforms, since the uniform calls act on the
    // current program.
    void Draw(const GLCapturedEvent& draw)
    {
        const ReplayProgram& program = m_Programs[draw.program];
        ApplyState(draw.state);
        glUseProgram(program.program);
        SetUniforms(draw, program);
        for (const GLCapturedBinding& b : draw.textures)
        {
            glActiveTexture(GL_TEXTURE0 + b.unit);
            glBindTexture(GL_TEXTURE_2D, m_Textures[b.texture]);
        }
        glActiveTexture(GL_TEXTURE0);
        const std::vector<uint8_t>& block = m_Frames.blocks[draw.block];
        GLuint buffer = m_Buffers[draw.block];
        // Data the player had changed is sent again through the one stream buffer, whose storage
        // glBufferData replaces each time. Other draws use the buffer filled in Create, so the
        // upload cost falls where the player had it.
        if (draw.upload)
        {
            buffer = m_Stream;
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(block.size()), block.data(), GL_STREAM_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        SetArrays(draw);
        // Indices follow the arrays in the same buffer and were rebased to 16 bits, whatever type
        // the player used. A draw without indices starts at vertex 0, because the block begins
        // with its first vertex.
        if (draw.indexCount)
        {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
            glDrawElements(draw.mode, GLsizei(draw.indexCount), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(uintptr_t(draw.indexOffset)));
        }
        else
            glDrawArrays(draw.mode, 0, GLsizei(draw.vertexCount));
    }

    const GLCapturedFrames& m_Frames;
    std::unique_ptr<EAGLContext> m_Context;
    GLuint m_Framebuffer = 0, m_Stream = 0;
    std::vector<ReplayProgram> m_Programs;
    std::vector<GLuint> m_Textures, m_Buffers;
    // The locations the last draw left enabled, kept for the next SetArrays.
    std::set<GLuint> m_Enabled;
};
} // namespace

// Reads the capture, replays every frame and times the last measuredFrames of them. Returns 0 on
// success and 1 on any failure, with the reason on stderr except when saving the PNG fails.
int RunGLFrameReplay(const char* capturePath, int measuredFrames, const char* pngPath)
{
    GLCapturedFrames frames;
    std::string error;
    if (!ReadGLCapturedFrames(capturePath, frames, error))
    {
        std::fprintf(stderr, "plain GL replay: %s\n", error.c_str());
        return 1;
    }
    // Also guarantees that the averages below never divide by 0 and that firstMeasured cannot wrap
    // around.
    if (measuredFrames < 1 || size_t(measuredFrames) > frames.frames.size())
    {
        std::fprintf(stderr, "plain GL replay: the capture holds %zu frames, not the %d measured\n", frames.frames.size(),
                     measuredFrames);
        return 1;
    }
    Replay replay(frames);
    if (!replay.Create(error))
    {
        std::fprintf(stderr, "plain GL replay: %s\n", error.c_str());
        return 1;
    }
    // The earlier frames run untimed as a warm-up: with 10 captured and 4 measured, frames 0 to 5
    // come first and 6 to 9 are timed. When all are measured there is no warm-up.
    const size_t firstMeasured = frames.frames.size() - size_t(measuredFrames);
    for (size_t frame = 0; frame < firstMeasured; ++frame)
        replay.DrawFrame(frame);
    // Waits until the warm-up's work is done so that it is not charged to the measured frames. The
    // second glFinish likewise brings the measured frames' own work inside the timed span.
    glFinish();
    const double start = ProcessCpuSeconds();
    for (size_t frame = firstMeasured; frame < frames.frames.size(); ++frame)
        replay.DrawFrame(frame);
    glFinish();
    // Covers the warm-up as well as the measured frames, and comes before the time is printed, so
    // no figure is reported for a run with an error.
    if (glGetError() != GL_NO_ERROR)
    {
        std::fprintf(stderr, "plain GL replay: a GL error while drawing\n");
        return 1;
    }
    std::printf("plain GL replay: CPU seconds of %d frames: %.6f\n", measuredFrames, ProcessCpuSeconds() - start);
    // Counted from the capture after the timing, so the counting adds nothing to the measured
    // time.
    size_t draws = 0, clears = 0, uploads = 0;
    for (size_t frame = firstMeasured; frame < frames.frames.size(); ++frame)
        for (const GLCapturedEvent& event : frames.frames[frame])
        {
            clears += event.clearMask != 0;
            draws += event.clearMask == 0;
            uploads += event.clearMask == 0 && event.upload;
        }
    std::printf("plain GL replay: a frame %.1f clears and %.1f draws, %.1f of them uploading their data, into %dx%d "
                "(formats colour 0x%x, depth 0x%x, stencil 0x%x)\n",
                double(clears) / measuredFrames, double(draws) / measuredFrames, double(uploads) / measuredFrames, frames.width,
                frames.height, frames.colorFormat, frames.depthFormat, frames.stencilFormat);
    if (!pngPath)
        return 0;
    // Four bytes per pixel, multiplied as size_t so that a large frame does not overflow an int.
    // Rows are a multiple of 4 bytes long, so GL's default pack alignment adds no padding.
    std::vector<uint8_t> rgba(size_t(frames.width) * size_t(frames.height) * 4);
    // Reads the framebuffer that the last DrawFrame left bound, so the picture shows the last
    // captured frame.
    glReadPixels(0, 0, frames.width, frames.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return SaveRGBAAsPNG(pngPath, frames.width, frames.height, rgba.data()) ? 0 : 1;
}
