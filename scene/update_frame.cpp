#include "scene/demo.h"

namespace {

const double kDragDivisor = 180.0;  // cursor pixels per radian
// Stands the torus, which lies in the XY plane, up before the dragged rotations.
const float kFirstRotation = D3DX_PI / 2;
const D3DXVECTOR3 kEyePosition = {{0.0f, 0.0f, 20.0f}};  // where the view translation starts

}  // namespace

void UpdateFrame(Demo& demo) {
  Framework& framework = demo.framework;
  DemoScene& scene = demo.scene;
  framework.UpdateInput();

  // Cursor positions are screen pixels, so a drag goes on outside the window. The differences
  // are taken in double, where no cursor position can overflow them.
  if (framework.leftButtonDown) {
    const double dx = static_cast<double>(framework.cursorX) - framework.previousCursorX;
    const double dy = static_cast<double>(framework.cursorY) - framework.previousCursorY;
    scene.angleZ = static_cast<float>(scene.angleZ + dx / kDragDivisor);
    scene.angleX = static_cast<float>(scene.angleX + dy / kDragDivisor);
  }

  D3DXMATRIX standUp, turnZ, turnX, standUpTurnZ;
  D3DXMatrixRotationX(&standUp, kFirstRotation);
  D3DXMatrixRotationZ(&turnZ, -scene.angleZ);
  D3DXMatrixRotationX(&turnX, scene.angleX);
  D3DXMatrixMultiply(&standUpTurnZ, &standUp, &turnZ);
  D3DXMatrixMultiply(&scene.world, &standUpTurnZ, &turnX);
  scene.device->SetTransform(D3DTS_WORLD, &scene.world);

  // The shader lights and outlines in the torus's own space: bring the eye and the light there.
  D3DXMATRIX inverseWorld;
  D3DXMatrixInverse(&inverseWorld, nullptr, &scene.world);
  D3DXVECTOR4 eyeObject, lightObject;
  D3DXVec3Transform(&eyeObject, &kEyePosition, &inverseWorld);
  D3DXVec3Transform(&lightObject, &DemoScene::lightPosition, &inverseWorld);

  // Transposed, so that each of c0-c3 is one column: four dp4 give the clip-space position.
  D3DXMATRIX worldView, worldViewProjection, shaderMatrix;
  D3DXMatrixMultiply(&worldView, &scene.world, &scene.view);
  D3DXMatrixMultiply(&worldViewProjection, &worldView, &scene.projection);
  D3DXMatrixTranspose(&shaderMatrix, &worldViewProjection);

  scene.device->SetVertexShaderConstant(0, &shaderMatrix, 4);
  scene.device->SetVertexShaderConstant(4, &DemoScene::constantC4, 1);
  scene.device->SetVertexShaderConstant(5, &lightObject, 1);
  scene.device->SetVertexShaderConstant(6, &eyeObject, 1);

  RenderFrame(demo);
}
