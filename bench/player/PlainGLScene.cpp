// The sample scene's draws issued straight to OpenGL ES: the same meshes, texture, transforms,
// lights and clear on a 640x960 target of the player's formats, one program that lights the
// vertices as the scene's vertex-lit pass does; then the player's own clears and blended draws
// of its movie layer, as captured from the player (their vertices uploaded again for each draw,
// as the movie player refills its mesh each frame), drawn with one program of texture times
// vertex colour times a constant. Each frame is submitted, as the player's presented frames
// are. The player benchmark runs it as its reference, in a process of its own.

#include "bench/player/PlainGLScene.h"

#include "bench/player/GLDrawCapture.h"

#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Misc/ScreenshotPNG.h"
#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Numerics/Quaternion.h"
#include "tools/samplebundle/SampleBundle.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Sets up a GL context and framebuffer, draws the lit sample meshes into it frame by frame, and
// lays the captured movie layer over them. RunPlainGLSampleScene loads the capture and lends it to
// a PlainScene, whose Create must succeed before DrawFrame is called. Create links the programs
// and uploads what stays the same from frame to frame; DrawFrame clears, draws the objects and
// hands the frame's events to DrawMovieLayer. The two passes share one context, so each depends on
// GL state the other leaves: enabled attribute arrays, depth mask, scissor and blending.
const int kWidth = 640;
const int kHeight = 960;
// Stands in for both the depth and the stencil format in CreateTarget, where equal formats make
// the two share one renderbuffer.
const GLenum kDepth24Stencil8 = 0x88F0;

// Lights in world space. The sun vector points the way the light travels, hence the minus sign.
// Lamp light falls to 1 / (1 + 25) = 0.038 at its range and is 1 / (1 + 6.25) = 0.138 at half of
// it. The sum is capped at 1 before the object's colour is applied.
const char kVertexShader[] =
    "attribute vec3 a_position; attribute vec3 a_normal; attribute vec2 a_uv;\n"
    "uniform mat4 u_mvp; uniform mat4 u_world; uniform vec4 u_color; uniform vec4 u_ambient;\n"
    "uniform vec3 u_sunDirection; uniform vec4 u_sunColor;\n"
    "uniform vec3 u_lampPosition; uniform vec4 u_lampColor; uniform float u_lampRange;\n"
    "varying vec4 v_color; varying vec2 v_uv;\n"
    "void main() {\n"
    "  vec3 p = (u_world * vec4(a_position, 1.0)).xyz;\n"
    "  vec3 n = normalize(mat3(u_world[0].xyz, u_world[1].xyz, u_world[2].xyz) * a_normal);\n"
    "  vec3 lit = u_ambient.rgb + u_sunColor.rgb * max(dot(n, -u_sunDirection), 0.0);\n"
    "  vec3 toLamp = u_lampPosition - p;\n"
    "  float attenuation = 1.0 / (1.0 + 25.0 * dot(toLamp, toLamp) / (u_lampRange * u_lampRange));\n"
    "  lit += u_lampColor.rgb * max(dot(n, normalize(toLamp)), 0.0) * attenuation;\n"
    "  v_color = vec4(min(lit, 1.0) * u_color.rgb, u_color.a);\n"
    "  v_uv = a_uv;\n"
    "  gl_Position = u_mvp * vec4(a_position, 1.0);\n"
    "}\n";

// The factor 2 makes a vertex colour of 0.5 show the texture unchanged, which is why SetLights
// halves the ambient.
const char kFragmentShader[] =
    "precision mediump float;\n"
    "uniform sampler2D u_texture; varying vec4 v_color; varying vec2 v_uv;\n"
    "void main() { vec4 t = texture2D(u_texture, v_uv); gl_FragColor = vec4(t.rgb * v_color.rgb * 2.0, t.a * v_color.a); }\n";

// The position arrives as three floats, and GL fills in w as 1.
const char kMovieVertexShader[] =
    "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_uv;\n"
    "uniform mat4 u_mvp; varying vec4 v_color; varying vec2 v_uv;\n"
    "void main() { v_color = a_color; v_uv = a_uv; gl_Position = u_mvp * a_position; }\n";

