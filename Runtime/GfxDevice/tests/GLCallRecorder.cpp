/*
 * Puts wrappers with the names of GL functions in front of the GL library, so that tests can check
 * which state calls were made and in what order. Every wrapper forwards its call whether or not
 * recording is on; Start and Stop only decide whether the text is kept. The list and the flag are
 * plain globals without a lock, so recording expects GL calls from one thread.
 */
#include "Runtime/GfxDevice/tests/GLCallRecorder.h"
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <cstdarg>
#include <cstdio>

namespace
{
bool s_Recording = false;
std::vector<std::string> s_Calls;

// Declared separately to carry the attribute, which lets the compiler check each wrapper's format
// against its arguments.
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...)
{
	if (!s_Recording)
		return;
	char buffer[128];
	va_list args;
	va_start(args, format);
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	s_Calls.push_back(buffer);
}

// RTLD_NEXT continues the symbol search after this module. An ordinary lookup could return the
// wrapper itself, which would then call itself forever.
template<class Function>
Function Real(const char* name)
{
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}

namespace GLCallRecorder
{
// Drops the calls of an earlier recording, so recordings do not add up.
void Start()
{
	s_Calls.clear();
	s_Recording = true;
}

// Returns a copy; the stored list stays until the next Start.
std::vector<std::string> Stop()
{
	s_Recording = false;
	return s_Calls;
}
}

// The real function is looked up once, on the first call. Recording comes before forwarding, so
// glEnable(GL_BLEND) is stored as "glEnable(0x0BE2)" and then executed. The format may leave
// arguments out: glUniform4fv records its location but not the values.
#define RECORDED_GL_CALL(name, params, args, format, ...) \
	extern "C" void name params \
	{ \
		static auto real = Real<void (*) params>(#name); \
		Record(#name "(" format ")", ##__VA_ARGS__); \
		real args; \
	}

RECORDED_GL_CALL(glEnable, (GLenum cap), (cap), "0x%04X", cap)
RECORDED_GL_CALL(glDisable, (GLenum cap), (cap), "0x%04X", cap)
RECORDED_GL_CALL(glDepthFunc, (GLenum func), (func), "0x%04X", func)
RECORDED_GL_CALL(glDepthMask, (GLboolean flag), (flag), "%d", flag)
RECORDED_GL_CALL(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), "%d,%d,%d,%d", r, g, b, a)
RECORDED_GL_CALL(glBlendFunc, (GLenum s, GLenum d), (s, d), "0x%04X,0x%04X", s, d)
RECORDED_GL_CALL(glBlendFuncSeparate, (GLenum s, GLenum d, GLenum sa, GLenum da), (s, d, sa, da),
	"0x%04X,0x%04X,0x%04X,0x%04X", s, d, sa, da)
RECORDED_GL_CALL(glBlendEquationSeparate, (GLenum c, GLenum a), (c, a), "0x%04X,0x%04X", c, a)
RECORDED_GL_CALL(glCullFace, (GLenum mode), (mode), "0x%04X", mode)
RECORDED_GL_CALL(glFrontFace, (GLenum mode), (mode), "0x%04X", mode)
RECORDED_GL_CALL(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units), "%g,%g", factor, units)
RECORDED_GL_CALL(glStencilFunc, (GLenum f, GLint r, GLuint m), (f, r, m), "0x%04X,%d,%u", f, r, m)
RECORDED_GL_CALL(glStencilFuncSeparate, (GLenum face, GLenum f, GLint r, GLuint m), (face, f, r, m),
	"0x%04X,0x%04X,%d,%u", face, f, r, m)
RECORDED_GL_CALL(glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c), "0x%04X,0x%04X,0x%04X", a, b, c)
RECORDED_GL_CALL(glStencilOpSeparate, (GLenum face, GLenum a, GLenum b, GLenum c), (face, a, b, c),
	"0x%04X,0x%04X,0x%04X,0x%04X", face, a, b, c)
RECORDED_GL_CALL(glStencilMask, (GLuint mask), (mask), "%u", mask)
RECORDED_GL_CALL(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), "%d,%d,%d,%d", x, y, w, h)
RECORDED_GL_CALL(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), "%d,%d,%d,%d", x, y, w, h)
RECORDED_GL_CALL(glClear, (GLbitfield mask), (mask), "0x%X", mask)
RECORDED_GL_CALL(glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v), "%d", location)
