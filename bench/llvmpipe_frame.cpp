/*
 * Draws the captured scene's torus and sphere with OpenGL 4.5 on llvmpipe, Mesa's software
 * rasteriser, under Direct3D's conventions for pixels, depth and culling. The context must be made
 * first and stay current on the thread, because the frame's calls act on the bound context, its
 * destructor's included. A frame builds its programs, buffers and textures once from a Scene, and
 * keeps a pointer to that Scene for the background colour, so the Scene must outlive it. Each mesh
 * gets two programs from one vertex shader: one rasterises, the other captures the transformed
 * vertices. Set-up failures come back as text.
 */
#include "bench/llvmpipe_frame.h"

#include <EGL/eglext.h>
#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3dx8/d3dx8.h"

namespace bench {

namespace {

// celVS.txt, instruction for instruction: the position through c0-c3, N.L and N.E with the
// directions normalised by rsq, the colour from c4 (clamped, as oD0 is).
const char* const kTorusVertexShader = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform vec4 c[7];
uniform vec2 pixelShift;
out vec2 texcoord;
out vec4 diffuse;
void main() {
  vec4 v0 = vec4(position, 1.0);
  vec4 clip = vec4(dot(v0, c[0]), dot(v0, c[1]), dot(v0, c[2]), dot(v0, c[3]));
  vec3 toLight = c[5].xyz - position;
  toLight *= inversesqrt(dot(toLight, toLight));
  vec3 toEye = c[6].xyz - position;
  toEye *= inversesqrt(dot(toEye, toEye));
  texcoord = vec2(dot(normal, toLight), dot(normal, toEye));
  diffuse = clamp(c[4], 0.0, 1.0);
  gl_Position = clip + vec4(pixelShift * clip.w, 0.0, 0.0);
}
)";

// The fixed-function path with lighting on and no light enabled: the position through
// world * view * projection (given as its four columns); the colour the material's emissive plus
// its ambient times the global ambient, with the material's diffuse alpha, clamped.
const char* const kSphereVertexShader = R"(#version 450 core
layout(location = 0) in vec3 position;
uniform vec4 c[4];
uniform vec3 emissive;
uniform vec3 ambient;
uniform float alpha;
uniform vec2 pixelShift;
out vec2 texcoord;
out vec4 diffuse;
void main() {
  vec4 v0 = vec4(position, 1.0);
  vec4 clip = vec4(dot(v0, c[0]), dot(v0, c[1]), dot(v0, c[2]), dot(v0, c[3]));
  texcoord = vec2(0.0);
  diffuse = clamp(vec4(emissive + ambient, alpha), 0.0, 1.0);
  gl_Position = clip + vec4(pixelShift * clip.w, 0.0, 0.0);
}
)";

// The torus pass's two stages: the brightness level times the vertex colour, then that times the
// outline texel.
const char* const kTorusFragmentShader = R"(#version 450 core
layout(binding = 0) uniform sampler2D brightness;
layout(binding = 1) uniform sampler2D border;
in vec2 texcoord;
in vec4 diffuse;
out vec4 colour;
void main() {
  vec4 current = texture(brightness, vec2(texcoord.x, 0.0)) * diffuse;
  colour = texture(border, vec2(texcoord.y, 0.0)) * current;
}
)";

// The sphere pass: the vertex colour, selected.
const char* const kSphereFragmentShader = R"(#version 450 core
in vec2 texcoord;
in vec4 diffuse;
out vec4 colour;
void main() { colour = diffuse; }
)";

// Returns 0 on failure, with the driver's log in the error text. On success the caller owns the
// shader and deletes it once its programs are linked.
GLuint Compile(GLenum type, const char* source, std::string* error) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The buffer starts zeroed and GL cuts the log to fit, so the text is terminated even when the
    // driver gives no log.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    *error = std::string("a GLSL shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Links the shaders into a program; with captured names, for transform feedback only.