// No doubling here, unlike the lit program: a white vertex colour and a constant of 1 show the
// texture as it is.
const char kMovieFragmentShader[] =
    "precision mediump float;\n"
    "uniform sampler2D u_texture; uniform vec4 u_constant; varying vec4 v_color; varying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_uv) * v_color * u_constant; }\n";

// Returns 0 when compilation fails, which Link tests for.
GLuint Compile(GLenum type, const char* text)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

// Attributes get locations 0, 1, 2 in list order, and the draw code uses those numbers directly,
// so reordering a list breaks the vertex layout. Returns 0 when a shader or the link fails.
GLuint Link(const char* vertexText, const char* fragmentText, std::initializer_list<const char*> attributes)
{
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexText);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentText);
    if (!vertex || !fragment)
        return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    GLuint location = 0;
    // Locations take effect at the next link, so they must be bound before it.
    for (const char* attribute : attributes)
        glBindAttribLocation(program, location++, attribute);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

// Holds GL names and not data: objects that copy it share one upload.
struct MeshBuffers
{
    GLuint vertices = 0, indices = 0;
    GLsizei indexCount = 0;
};

// Position, normal and UV interleaved, 16-bit indices: the layout the engine uploads.
MeshBuffers Upload(const SampleMeshGeometry& geometry)
{
    std::vector<float> interleaved;
    // Walks by the number of positions, so normals and UVs must be at least as long.
    for (size_t i = 0; i < geometry.positions.size(); ++i)
    {
        const Vector3f& p = geometry.positions[i];
        const Vector3f& n = geometry.normals[i];
        const Vector2f& uv = geometry.uvs[i];
        // Eight floats make 32 bytes a vertex, with the normal at byte 12 and the UV at 24, as
        // DrawFrame's attribute pointers expect.
        interleaved.insert(interleaved.end(), { p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y });
    }
    // Narrows to 16 bits, so a mesh's indices must stay below 65536.
    std::vector<uint16_t> indices(geometry.triangles.begin(), geometry.triangles.end());
    MeshBuffers buffers;
    glGenBuffers(1, &buffers.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &buffers.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    buffers.indexCount = GLsizei(indices.size());
    return buffers;
}

// The pixel vector must hold width * height * 4 bytes, as GL reads that much without knowing its
// length.
GLuint Texture(int width, int height, const std::vector<uint8_t>& rgba)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // One level is uploaded and the default minifying filter wants mipmaps; without this the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

Quaternionf Rotation(const Vector3f& eulerDegrees)
{
    return EulerToQuaternion(Vector3f(Deg2Rad(eulerDegrees.x), Deg2Rad(eulerDegrees.y), Deg2Rad(eulerDegrees.z)));
}

// Create is called once, before the other public methods; they assume its context is current and
// its framebuffer complete.
class PlainScene
{
public:
    bool Create(const CapturedFrames* captured)
    {
        // Borrowed, not copied: the capture must outlive the scene.
        m_Captured = captured;
        // Comes first, since the GL calls that follow need a current context.
        m_Context.reset(EAGLContext::Create(kEAGLRenderingAPIOpenGLES2));
        if (!m_Context || !EAGLContext::SetCurrentContext(m_Context.get()))
            return false;
        if (!CreateTarget(captured))
            return false;

        m_Program = Link(kVertexShader, kFragmentShader, { "a_position", "a_normal", "a_uv" });
        if (!m_Program)
            return false;
        // The push order is the index DrawFrame uses: 0 for u_mvp, 1 for u_world, 2 for u_color.
        for (const char* name : { "u_mvp", "u_world", "u_color" })
            m_Uniforms.push_back(glGetUniformLocation(m_Program, name));

        MeshBuffers cube = Upload(SampleCubeGeometry());
        MeshBuffers plane = Upload(SamplePlaneGeometry());
        int checkerSize = 0;
        const std::vector<uint8_t> checker = SampleCheckerPixels(checkerSize);
        GLuint checkerTexture = Texture(checkerSize, checkerSize, checker);
        // A white texel leaves the vertex colour as it is, so untextured objects go through the
        // same program.
        GLuint white = Texture(1, 1, { 255, 255, 255, 255 });
        for (const SampleDrawnObject& object : kSampleDrawnObjects)
            m_Objects.push_back({ object, object.cube ? cube : plane, object.textured ? checkerTexture : white });

        Matrix4x4f projection, view, flip;
        projection.SetPerspective(60, float(kWidth) / kHeight, 0.3F, 1000);
        view.SetTranslate(-kSampleCameraPosition);
        flip.SetScale(Vector3f(1, 1, -1));
        // Applied right to left. With a camera at z = -10, a point at the origin moves to z = 10
        // and the flip makes it -10, in front of a GL camera.
        m_ViewProjection = projection * flip * view;
        // SetLights needs the linked program, and the movie layer is built only when there is a
        // capture.
        return SetLights() && (!captured || CreateMovieLayer(*captured));
    }

    // One display frame: 60 degrees a second at 30 frames a second for the turner.
    void DrawFrame(int frame)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(kSampleBackgroundColor.r, kSampleBackgroundColor.g, kSampleBackgroundColor.b, 1);
        const std::vector<CapturedEvent>* captured =
            m_Captured ? &m_Captured->frames[size_t(frame) % m_Captured->frames.size()] : nullptr;
        // Clears the buffers the player cleared with its colour. It relies on DrawMovieLayer
        // having switched the scissor off and depth writes on, as glClear obeys both.
        glClear(captured ? ColourClearMask(*captured) : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Set anew each frame, because a replayed draw may have left depth testing or culling off.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // The view matrix mirrors z (cameras look down -z), so front faces wind clockwise on screen.
        glFrontFace(GL_CW);
        glUseProgram(m_Program);
        for (const Object& object : m_Objects)
        {
            // The turner turns about its own y axis.
            Quaternionf rotation = Rotation(object.placement.eulerAngles);
            // Two degrees a frame, so frame 45 stands at 90. As the right-hand factor, the turn
            // applies before the object's placement.
            if (object.placement.turns)
                rotation = rotation * Rotation(Vector3f(0, 2.0F * frame, 0));
            Matrix4x4f world;
            world.SetTRS(object.placement.position, rotation, object.placement.scale);
            const Matrix4x4f mvp = m_ViewProjection * world;
            // ES 2 accepts no transpose here, so the matrices must already be stored column by
            // column.
            glUniformMatrix4fv(m_Uniforms[0], 1, GL_FALSE, mvp.m_Data);
            glUniformMatrix4fv(m_Uniforms[1], 1, GL_FALSE, world.m_Data);
            const ColorRGBAf& c = object.placement.color;
            glUniform4f(m_Uniforms[2], c.r, c.g, c.b, c.a);
            glBindTexture(GL_TEXTURE_2D, object.texture);
            glBindBuffer(GL_ARRAY_BUFFER, object.buffers.vertices);
            // The arrays stay enabled after the loop, and DrawMovieLayer depends on it: it sets
            // pointers for the same three locations but does not enable them.
            for (GLuint attribute = 0; attribute < 3; ++attribute)
                glEnableVertexAttribArray(attribute);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object.buffers.indices);
            glDrawElements(GL_TRIANGLES, object.buffers.indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        // Comes after the meshes, so that the layer blends over them and tests against their
        // depth.
        if (captured)
            DrawMovieLayer(*captured);
        // Submitted as the player submits each frame it presents; unsubmitted, the rasteriser
        // holds frames back and draws them in larger scenes, some only at exit.
        glFlush();
    }

    // Reads the framebuffer DrawFrame left bound, as 640 * 960 * 4 = 2,457,600 bytes. GL returns
    // the bottom row first.
    std::vector<uint8_t> ReadPixels()
    {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

private:
    struct Object
    {
        SampleDrawnObject placement;
        MeshBuffers buffers;
        GLuint texture;
    };

    // A format GL rejects leaves the renderbuffer without storage, which shows up as an incomplete
    // framebuffer in CreateTarget.
    static GLuint Renderbuffer(GLenum format)
    {
        GLuint renderbuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, kWidth, kHeight);
        return renderbuffer;
    }

    // A framebuffer of the formats the player draws into, as captured; without them, 32-bit
    // colour and one buffer for depth and stencil.
    bool CreateTarget(const CapturedFrames* captured)
    {
        // A colour format of 0 means the capture does not know the formats, so all three fall back
        // together. Once it is known, a depth or stencil format of 0 means no such attachment.
        const bool known = captured && captured->colorFormat;
        const GLenum depthFormat = known ? captured->depthFormat : kDepth24Stencil8;
        const GLenum stencilFormat = known ? captured->stencilFormat : kDepth24Stencil8;
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  Renderbuffer(known ? captured->colorFormat : GL_RGBA8_OES));
        const GLuint depth = depthFormat ? Renderbuffer(depthFormat) : 0;
        if (depth)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        // Equal formats attach the depth renderbuffer a second time, so a packed format keeps both
        // parts in one buffer; differing formats get a buffer each.
        if (stencilFormat)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      stencilFormat == depthFormat && depth ? depth : Renderbuffer(stencilFormat));
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool CreateMovieLayer(const CapturedFrames& captured)
    {
        m_MovieProgram = Link(kMovieVertexShader, kMovieFragmentShader, { "a_position", "a_color", "a_uv" });
        if (!m_MovieProgram)
            return false;
        glUseProgram(m_MovieProgram);
        m_MovieMVP = glGetUniformLocation(m_MovieProgram, "u_mvp");
        m_MovieConstant = glGetUniformLocation(m_MovieProgram, "u_constant");
        glUniform1i(glGetUniformLocation(m_MovieProgram, "u_texture"), 0);
        // Texture names belong to a context, so the map leads from the player's name to the one
        // created here.
        for (const CapturedTexture& texture : captured.textures)
            m_MovieTextures[texture.name] = Texture(texture.width, texture.height, texture.rgba);
        // Just the names: each replayed draw gives the buffers their storage.
        glGenBuffers(1, &m_MovieVertices);
        glGenBuffers(1, &m_MovieIndices);
        return glGetError() == GL_NO_ERROR;
    }

    // The buffers the player's scene camera clears with the colour.
    static GLbitfield ColourClearMask(const std::vector<CapturedEvent>& events)
    {
        // Draw events have a mask of 0 and fall through the test. The first colour clear wins; a
        // frame without one gets colour and depth.
        for (const CapturedEvent& event : events)
            if (event.clearMask & GL_COLOR_BUFFER_BIT)
                return event.clearMask;
        return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    }

    // The player's clears and blended draws after its scene camera's colour clear.
    void DrawMovieLayer(const std::vector<CapturedEvent>& events)
    {
        for (const CapturedEvent& event : events)
        {
            // DrawFrame has already done this clear, before the meshes; repeating it here would
            // wipe them out.
            if (event.clearMask & GL_COLOR_BUFFER_BIT)
                continue;
            if (event.clearMask)
            {
                // glClear obeys the depth mask and the scissor, and an earlier replayed draw may
                // have turned depth writes off or the scissor on, which would leave old depth
                // behind.
                glDepthMask(GL_TRUE);
                glDisable(GL_SCISSOR_TEST);
                glClear(event.clearMask);
                continue;
            }
            const CapturedDraw& draw = event.draw;
            // State is set in full for each draw, since nothing carries over reliably from the lit
            // pass or the event before.
            glUseProgram(m_MovieProgram);
            glEnable(GL_BLEND);
            glBlendFunc(draw.blendSource, draw.blendDestination);
            draw.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glDepthMask(draw.depthWrite ? GL_TRUE : GL_FALSE);
            draw.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            draw.scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
            glScissor(draw.scissorBox[0], draw.scissorBox[1], draw.scissorBox[2], draw.scissorBox[3]);
            glUniformMatrix4fv(m_MovieMVP, 1, GL_FALSE, draw.mvp);
            glUniform4fv(m_MovieConstant, 1, draw.constantColor);
            auto texture = m_MovieTextures.find(draw.texture);
            // A name without a captured texture, such as 0, binds no texture.
            glBindTexture(GL_TEXTURE_2D, texture != m_MovieTextures.end() ? texture->second : 0);
            glBindBuffer(GL_ARRAY_BUFFER, m_MovieVertices);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(draw.vertices.size() * sizeof(CapturedVertex)), draw.vertices.data(),
                         GL_STREAM_DRAW);
            // 24 bytes a vertex: position at 0, colour at 12, UV at 16. The file's vertices go to
            // GL as they were stored.
            const GLsizei stride = sizeof(CapturedVertex);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CapturedVertex, position)));
            // GL_TRUE scales bytes to the range 0 to 1, so 255 arrives as 1.0; unscaled, the
            // colours would be far too bright.
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(CapturedVertex, color)));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CapturedVertex, uv)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_MovieIndices);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(draw.indices.size() * 2), draw.indices.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, GLsizei(draw.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        // Undoes what the next frame does not set itself: its clear needs the scissor off and
        // depth writes on, and its meshes are drawn unblended.
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
    }

    bool SetLights()
    {
        // glUniform calls write to the program in use. The values stay with the program, so
        // setting them once serves every frame.
        glUseProgram(m_Program);
        // The device's ambient is half the scene's, as the engine sets it for each draw.
        const ColorRGBAf& ambient = kSampleAmbientLight;
        // An ambient of 0.4 goes in as 0.2, and the fragment shader's doubling brings it back to
        // 0.4 on a white surface.
        glUniform4f(glGetUniformLocation(m_Program, "u_ambient"), 0.5F * ambient.r, 0.5F * ambient.g, 0.5F * ambient.b, 1);
        // Turns +z by the sun's angles. With angles of zero the light travels along +z, and a face
        // whose normal is -z gets it in full.
        const Vector3f sun = RotateVectorByQuat(Rotation(kSampleSunEulerAngles), Vector3f(0, 0, 1));
        const float s = kSampleSunIntensity;
        glUniform3f(glGetUniformLocation(m_Program, "u_sunDirection"), sun.x, sun.y, sun.z);
        glUniform4f(glGetUniformLocation(m_Program, "u_sunColor"), s, s, s, 1);
        const Vector3f& lamp = kSampleLampPosition;
        const ColorRGBAf& lampColor = kSampleLampColor;
        glUniform3f(glGetUniformLocation(m_Program, "u_lampPosition"), lamp.x, lamp.y, lamp.z);
        glUniform4f(glGetUniformLocation(m_Program, "u_lampColor"), lampColor.r, lampColor.g, lampColor.b, 1);
        glUniform1f(glGetUniformLocation(m_Program, "u_lampRange"), kSampleLampRange);
        glUniform1i(glGetUniformLocation(m_Program, "u_texture"), 0);
        // glGetError also reports errors raised by earlier calls, so a failed mesh or texture
        // upload makes Create fail here.
        return glGetError() == GL_NO_ERROR;
    }

    // The GL names held by the members below belong to this context and mean nothing in another.
    std::unique_ptr<EAGLContext> m_Context;
    GLuint m_Framebuffer = 0, m_Program = 0;
    std::vector<GLint> m_Uniforms;
    std::vector<Object> m_Objects;
    Matrix4x4f m_ViewProjection;
    // Null when there is no capture: DrawFrame then uses its default clear and draws no movie
    // layer.
    const CapturedFrames* m_Captured = nullptr;
    GLuint m_MovieProgram = 0, m_MovieVertices = 0, m_MovieIndices = 0;
    // GL ignores uniform calls on location -1, so an unset location changes nothing.
    GLint m_MovieMVP = -1, m_MovieConstant = -1;
    std::map<uint32_t, GLuint> m_MovieTextures;
};
} // namespace

int RunPlainGLSampleScene(int frames, const char* capturePath, const char* pngPath)
{
    // Declared before the scene, so it is destroyed after it; the scene keeps a pointer to it.
    CapturedFrames captured;
    if (capturePath && !ReadCapturedFrames(capturePath, captured))
    {
        std::fprintf(stderr, "plain GL scene: cannot read the captured draws %s\n", capturePath);
        return 1;
    }
    PlainScene scene;
    if (!scene.Create(capturePath ? &captured : nullptr))
    {
        std::fprintf(stderr, "plain GL scene: set-up failed\n");
        return 1;
    }
    for (int frame = 0; frame < frames; ++frame)
        scene.DrawFrame(frame);
    // The temporary pixel vector lives until the full expression ends, so its data stays valid
    // throughout the save.
    if (pngPath)
        return SaveRGBAAsPNG(pngPath, kWidth, kHeight, scene.ReadPixels().data()) ? 0 : 1;
    return 0;
}
