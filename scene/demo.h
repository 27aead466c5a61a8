// The demo's whole state and its steps. WinMain owns one Demo and hands it to every step, in the
// order they are declared below; nothing of the demo lives anywhere else.
#pragma once

#include "framework/framework.h"
#include "log/error_log.h"
#include "overlay/overlay_font.h"
#include "scene/demo_scene.h"
#include "timing/frame_rate_counter.h"

struct Demo {
  // The framework makes its Direct3D object with `createDirect3D`. Building a Demo does no work:
  // the log is emptied by its first line, the window and the device come with InitDirect3D.
  explicit Demo(Framework::Direct3DFactory createDirect3D = Direct3DCreate8)
      : framework(log, std::move(createDirect3D)) {}
  // The window and the dialog keep the framework's address.
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  ErrorLog log;  // first, since everything below writes to it
  Framework framework;
  DemoScene scene;
  OverlayFont overlayFont;
  FrameRateCounter frameRateCounter;
};

// Has the framework create the window and device, checks the device can run the cel-shading pass,
// creates the overlay font and sets the state that stays fixed for the run.
bool InitDirect3D(Demo& demo);
// Builds the torus, the light sphere and its material, the two textures and the vertex shader.
bool InitDemo(Demo& demo);
// Turns the torus by the mouse drag, loads the shader constants and renders one frame.
void UpdateFrame(Demo& demo);
// Draws the torus, the light sphere and the frame-rate read-out, presents, then serves F1 and Escape.
void RenderFrame(Demo& demo);
// Releases every scene object, the font, the device and the Direct3D object; shuts the framework down.
void CleanupDemo(Demo& demo);

// CleanupDemo's releases alone, in its order: every interface pointer of the scene, then the font,
// the device and the Direct3D object, each null afterwards (one that is null already is skipped).
void ReleaseDemoObjects(Demo& demo);