GLuint Link(GLuint vertex, GLuint fragment, const std::vector<const char*>& captured, std::string* error) {
  // Passing 0 for the fragment shader gives a program with a vertex stage alone, which is enough
  // for capturing with rasterisation off.
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  if (fragment) glAttachShader(program, fragment);
  // The captured names take effect at the next link, so they must be set before it. Interleaved,
  // they are written per vertex in list order: gl_Position, texcoord and diffuse make 4 + 2 + 4 =
  // 10 floats, the layout GlVertex has to match.
  if (!captured.empty()) {
    glTransformFeedbackVaryings(program, static_cast<GLsizei>(captured.size()), captured.data(), GL_INTERLEAVED_ATTRIBS);
  }
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    *error = std::string("a GLSL program does not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The four columns of a row-vector matrix, which dp4 with a position (x, y, z, 1) turns into clip space.
void Columns(const D3DMATRIX& m, float out[4][4]) {
  // Direct3D keeps a translation in the last row. A move by 5 along x is m[3][0] = 5 and lands in
  // out[0][3], so the dot product of (x, y, z, 1) with out[0] gives x + 5.
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) out[column][row] = m.m[row][column];
  }
}

// Sets the vertex shader's uniforms on a program of either pass; shift is the half-pixel shift.
void SetUniforms(GLuint program, const Scene& scene, bool torus, const float shift[2]) {
  // The glUniform calls below write to the current program, so it must be bound first. It stays
  // bound on return.
  glUseProgram(program);
  if (torus) {
    // Seven consecutive registers of four floats, c0 to c6, go up as they lie in memory, matching
    // the shader's c[7].
    glUniform4fv(glGetUniformLocation(program, "c"), 7, &scene.constants[0][0]);
  } else {
    const d3d8::raster::DeviceState& state = scene.spherePass.state;
    D3DXMATRIX world, view, projection, worldView, worldViewProjection;
    static_cast<D3DMATRIX&>(world) = state.world;
    static_cast<D3DMATRIX&>(view) = state.view;
    static_cast<D3DMATRIX&>(projection) = state.projection;
    // With row vectors the leftmost matrix applies first, so the order world, view, projection
    // must be kept.
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &projection);
    float columns[4][4];
    Columns(worldViewProjection, columns);
    glUniform4fv(glGetUniformLocation(program, "c"), 4, &columns[0][0]);
    const D3DMATERIAL8& material = state.material;
    glUniform3f(glGetUniformLocation(program, "emissive"), material.Emissive.r, material.Emissive.g, material.Emissive.b);
    // The material's ambient times the global ambient (D3DRS_AMBIENT, 0xAARRGGBB).
    const DWORD global = state.renderState[D3DRS_AMBIENT];
    // Picks one byte of the packed colour and scales it to 0..1: with 0x00804020, channel(16) is
    // 128 / 255, about 0.502, and channel(0) is 32 / 255, about 0.125.
    auto channel = [global](int shift) { return static_cast<float>((global >> shift) & 0xFF) / 255.0f; };
    glUniform3f(glGetUniformLocation(program, "ambient"), material.Ambient.r * channel(16),
                material.Ambient.g * channel(8), material.Ambient.b * channel(0));
    glUniform1f(glGetUniformLocation(program, "alpha"), material.Diffuse.a);
  }
  // The shader multiplies this shift by clip.w, which the perspective divide cancels, so the move
  // on screen is the same at any depth.
  glUniform2f(glGetUniformLocation(program, "pixelShift"), shift[0], shift[1]);
}

}  // namespace

// ---- The context ------------------------------------------------------------------------------

std::unique_ptr<LlvmpipeContext> LlvmpipeContext::Make(int rasterThreads, std::string* error) {
  // Read when the display is initialised; software rendering whatever the machine has.
  setenv("LP_NUM_THREADS", std::to_string(rasterThreads).c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  // Asked without a display, EGL lists its client extensions. The result is null where it has no
  // such list, hence the null test before the search.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    *error = "EGL has no surfaceless platform (Mesa's libegl-mesa0 missing?)";
    return nullptr;
  }
  // From here on the object owns what has been made, so an early return lets the destructor give
  // back the display and any context.
  std::unique_ptr<LlvmpipeContext> context(new LlvmpipeContext);
  context->display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (context->display_ == EGL_NO_DISPLAY || !eglInitialize(context->display_, &major, &minor)) {
    *error = "the surfaceless EGL display does not initialise";
    return nullptr;
  }
  // The context is created without a config and made current without a surface, and each of these
  // needs its own extension. eglBindAPI must come before eglCreateContext, since EGL otherwise
  // creates an OpenGL ES context.
  const char* extensions = eglQueryString(context->display_, EGL_EXTENSIONS);
  if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context") ||
      !std::strstr(extensions, "EGL_KHR_no_config_context") || !eglBindAPI(EGL_OPENGL_API)) {
    *error = "EGL cannot make a surfaceless OpenGL context";
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  context->context_ = eglCreateContext(context->display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context->context_ == EGL_NO_CONTEXT ||
      !eglMakeCurrent(context->display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context_)) {
    *error = "no OpenGL 4.5 core context";
    return nullptr;
  }
  // The environment settings only ask for llvmpipe, so the result is checked. The renderer string
  // can be read only once the context is current, hence this check comes last.
  if (context->Renderer().find("llvmpipe") == std::string::npos) {
    *error = "the OpenGL renderer is " + context->Renderer() + ", not llvmpipe";
    return nullptr;
  }
  return context;
}

