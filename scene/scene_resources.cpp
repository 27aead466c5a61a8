// InitDemo builds what the scene draws; CleanupDemo gives it all back at the end of the run.

#include <cstdio>
#include <cstring>

#include "scene/demo.h"

namespace {

// Fills level 0 of a one-row texture: texel i gets the byte levels[i] in all four channels.
bool FillRow(IDirect3DTexture8* texture, const BYTE* levels, int texels, ErrorLog& log) {
  D3DLOCKED_RECT locked;
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
    log.Error("Unable to lock texture");
    return false;
  }
  BYTE* row = static_cast<BYTE*>(locked.pBits);
  for (int i = 0; i < texels; ++i) std::memset(row + 4 * i, levels[i], 4);
  texture->UnlockRect(0);
  return true;
}

// The assembler's own account of what is wrong with celVS.txt, one "celVS.txt(line): ..." line per
// fault, for whoever runs the program; the log keeps its one line. The buffer's text ends at its
// first zero byte or its end.
void ReportShaderErrors(ID3DXBuffer* errors) {
  if (!errors) return;
  const char* text = static_cast<const char*>(errors->GetBufferPointer());
  const size_t length = strnlen(text, errors->GetBufferSize());
  std::fwrite(text, 1, length, stderr);
  if (length > 0 && text[length - 1] != '\n') std::fputc('\n', stderr);
  errors->Release();
}

template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

bool InitDemo(Demo& demo) {
  ErrorLog& log = demo.log;
  DemoScene& scene = demo.scene;
  IDirect3DDevice8* device = scene.device;

  if (FAILED(D3DXCreateTorus(device, 1.5f, 4.0f, 24, 36, &scene.torusMesh, nullptr))) {
    log.Error("Unable to create torus");
    return false;
  }
  if (FAILED(scene.torusMesh->GetVertexBuffer(&scene.torusVertexBuffer))) {
    log.Error("Unable to get torus vertex buffer");
    return false;
  }
  if (FAILED(scene.torusMesh->GetIndexBuffer(&scene.torusIndexBuffer))) {
    log.Error("Unable to get torus index buffer");
    return false;
  }
  if (FAILED(D3DXCreateSphere(device, 0.25f, 12, 24, &scene.lightSphereMesh, nullptr))) {
    log.Error("Unable to create light sphere");
    return false;
  }

  // Lit with no light enabled, only the emissive colour shows: a flat yellow disc.
  std::memset(&scene.lightSphereMaterial, 0, sizeof scene.lightSphereMaterial);
  scene.lightSphereMaterial.Emissive = DemoScene::lightSphereColour;

  // The brightness ramp: three hard bands, dark, middle and full.
  if (FAILED(device->CreateTexture(16, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &scene.celBrightnessTexture))) {
    log.Error("Unable to create cel brightness texture");
    return false;
  }
  const BYTE ramp[16] = {127, 127, 127, 191, 191, 191, 191, 191, 255, 255, 255, 255, 255, 255, 255, 255};
  if (!FillRow(scene.celBrightnessTexture, ramp, 16, log)) return false;

  // The outline: black where the surface turns away from the eye.
  if (FAILED(device->CreateTexture(8, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &scene.borderTexture))) {
    log.Error("Unable to create border texture");
    return false;
  }
  const BYTE border[8] = {0, 0, 255, 255, 255, 255, 255, 255};
  if (!FillRow(scene.borderTexture, border, 8, log)) return false;

  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  if (FAILED(D3DXAssembleShaderFromFileA("celVS.txt", 0, nullptr, &code, &errors))) {
    ReportShaderErrors(errors);
    log.Error("Unable to load vertex shader");
    return false;
  }
  // Software usage, to match the device's software vertex processing.
  if (FAILED(device->CreateVertexShader(DemoScene::vertexDeclaration, static_cast<const DWORD*>(code->GetBufferPointer()),
                                        &scene.vertexShader, D3DUSAGE_SOFTWAREPROCESSING))) {
    log.Error("Unable to create vertex shader");
    code->Release();
    return false;
  }
  code->Release();
  return true;
}

void CleanupDemo(Demo& demo) {
  DemoScene& scene = demo.scene;
  if (scene.device) {  // none when the run ended during the start-up
    scene.device->SetStreamSource(0, nullptr, 0);
    scene.device->SetTexture(0, nullptr);
    scene.device->SetTexture(1, nullptr);
  }
  ReleaseDemoObjects(demo);
  demo.framework.Shutdown();
}

void ReleaseDemoObjects(Demo& demo) {
  DemoScene& scene = demo.scene;
  ReleaseAndClear(scene.torusMesh);
  ReleaseAndClear(scene.torusVertexBuffer);
  ReleaseAndClear(scene.torusIndexBuffer);
  ReleaseAndClear(scene.lightSphereMesh);
  ReleaseAndClear(scene.celBrightnessTexture);
  ReleaseAndClear(scene.borderTexture);
  ReleaseAndClear(demo.overlayFont.font);
  // The shader and the index binding end with the device.
  ReleaseAndClear(scene.device);
  ReleaseAndClear(scene.direct3d);
}
