// The demo's steps, in the order WinMain runs them. Each works on demoScene.
#pragma once

// Has the framework create the window and device, checks the device can run the cel-shading pass,
// creates the overlay font and sets the state that stays fixed for the run.
bool InitDirect3D();
// Builds the torus, the light sphere and its material, the two textures and the vertex shader.
bool InitDemo();
// Turns the torus by the mouse drag, loads the shader constants and renders one frame.
void UpdateFrame();
// Draws the torus, the light sphere and the frame-rate read-out, presents, then serves F1 and Escape.
void RenderFrame();
// Releases every scene object, the font, the device and the Direct3D object; shuts the framework down.
void CleanupDemo();
