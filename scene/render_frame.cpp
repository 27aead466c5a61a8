#include "scene/demo.h"
#include "screenshot/screenshot.h"

namespace {

const D3DCOLOR kBackground = 0xFF33A00E;
const D3DCOLOR kReadoutColour = 0xFFFFFF00;

// One-row textures: point sampled, U clamped so that out-of-range selectors hit the end texels.
void SetSampling(IDirect3DDevice8* device, DWORD stage) {
  device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

void DrawTorus(DemoScene& scene) {
  IDirect3DDevice8* device = scene.device;
  device->SetVertexShader(scene.vertexShader);
  device->SetStreamSource(0, scene.torusVertexBuffer, D3DXGetFVFVertexSize(scene.torusMesh->GetFVF()));
  device->SetIndices(scene.torusIndexBuffer, 0);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, scene.torusMesh->GetNumVertices(), 0,
                               scene.torusMesh->GetNumFaces());
}

}  // namespace

void RenderFrame(Demo& demo) {
  DemoScene& scene = demo.scene;
  IDirect3DDevice8* device = scene.device;
  Framework& framework = demo.framework;

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);

  // Stage 0: the brightness band times the vertex colour; stage 1: that times the outline.
  device->SetTexture(0, scene.celBrightnessTexture);
  SetSampling(device, 0);
  device->SetTexture(1, scene.borderTexture);
  SetSampling(device, 1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);

  if (SUCCEEDED(device->BeginScene())) {
    DrawTorus(scene);
    device->EndScene();
  }

  // The sphere and the text take their colour untextured.
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);

  // Lighting on with no light enabled: only the material's emissive yellow shows.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  D3DXMatrixTranslation(&scene.world, DemoScene::lightPosition.x, DemoScene::lightPosition.y,
                        DemoScene::lightPosition.z);
  device->SetTransform(D3DTS_WORLD, &scene.world);
  if (SUCCEEDED(device->BeginScene())) {
    device->SetMaterial(&scene.lightSphereMaterial);
    scene.lightSphereMesh->DrawSubset(0);
    device->EndScene();
  }
  device->SetRenderState(D3DRS_LIGHTING, FALSE);

  demo.frameRateCounter.Update();

  if (SUCCEEDED(device->BeginScene())) {
    demo.overlayFont.Begin();
    demo.overlayFont.Print(0, 8, kReadoutColour, "FPS: %.2f",
                           static_cast<double>(demo.frameRateCounter.framesPerSecond));
    demo.overlayFont.End();
    device->EndScene();
  }

  // A frame that cannot be shown for lack of memory is dropped and the run goes on, for a while.
  if (device->Present(nullptr, nullptr, nullptr, nullptr) != E_OUTOFMEMORY) {
    scene.framesUnshown = 0;
  } else if (++scene.framesUnshown == DemoScene::maxFramesUnshown) {
    demo.log.Error("Unable to present frames - out of memory");
    PostQuitMessage(1);
  }

  // After the present, so that a screenshot holds the frame just shown.
  if (framework.keyDown[VK_F1]) {
    TakeScreenshot(device, demo.log);
    framework.keyDown[VK_F1] = false;
  }
  if (framework.keyDown[VK_ESCAPE]) PostQuitMessage(0);
}
