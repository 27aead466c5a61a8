// The demo's steps on the headless window system and the software device: the fixed device state,
// the scene's resources and their release, and the shader constants of a frame, before and after
// a drag.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "scene/demo.h"
#include "tests/support/d3d8/fake_environment.h"
#include "tests/support/d3d8/instrumented.h"
#include "tests/support/headless_demo.h"

namespace {

using demotest::HeadlessDemo;
using demotest::Options;

// Values printed to three decimals: a rounding of the shown figure may be up to half a unit off.
const float kThreeDecimals = 0.0006f;

// Four packed floats, the layout of one shader constant register, so the device can write straight
// into it.
struct Vector4 {
  float x, y, z, w;
};

// Reads the register back from the device, so it shows what the latest frame left there. The value
// starts at zero, so it does not hold stray memory if the read fails.
Vector4 Constant(const Demo& demo, int index) {
  Vector4 value{};
  demo.scene.device->GetVertexShaderConstant(index, &value, 1);
  return value;
}

void ExpectConstant(const Demo& demo, int index, Vector4 expected) {
  const Vector4 got = Constant(demo, index);
  EXPECT_NEAR(got.x, expected.x, kThreeDecimals) << "c" << index << ".x";
  EXPECT_NEAR(got.y, expected.y, kThreeDecimals) << "c" << index << ".y";
  EXPECT_NEAR(got.z, expected.z, kThreeDecimals) << "c" << index << ".z";
  EXPECT_NEAR(got.w, expected.w, kThreeDecimals) << "c" << index << ".w";
}

double Length3(Vector4 v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }

// The torus's world rotation worked out in double, independently of the platform's matrix code.
struct Rotation {
  // Indexed row, then column, for points written as rows and multiplied from the left.
  double m[3][3];
};
// The zeroed start is needed because the innermost loop only adds to r.
Rotation Multiply(const Rotation& a, const Rotation& b) {
  Rotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}
// A quarter turn takes the y axis to the z axis: row 1 becomes (0, 0, 1).
Rotation AboutX(double a) { return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
// Likewise, a quarter turn here takes the x axis to the y axis.
Rotation AboutZ(double a) { return {{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }
// A world-space point in the torus's own space: p times the inverse (the transpose) of the rotation.
Vector4 ToObject(double angleX, double angleZ, double x, double y, double z) {
  // With row vectors the factors apply from left to right: the fixed quarter turn about x, then
  // -angleZ about z, then angleX about x. Swapping them gives another rotation.
  const Rotation world = Multiply(Multiply(AboutX(M_PI / 2), AboutZ(-angleZ)), AboutX(angleX));
  const double p[3] = {x, y, z};
  double out[3] = {0, 0, 0};
  // A dot product with row j of the rotation is what multiplying by its transpose comes to. At the
  // start angles (1.2 and -0.5) row 0 is about (0.878, 0.174, 0.447), so the light at (5, 5, 5)
  // gets x of about 7.49, the figure expected in c5.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) out[j] += p[i] * world.m[j][i];
  return {float(out[0]), float(out[1]), float(out[2]), 1.0f};
}

TEST(DemoSetUp, FixedStateAndMatricesAreTheSameForEveryFourByThreeResolution) {
  // 0 clicks no resolution and so takes the one the dialog starts with.
  for (int resolution : {0, 1002, 1003}) {
    SCOPED_TRACE(resolution);
    Options options;
    options.dialog.resolutionId = resolution;
    HeadlessDemo harness(options);
    Demo& demo = harness.demo;
    ASSERT_EQ(harness.Start(), "");
    IDirect3DDevice8* device = demo.scene.device;

    DWORD value = 0;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, DWORD(D3DZB_TRUE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(FALSE));

    D3DMATRIX projection{}, view{};
    device->GetTransform(D3DTS_PROJECTION, &projection);
    device->GetTransform(D3DTS_VIEW, &view);
    // _22 is the cotangent of half the 45 degree field of view, 2.4142, and _11 is that divided by
    // 4/3, 1.8107. The depth terms fit a near plane at 1 and a far plane at 100: 100 / (1 - 100) =
    // -1.0101.
    EXPECT_NEAR(projection._11, 1.8107, 1e-4);
    EXPECT_NEAR(projection._22, 2.4142, 1e-4);
    EXPECT_NEAR(projection._33, -1.0101, 1e-4);
    EXPECT_FLOAT_EQ(projection._34, -1.0f);
    EXPECT_NEAR(projection._43, -1.0101, 1e-4);
    EXPECT_FLOAT_EQ(projection._44, 0.0f);
    EXPECT_FLOAT_EQ(view._41, 0.0f);
    EXPECT_FLOAT_EQ(view._42, 0.0f);
    // The view moves the world 20 units away, which puts the eye at (0, 0, 20), the point the drag
    // test turns into torus space.
    EXPECT_FLOAT_EQ(view._43, -20.0f);
    EXPECT_FLOAT_EQ(view._44, 1.0f);
    // Compared byte for byte: the scene's own copies must be exactly what the device was given,
    // not merely close.
    EXPECT_EQ(0, std::memcmp(&projection, &demo.scene.projection, sizeof projection));
    EXPECT_EQ(0, std::memcmp(&view, &demo.scene.view, sizeof view));
  }
}

TEST(DemoSetUp, TooWeakADeviceGetsNoFont) {
  struct Case {
    DWORD textures, stages, shaderVersion;
  };
  // Each case lowers one of the three values and leaves the others at 2, 2 and 1.1, so a check
  // that is dropped makes its own case fail.
  for (Case c : {Case{1, 2, D3DVS_VERSION(1, 1)}, Case{2, 1, D3DVS_VERSION(1, 1)}, Case{2, 2, D3DVS_VERSION(0, 0)}}) {
    SCOPED_TRACE(testing::Message() << c.textures << " " << c.stages << " " << std::hex << c.shaderVersion);
    auto environment = std::make_shared<d3d8test::FakeEnvironment>();
    environment->caps = demotest::DefaultCaps();
    environment->caps->MaxSimultaneousTextures = c.textures;
    environment->caps->MaxTextureBlendStages = c.stages;
    environment->caps->VertexShaderVersion = c.shaderVersion;
    Options options;
    options.createDirect3D = d3d8test::InstrumentedCreate(std::make_shared<d3d8test::Instruments>(), environment);
    HeadlessDemo harness(options);
    Demo& demo = harness.demo;
    // InitDirect3D is called directly so that its false result can be checked, which leaves the
    // instance handle to be set here.
    demo.framework.hInstance = demotest::TestInstance();
    EXPECT_FALSE(InitDirect3D(demo));
    EXPECT_EQ(demo.overlayFont.font, nullptr);
    EXPECT_NE(demo.scene.device, nullptr) << "the device stays for the ending of the process";
  }
}

TEST(DemoResources, TexturesMaterialMeshesAndShader) {
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  DemoScene& scene = demo.scene;

  // Returns the first count texels of level 0. The pitch is not needed because only one row is
  // read, and count must not exceed the width. A failed lock gives an empty vector, which fails
  // the comparison without reading a null pointer.
  auto texels = [](IDirect3DTexture8* texture, int count) {
    std::vector<uint32_t> values;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return values;
    const uint32_t* row = static_cast<const uint32_t*>(locked.pBits);
    values.assign(row, row + count);
    texture->UnlockRect(0);
    return values;
  };
  ASSERT_NE(scene.celBrightnessTexture, nullptr);
  ASSERT_NE(scene.borderTexture, nullptr);
  // Three steps over 16 texels: 0 to 2 at 127/255, 3 to 7 at 191/255, and 8 to 15 at full
  // brightness.
  std::vector<uint32_t> ramp(16, 0xFFFFFFFFu);
  for (int i = 0; i < 3; ++i) ramp[i] = 0x7F7F7F7Fu;
  for (int i = 3; i < 8; ++i) ramp[i] = 0xBFBFBFBFu;
  EXPECT_EQ(texels(scene.celBrightnessTexture, 16), ramp);
  // The first two of eight texels are black, the lowest quarter of the texture's range.
  EXPECT_EQ(texels(scene.borderTexture, 8),
            (std::vector<uint32_t>{0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
  for (IDirect3DTexture8* texture : {scene.celBrightnessTexture, scene.borderTexture}) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
  }

  // With the other terms at zero, lighting can add nothing to the emissive yellow, so the sphere's
  // colour does not vary over its surface.
  const D3DMATERIAL8& material = scene.lightSphereMaterial;
  for (const D3DCOLORVALUE& zero : {material.Diffuse, material.Ambient, material.Specular}) {
    EXPECT_EQ(zero.r, 0.0f);
    EXPECT_EQ(zero.g, 0.0f);
    EXPECT_EQ(zero.b, 0.0f);
    EXPECT_EQ(zero.a, 0.0f);
  }
  EXPECT_EQ(material.Emissive.r, 1.0f);
  EXPECT_EQ(material.Emissive.g, 1.0f);
  EXPECT_EQ(material.Emissive.b, 0.0f);
  EXPECT_EQ(material.Emissive.a, 1.0f);
  EXPECT_EQ(material.Power, 0.0f);

  ASSERT_NE(scene.torusMesh, nullptr);
  ASSERT_NE(scene.lightSphereMesh, nullptr);
  // The counts fit closed meshes with shared vertices: a torus has half as many vertices as
  // triangles (1728 / 2 = 864), a sphere two more than half (552 / 2 + 2 = 278).
  EXPECT_EQ(scene.torusMesh->GetNumVertices(), 864u);
  EXPECT_EQ(scene.torusMesh->GetNumFaces(), 1728u);
  EXPECT_EQ(scene.lightSphereMesh->GetNumVertices(), 278u);
  EXPECT_EQ(scene.lightSphereMesh->GetNumFaces(), 552u);
  EXPECT_NE(scene.torusVertexBuffer, nullptr);
  EXPECT_NE(scene.torusIndexBuffer, nullptr);
  EXPECT_NE(scene.vertexShader, 0u);
}

TEST(DemoResources, MissingShaderFailsAfterEverythingElseWasMade) {
  Options options;
  options.withoutShader = true;
  HeadlessDemo harness(options);
  Demo& demo = harness.demo;
  demo.framework.hInstance = demotest::TestInstance();
  ASSERT_TRUE(InitDirect3D(demo));
  // Counted after InitDirect3D, so that whatever it logged is left out and InitDemo must add
  // exactly one line.
  const size_t before = harness.LogLines().size();

  EXPECT_FALSE(InitDemo(demo));
  const std::vector<std::string> lines = harness.LogLines();
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back(), "<!> Unable to load vertex shader");
  // A failed InitDemo does not take back what it had made; these objects are still held by the
  // scene.
  EXPECT_NE(demo.scene.torusMesh, nullptr);
  EXPECT_NE(demo.scene.lightSphereMesh, nullptr);
  EXPECT_NE(demo.scene.celBrightnessTexture, nullptr);
  EXPECT_NE(demo.scene.borderTexture, nullptr);
  EXPECT_EQ(demo.scene.lightSphereMaterial.Emissive.g, 1.0f);
  EXPECT_EQ(demo.scene.vertexShader, 0u);
}

// What the program writes to stderr while `run` runs.
template <typename Run>
std::string StandardErrorOf(Run run) {
  // Text buffered earlier must go to the real stderr before the descriptor is switched.
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  const int saved = dup(STDERR_FILENO);
  // Redirecting the descriptor, not the stdio stream, also catches output written without stdio.
  dup2(fileno(capture), STDERR_FILENO);
  run();
  // Flushed before the descriptor is restored; text still buffered would otherwise miss the
  // capture and reach the real stderr.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  // The duplicated descriptor shares its file position with capture, which now stands at the end
  // of what was written.
  std::rewind(capture);
  std::string text;
  // c is an int so that EOF stays distinct from a byte of value 0xFF.
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

// One broken shader file and the exact text expected on stderr. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct ShaderFault {
  const char* name;
  const char* shader;  // nullptr: no celVS.txt
  const char* standardError;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShaderFault; without it a failure would print the struct's raw bytes.
void PrintTo(const ShaderFault& fault, std::ostream* out) { *out << fault.name; }

class ShaderFaults : public testing::TestWithParam<ShaderFault> {};

// The assembler says on stderr what is wrong and where; the log keeps its single line.
TEST_P(ShaderFaults, TheAssemblersLinesGoToStandardError) {
  const ShaderFault& fault = GetParam();
  Options options;
  if (fault.shader) {
    options.shaderText = fault.shader;
  } else {
    options.withoutShader = true;
  }
  HeadlessDemo harness(options);
  Demo& demo = harness.demo;
  demo.framework.hInstance = demotest::TestInstance();
  ASSERT_TRUE(InitDirect3D(demo));
  const size_t before = harness.LogLines().size();

  // Starts true so that the check for false also proves that InitDemo ran and returned.
  bool initiated = true;
  EXPECT_EQ(StandardErrorOf([&] { initiated = InitDemo(demo); }), fault.standardError);
  EXPECT_FALSE(initiated);
  const std::vector<std::string> lines = harness.LogLines();
  // Only the lines added since the count are compared, so two faults in the shader must still give
  // a single log line.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()),
            std::vector<std::string>{"<!> Unable to load vertex shader"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShaderFaults,
    testing::Values(ShaderFault{"Missing", nullptr, "celVS.txt(1): cannot open file 'celVS.txt'\n"},
                    ShaderFault{"UnknownInstruction", "vs.1.1\n\nmov oPos, v0\nfrobnicate r0, v1\n",
                                "celVS.txt(4): unknown instruction 'frobnicate'\n"},
                    ShaderFault{"TwoFaults", "vs.1.1\nmov oPos, v99\nmov r0, c0, c1\n",
                                "celVS.txt(2): register v99 out of range (v0-v15)\n"
                                "celVS.txt(3): mov takes 2 operands, 3 given\n"}),
    [](const testing::TestParamInfo<ShaderFault>& info) { return std::string(info.param.name); });

TEST(DemoResources, CleanupReleasesEverythingAndShutsTheFrameworkDown) {
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  ASSERT_TRUE(harness.Pass());
  // One already given back: it is skipped, not released twice.
  demo.scene.borderTexture->Release();
  demo.scene.borderTexture = nullptr;

  CleanupDemo(demo);
  const DemoScene& scene = demo.scene;
  EXPECT_EQ(scene.direct3d, nullptr);
  EXPECT_EQ(scene.device, nullptr);
  EXPECT_EQ(scene.torusMesh, nullptr);
  EXPECT_EQ(scene.torusVertexBuffer, nullptr);
  EXPECT_EQ(scene.torusIndexBuffer, nullptr);
  EXPECT_EQ(scene.lightSphereMesh, nullptr);
  EXPECT_EQ(scene.celBrightnessTexture, nullptr);
  EXPECT_EQ(scene.borderTexture, nullptr);
  EXPECT_EQ(demo.overlayFont.font, nullptr);
  EXPECT_EQ(demo.framework.hwnd, nullptr);
  EXPECT_EQ(demo.framework.hInstance, nullptr);
  // Asks the window system itself: a cleared hwnd alone would not prove that the window was
  // destroyed.
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());

  const std::vector<std::string> lines = harness.LogLines();
  // Guards the step back of three from the end below.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"", "<-> Window Destroyed", "<-> Window class unregistered"}));
}

TEST(FrameConstants, StartAnglesGiveTheKnownConstants) {
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  // The second frame, with no input between, must give the same constants; a rotation that built
  // up from frame to frame would show here.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(harness.Pass());
    // c0 to c3 are the columns of world times view times projection, so a dot product of each with
    // a vertex gives one clip coordinate. For the torus's centre c3 gives 20, its distance from
    // the eye.
    ExpectConstant(demo, 0, {1.589f, 0.0f, 0.868f, 0.0f});
    ExpectConstant(demo, 1, {0.419f, -2.250f, -0.768f, 0.0f});
    ExpectConstant(demo, 2, {-0.451f, -0.366f, 0.826f, 19.192f});
    ExpectConstant(demo, 3, {-0.447f, -0.362f, 0.818f, 20.000f});
    ExpectConstant(demo, 4, {0.75f, 0.95f, 1.0f, 1.0f});
    // c5 and c6 are the light (5, 5, 5) and the eye (0, 0, 20) in the torus's own space. A
    // rotation keeps lengths, so the squares in c5 still add up to about 75.
    ExpectConstant(demo, 5, {7.491f, -2.848f, -3.283f, 1.0f});
    ExpectConstant(demo, 6, {8.937f, 7.247f, -16.359f, 1.0f});
  }
  EXPECT_FLOAT_EQ(demo.scene.angleX, 1.2f);
  EXPECT_FLOAT_EQ(demo.scene.angleZ, -0.5f);
}

// A drag of (dx, dy) pixels in three equal steps, with the button held over the window.
struct Drag {
  int dx, dy;
  // One radian per 180 pixels: turnZ is dx / 180 and turnX is dy / 180.
  double turnZ, turnX;  // radians expected
};

class FrameDrag : public testing::TestWithParam<Drag> {};

TEST_P(FrameDrag, TurnsTheTorusOneRadianPer180Pixels) {
  const Drag drag = GetParam();
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  const int startX = 300, startY = 200;  // inside the client area of the window at (0, 0)

  // Moving with the button up turns nothing, and leaves no jump for the press that follows.
  win32::headless::MoveCursor(startX - 40, startY + 30);
  // A frame runs after each move, so the demo meets every cursor position on its own and not just
  // the last one.
  ASSERT_TRUE(harness.Pass());
  win32::headless::MoveCursor(startX, startY);
  ASSERT_TRUE(harness.Pass());
  EXPECT_FLOAT_EQ(demo.scene.angleZ, -0.5f);
  EXPECT_FLOAT_EQ(demo.scene.angleX, 1.2f);

  win32::headless::ButtonDown(VK_LBUTTON);
  // A frame with the button down and the cursor still, so the drag is under way before the first
  // step.
  ASSERT_TRUE(harness.Pass());
  for (int step = 1; step <= 3; ++step) {
    // Multiplied before dividing, so the whole-number steps are exact: 180 pixels give 60, 120 and
    // 180.
    win32::headless::MoveCursor(startX + drag.dx * step / 3, startY + drag.dy * step / 3);
    ASSERT_TRUE(harness.Pass());
  }
  win32::headless::ButtonUp(VK_LBUTTON);
  ASSERT_TRUE(harness.Pass());
  // Released: further movement turns nothing.
  win32::headless::MoveCursor(startX, startY);
  // The cursor is back where the drag began, so a drag that had not ended would undo the turn and
  // fail the angle checks.
  ASSERT_TRUE(harness.Pass());
  ASSERT_TRUE(harness.Pass());

  const double angleZ = -0.5 + drag.turnZ, angleX = 1.2 + drag.turnX;
  EXPECT_NEAR(demo.scene.angleZ, angleZ, 1e-5);
  EXPECT_NEAR(demo.scene.angleX, angleX, 1e-5);
  const Vector4 light = Constant(demo, 5), eye = Constant(demo, 6);
  const Vector4 expectedLight = ToObject(angleX, angleZ, 5, 5, 5);
  const Vector4 expectedEye = ToObject(angleX, angleZ, 0, 0, 20);
  EXPECT_NEAR(light.x, expectedLight.x, 1e-3);
  EXPECT_NEAR(light.y, expectedLight.y, 1e-3);
  EXPECT_NEAR(light.z, expectedLight.z, 1e-3);
  EXPECT_NEAR(light.w, 1.0f, 1e-5);
  EXPECT_NEAR(eye.x, expectedEye.x, 1e-3);
  EXPECT_NEAR(eye.y, expectedEye.y, 1e-3);
  EXPECT_NEAR(eye.z, expectedEye.z, 1e-3);
  // Lengths must survive the turn: the square root of 3 times 25 for the light and 20 for the eye.
  // A scale or shift in the matrix would show here.
  EXPECT_NEAR(Length3(light), std::sqrt(75.0), 1e-3);
  EXPECT_NEAR(Length3(eye), 20.0, 1e-3);
}

// Both directions of each axis, then a diagonal drag, where 90 and 180 pixels must give 0.5 and
// 1.0 without disturbing each other.
INSTANTIATE_TEST_SUITE_P(Directions, FrameDrag,
                         testing::Values(Drag{180, 0, 1.0, 0.0}, Drag{-180, 0, -1.0, 0.0}, Drag{0, 90, 0.0, 0.5},
                                         Drag{0, -90, 0.0, -0.5}, Drag{90, 180, 0.5, 1.0}));

TEST(FrameDrag, ContinuesOutsideTheWindowWhileTheButtonIsHeld) {
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  win32::headless::MoveCursor(600, 300);
  ASSERT_TRUE(harness.Pass());
  win32::headless::ButtonDown(VK_LBUTTON);
  ASSERT_TRUE(harness.Pass());
  win32::headless::MoveCursor(960, 300);  // well right of the 640-pixel window
  ASSERT_TRUE(harness.Pass());
  // From 600 to 960 is 360 pixels, or 2 radians.
  EXPECT_NEAR(demo.scene.angleZ, -0.5 + 2.0, 1e-5);
  // Held still, the button down: nothing more turns.
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(harness.Pass());
  // The turn follows the movement since the frame before, not the distance from the press;
  // otherwise each of these still frames would add 2 radians more.
  EXPECT_NEAR(demo.scene.angleZ, -0.5 + 2.0, 1e-5);
  EXPECT_FLOAT_EQ(demo.scene.angleX, 1.2f);
}

}  // namespace