// Unbinds the context before destroying it, since EGL puts off the destruction of one that is
// still current. Frames must be gone by then, because their destructors still call GL.
LlvmpipeContext::~LlvmpipeContext() {
  if (display_ == EGL_NO_DISPLAY) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

std::string LlvmpipeContext::Renderer() const {
  // GL returns null when no context is current; that becomes an empty string here.
  const GLubyte* renderer = glGetString(GL_RENDERER);
  return renderer ? reinterpret_cast<const char*>(renderer) : "";
}

// Gives the sample counts that colour and depth-stencil storage both support, in ascending order:
// colour {8, 4, 2} with depth {4, 2} yields {2, 4}. A framebuffer needs both attachments at the
// same count.
std::vector<int> LlvmpipeContext::SampleCounts() const {
  auto counts = [](GLenum format) {
    // Asks for the number of counts first, to size the list for the second query. It stays 0 if
    // the query fails, which gives an empty list.
    GLint n = 0;
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &n);
    std::vector<GLint> samples(std::max(n, 0));
    if (n > 0) glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, n, samples.data());
    return std::vector<int>(samples.begin(), samples.end());
  };
  std::vector<int> colour = counts(GL_RGBA8), depth = counts(GL_DEPTH24_STENCIL8), both;
  for (int s : colour) {
    if (std::find(depth.begin(), depth.end(), s) != depth.end()) both.push_back(s);
  }
  std::sort(both.begin(), both.end());
  return both;
}

// Counts the threads of this process by name, through Linux's /proc. A result of 0 can also mean
// that the task directory could not be opened.
int LlvmpipeThreads() {
  int threads = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
    char name[32] = {};
    // A thread may end between the directory listing and this open. Its name then stays empty and
    // it is not counted.
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      if (!std::fgets(name, sizeof name, file)) name[0] = 0;
      std::fclose(file);
    }
    // Comparing nine characters matches the prefix alone, so the rest of the name and the newline
    // that ends the file make no difference.
    if (std::strncmp(name, "llvmpipe-", 9) == 0) ++threads;
  }
  closedir(tasks);
  return threads;
}

// ---- The frame --------------------------------------------------------------------------------

std::string LlvmpipeFrame::MakePass(const Mesh& mesh, bool torus, Pass* pass) {
  // Compiles the vertex shader once and links it twice. Each step runs only if the one before it
  // succeeded, so the error text is that of the first failure.
  std::string error;
  const GLuint vertex = Compile(GL_VERTEX_SHADER, torus ? kTorusVertexShader : kSphereVertexShader, &error);
  const GLuint fragment =
      vertex ? Compile(GL_FRAGMENT_SHADER, torus ? kTorusFragmentShader : kSphereFragmentShader, &error) : 0;
  if (fragment) {
    pass->program = Link(vertex, fragment, {}, &error);
    if (pass->program) pass->capture = Link(vertex, 0, {"gl_Position", "texcoord", "diffuse"}, &error);
  }
  // Linked programs no longer need the shader objects. One still attached is only marked here, and
  // goes when the last program holding it is deleted.
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
  // The capture program is the last link of the chain, so this one test covers every step before
  // it. It relies on the pass arriving with its names at zero.
  if (!pass->capture) return error;
  // Direct3D samples a pixel at its integer coordinates, GL at its centre: move the geometry half
  // a pixel right and down (clip y points up).
  const float shift[2] = {1.0f / static_cast<float>(width_), -1.0f / static_cast<float>(height_)};
  // Clip space is 2 units wide, so half a pixel at width 640 is 0.5 * 2 / 640 = 1 / 640. The
  // capture program gets no shift, so its positions are the plain transform's.
  const float none[2] = {0.0f, 0.0f};
  SetUniforms(pass->program, *scene_, torus, shift);
  SetUniforms(pass->capture, *scene_, torus, none);

  // The mesh's own vertices: position at offset 0, normal (when there is one) at 12.
  glGenVertexArrays(1, &pass->vertexArray);
  // The vertex array records the attribute layout and the index buffer binding made below, so
  // DrawPass needs to bind nothing else of the mesh.
  glBindVertexArray(pass->vertexArray);
  glGenBuffers(1, &pass->vertices);
  glBindBuffer(GL_ARRAY_BUFFER, pass->vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size()), mesh.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(mesh.stride), nullptr);
  if (mesh.fvf & D3DFVF_NORMAL) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(mesh.stride), reinterpret_cast<void*>(12));
  }
  glGenBuffers(1, &pass->indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pass->indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  // Unbound before any later index buffer binding, which would otherwise replace the one recorded
  // in this vertex array.
  glBindVertexArray(0);
  pass->indexCount = static_cast<GLsizei>(mesh.indices.size());
  pass->vertexCount = static_cast<GLsizei>(mesh.vertexCount);
  return {};
}

