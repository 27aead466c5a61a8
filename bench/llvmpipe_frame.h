// The same frame drawn by Mesa's software OpenGL, llvmpipe: an EGL display on Mesa's surfaceless
// platform, an OpenGL 4.5 core context, and a framebuffer object with the demo's formats (8-bit
// RGBA colour, 24-bit depth with 8 stencil bits) and multisample count.
//
// Each engine does its own vertex work every frame, as each would for the demo: llvmpipe runs
// GLSL ports of celVS.txt and of the fixed-function path the sphere takes, fed with the same
// constants from the meshes' own vertex buffers. Their per-vertex results are compared with our
// vertex stage's (ShadedVertices), and the two frames with each other, before anything is timed.
// Clip control gives GL Direct3D's depth range and row order, and a shift of half a pixel moves
// GL's pixel centres onto Direct3D's integer sample positions, so both cover the same pixels.
#pragma once

#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_scene.h"

namespace bench {

class LlvmpipeContext {
 public:
  // Sets LP_NUM_THREADS to rasterThreads, then makes the display and the context current on this
  // thread. Null, with the reason in error, when llvmpipe cannot be had.
  static std::unique_ptr<LlvmpipeContext> Make(int rasterThreads, std::string* error);
  ~LlvmpipeContext();
  LlvmpipeContext(const LlvmpipeContext&) = delete;
  LlvmpipeContext& operator=(const LlvmpipeContext&) = delete;

  std::string Renderer() const;  // GL_RENDERER, which names llvmpipe and its vector width
  // The multisample counts llvmpipe offers for both the colour and the depth format.
  std::vector<int> SampleCounts() const;

 private:
  LlvmpipeContext() = default;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// llvmpipe's rasteriser threads in this process (they are named "llvmpipe-N").
int LlvmpipeThreads();

// A vertex as GL's vertex stage left it: what the fragment stage reads of a ShadedVertex.
struct GlVertex {
  float position[4];     // clip space, before the half-pixel shift
  float texcoord[2];     // u of sets 0 and 1
  float diffuse[4];
};

class LlvmpipeFrame {
 public:
  // samples: 1 for no multisampling. Needs the context current. Null, with the reason in error,
  // when a shader, buffer or framebuffer cannot be made.
  static std::unique_ptr<LlvmpipeFrame> Make(const Scene& scene, int width, int height, int samples,
                                             std::string* error);
  ~LlvmpipeFrame();
  LlvmpipeFrame(const LlvmpipeFrame&) = delete;
  LlvmpipeFrame& operator=(const LlvmpipeFrame&) = delete;

  // One frame, finished: clear, the torus and the sphere, the resolve blit when multisampled,
  // glFinish.
  void Draw();
  // One frame, then the frame read back into argb (0xAARRGGBB rows, top row first).
  void DrawAndRead(uint32_t* argb);
  // The vertex stage's results for the torus (or the sphere), captured by transform feedback.
  std::vector<GlVertex> ShadedVertices(bool torus);

 private:
  // One mesh: its buffers, the program that draws it and the same vertex shader linked for capture.
  struct Pass {
    GLuint program = 0, capture = 0, vertexArray = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0, vertexCount = 0;
  };

  LlvmpipeFrame() = default;
  std::string MakePass(const Mesh& mesh, bool torus, Pass* pass);
  void DrawPass(const Pass& pass);
  void Render();

  const Scene* scene_ = nullptr;
  int width_ = 0, height_ = 0, samples_ = 1;
  Pass torus_, sphere_;
  GLuint textures_[2] = {};
  GLuint renderbuffers_[3] = {};  // colour, depth-stencil, and the resolved colour when multisampled
  GLuint framebuffers_[2] = {};   // drawn into; resolved into when multisampled
};

}  // namespace bench
