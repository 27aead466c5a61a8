#include "scene/demo.h"

bool InitDirect3D(Demo& demo) {
  Framework& framework = demo.framework;
  DemoScene& scene = demo.scene;
  WindowDesc desc;
  desc.title = "Cel Shading";
  desc.width = 640;
  desc.height = 480;
  desc.backBufferFormat = D3DFMT_A8R8G8B8;
  desc.displayFormat = D3DFMT_X8R8G8B8;
  desc.depthFormat = D3DFMT_D24S8;
  desc.fullscreen = false;
  desc.direct3dOut = &scene.direct3d;
  desc.deviceOut = &scene.device;
  if (!framework.Create(desc)) return false;

  IDirect3DDevice8* device = scene.device;
  // Zeroed, so that a device that cannot report its caps counts as one that lacks them.
  D3DCAPS8 caps{};
  device->GetDeviceCaps(&caps);

  // Stage 0 shades in bands, stage 1 draws the outline over it.
  if (caps.MaxSimultaneousTextures < 2 || caps.MaxTextureBlendStages < 2) {
    demo.log.Error("I require at least 2 simultaneous textures and");
    demo.log.Error("at least 2 texture blend stages");
    return false;
  }
  if ((caps.VertexShaderVersion & 0xFF00) < 0x100) {
    demo.log.Error("I require at least vertex shader 1.0");
    return false;
  }

  if (!demo.overlayFont.Create(device, demo.log)) return false;

  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);  // on only around the light sphere

  // The projection is never rebuilt: nothing reacts to a change of the window's size.
  const float aspect = static_cast<float>(static_cast<double>(framework.width) / framework.height);
  D3DXMatrixPerspectiveFovRH(&scene.projection, D3DX_PI / 4, aspect, 1.0f, 100.0f);
  device->SetTransform(D3DTS_PROJECTION, &scene.projection);

  // The eye at (0, 0, 20), looking down -Z at the origin.
  D3DXMatrixTranslation(&scene.view, 0.0f, 0.0f, -20.0f);
  device->SetTransform(D3DTS_VIEW, &scene.view);
  return true;
}