std::unique_ptr<LlvmpipeFrame> LlvmpipeFrame::Make(const Scene& scene, int width, int height, int samples,
                                                   std::string* error) {
  std::unique_ptr<LlvmpipeFrame> frame(new LlvmpipeFrame);
  frame->scene_ = &scene;
  frame->width_ = width;
  frame->height_ = height;
  frame->samples_ = samples;
  *error = frame->MakePass(scene.torus, true, &frame->torus_);
  if (error->empty()) *error = frame->MakePass(scene.sphere, false, &frame->sphere_);
  // Returning null destroys the half-built frame, and its destructor deletes whatever programs and
  // buffers were already made.
  if (!error->empty()) return nullptr;

  // The two one-row ramps, point-sampled, U clamped and V wrapped.
  glGenTextures(2, frame->textures_);
  const Texture* ramps[2] = {&scene.brightness, &scene.border};
  for (int stage = 0; stage < 2; ++stage) {
    glBindTexture(GL_TEXTURE_2D, frame->textures_[stage]);
    // A texel 0xAARRGGBB lies in little-endian memory as the bytes B, G, R, A, which is what
    // GL_BGRA with unsigned bytes reads, so no conversion is needed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(ramps[stage]->texels.size()), 1, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, ramps[stage]->texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  // Colour and depth-stencil at the sample count; a single-sample colour buffer to resolve into.
  const bool multisampled = samples > 1;
  glGenRenderbuffers(multisampled ? 3 : 2, frame->renderbuffers_);
  glGenFramebuffers(multisampled ? 2 : 1, frame->framebuffers_);
  // Zero asks GL for ordinary single-sample storage, so sample counts 0 and 1 give the same frame.
  // For other values GL may pick the next larger count it supports.
  const GLsizei storedSamples = multisampled ? samples : 0;
  glBindRenderbuffer(GL_RENDERBUFFER, frame->renderbuffers_[0]);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, storedSamples, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, frame->renderbuffers_[1]);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, storedSamples, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, frame->framebuffers_[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame->renderbuffers_[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, frame->renderbuffers_[1]);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (multisampled) {
    glBindRenderbuffer(GL_RENDERBUFFER, frame->renderbuffers_[2]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, frame->framebuffers_[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame->renderbuffers_[2]);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // GL keeps an error until it is read, so this test also catches one raised by the texture and
  // buffer uploads above, not just by the storage calls.
  if (!complete || glGetError() != GL_NO_ERROR) {
    *error = "llvmpipe cannot make the framebuffer at " + std::to_string(samples) + " samples";
    return nullptr;
  }

  // Direct3D's conventions: depth 0 to 1 and the first row at the top. With that origin the
  // triangles Direct3D culls (clockwise on its y-down screen) are GL's back faces. LESSEQUAL.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // This is state of the context, not of the frame. It is set once here, and Render relies on it
  // without setting it again.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearDepth(1.0);
  glClearStencil(0);
  return frame;
}

// GL ignores the name 0 in these calls, so a frame without multisampling, which leaves the last
// framebuffer and renderbuffer names unused, can take the same path.
LlvmpipeFrame::~LlvmpipeFrame() {
  for (const Pass* pass : {&torus_, &sphere_}) {
    glDeleteProgram(pass->program);
    glDeleteProgram(pass->capture);
    glDeleteVertexArrays(1, &pass->vertexArray);
    glDeleteBuffers(1, &pass->vertices);
    glDeleteBuffers(1, &pass->indices);
  }
  glDeleteTextures(2, textures_);
  glDeleteFramebuffers(2, framebuffers_);
  glDeleteRenderbuffers(3, renderbuffers_);
}

void LlvmpipeFrame::DrawPass(const Pass& pass) {
  glUseProgram(pass.program);
  glBindVertexArray(pass.vertexArray);
  // The null pointer is an offset of zero into the index buffer recorded in the vertex array.
  // Target, viewport and textures are whatever Render has set.
  glDrawElements(GL_TRIANGLES, pass.indexCount, GL_UNSIGNED_INT, nullptr);
}

void LlvmpipeFrame::Render() {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[0]);
  glViewport(0, 0, width_, height_);
  const D3DCOLOR background = scene_->background;
  // Unpacks 0xAARRGGBB into floats: 0xFF336699 gives red 51 / 255 = 0.2, green 0.4, blue 0.6 and
  // alpha 1.
  glClearColor(((background >> 16) & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f, (background & 0xFF) / 255.0f,
               (background >> 24) / 255.0f);
  // The demo clears colour and depth only. llvmpipe keeps depth and stencil in one word, where a
  // depth-only clear must keep the stencil bits and clearing both is a plain fill; nothing reads
  // the stencil, so clearing it too gives the same frame by llvmpipe's faster path.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Units 0 and 1 match the binding numbers written in the torus's fragment shader: brightness
  // first, border second.
  glBindTextureUnit(0, textures_[0]);
  glBindTextureUnit(1, textures_[1]);
  DrawPass(torus_);
  glBindTextureUnit(0, 0);
  glBindTextureUnit(1, 0);
  DrawPass(sphere_);
  // Blitting from a multisampled to a single-sample framebuffer resolves the samples. GL requires
  // equal source and target sizes for it, so the filter has no scaling to do.
  if (samples_ > 1) {
    glBlitNamedFramebuffer(framebuffers_[0], framebuffers_[1], 0, 0, width_, height_, 0, 0, width_, height_,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
}

void LlvmpipeFrame::Draw() {
  Render();
  // GL calls may return before the work is done. Waiting here makes the time a caller measures
  // cover the rasterisation and the resolve, not just the queueing.
  glFinish();
}

// The caller's buffer must hold width * height words. No glFinish is needed, since reading into
// client memory waits for the drawing.
void LlvmpipeFrame::DrawAndRead(uint32_t* argb) {
  Render();
  // GL cannot read pixels from a multisampled framebuffer, so with multisampling the resolved copy
  // is read instead.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_[samples_ > 1 ? 1 : 0]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
  glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, argb);
}

// Runs the capture program over the mesh and returns one record per vertex, in the order of the
// vertex buffer, so entry i belongs to mesh vertex i.
std::vector<GlVertex> LlvmpipeFrame::ShadedVertices(bool torus) {
  const Pass& pass = torus ? torus_ : sphere_;
  std::vector<GlVertex> out(pass.vertexCount);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(out.size() * sizeof(GlVertex)), nullptr,
               GL_STATIC_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
  glUseProgram(pass.capture);
  glBindVertexArray(pass.vertexArray);
  // The capture program has no fragment stage and its points should not reach the framebuffer, so
  // primitives are dropped after the capture.
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginTransformFeedback(GL_POINTS);
  // Drawing points without the index buffer visits each vertex once; indexed triangles would
  // record a shared vertex once per use.
  glDrawArrays(GL_POINTS, 0, pass.vertexCount);
  glEndTransformFeedback();
  // Must be switched off again: while it is on, GL drops clears as well as primitives, and the
  // next Render would leave the framebuffer unchanged.
  glDisable(GL_RASTERIZER_DISCARD);
  // Reading the buffer back waits for the capture to finish, so no explicit synchronisation is
  // needed before the copy.
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, static_cast<GLsizeiptr>(out.size() * sizeof(GlVertex)),
                     out.data());
  glBindVertexArray(0);
  glDeleteBuffers(1, &buffer);
  return out;
}

}  // namespace bench
