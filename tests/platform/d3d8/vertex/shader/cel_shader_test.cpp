// The demo's shader, scene/celVS.txt, assembled and run over a torus with the demo's constants
// for its start-up angles: clip positions, the three brightness bands, the dark rim, the colour.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "platform/d3dx8/d3dx8.h"

namespace d3d8::shader {
namespace {

using Matrix = std::array<std::array<double, 4>, 4>;  // row vectors: p' = p * M

// With row vectors the product applies `a` first, then `b`. The sums rely on `m` starting at zero.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) m[r][c] += a[r][k] * b[k][c];
    }
  }
  return m;
}

Matrix Identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

// The signs suit row vectors: a quarter turn takes (0, 1, 0) to (0, 0, 1). The usual column-vector
// matrix is the transpose of this one.
Matrix RotationX(double a) {
  Matrix m = Identity();
  m[1][1] = m[2][2] = std::cos(a);
  m[1][2] = std::sin(a);
  m[2][1] = -std::sin(a);
  return m;
}

// A quarter turn takes (1, 0, 0) to (0, 1, 0).
Matrix RotationZ(double a) {
  Matrix m = Identity();
  m[0][0] = m[1][1] = std::cos(a);
  m[0][1] = std::sin(a);
  m[1][0] = -std::sin(a);
  return m;
}

// Leaves the result undivided by w, so it can be compared directly with clip-space output.
std::array<double, 4> Transform(const std::array<double, 4>& p, const Matrix& m) {
  std::array<double, 4> out{};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 4; ++k) out[c] += p[k] * m[k][c];
  }
  return out;
}

struct Vertex {
  double position[3];
  double normal[3];
};

// The torus of the scene: ring radius 4 around z, tube radius 1.5, 24 sides by 36 rings.
std::vector<Vertex> Torus() {
  std::vector<Vertex> vertices;
  // Both loops stop one step short of the full circle, so no vertex is doubled at the seam: 36 *
  // 24 = 864 in all.
  for (int ring = 0; ring < 36; ++ring) {
    const double theta = 2 * M_PI * ring / 36;
    for (int side = 0; side < 24; ++side) {
      const double phi = 2 * M_PI * side / 24;
      Vertex v;
      v.normal[0] = std::cos(phi) * std::cos(theta);
      v.normal[1] = std::cos(phi) * std::sin(theta);
      v.normal[2] = std::sin(phi);
      // The tube's centre on the ring plus 1.5 along the normal, which already has unit length.
      // With both angles 0 the position is (5.5, 0, 0) and the normal (1, 0, 0).
      v.position[0] = 4.0 * std::cos(theta) + 1.5 * v.normal[0];
      v.position[1] = 4.0 * std::sin(theta) + 1.5 * v.normal[1];
      v.position[2] = 1.5 * v.normal[2];
      vertices.push_back(v);
    }
  }
  return vertices;
}

// The cosine of the angle between the normal and the direction to `point`: 1 when facing it, 0
// when edge-on, negative when turned away. It needs a unit normal and a point that is not the
// vertex itself; the point's w is ignored.
double DotToward(const Vertex& v, const std::array<double, 4>& point) {
  double d[3], length = 0;
  for (int k = 0; k < 3; ++k) {
    d[k] = point[k] - v.position[k];
    length += d[k] * d[k];
  }
  length = std::sqrt(length);
  return (v.normal[0] * d[0] + v.normal[1] * d[1] + v.normal[2] * d[2]) / length;
}

// Runs the shader over the whole torus before each test, which then only compares the outputs. The
// expected values are worked out separately in doubles, while the program runs on floats, hence
// the small tolerances.
class CelShader : public ::testing::Test {
 protected:
  // A failed ASSERT here returns at once, and GoogleTest then skips the test's body, so no test
  // reads outputs that were not produced.
  void SetUp() override {
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShaderFromFileA(CELSHADE_SOURCE_DIR "/scene/celVS.txt", 0, nullptr, &code, nullptr), D3D_OK);
    const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    EXPECT_EQ(tokens[0], 0xFFFE0101u);  // vs.1.1
    const DWORD declarationTokens[] = {0x20000000, 0x40020000, 0x40020001, 0xFFFFFFFF};
    Declaration declaration;
    ASSERT_EQ(ParseDeclaration(declarationTokens, &declaration), D3D_OK);
    ASSERT_EQ(CreateProgram(tokens, declaration, &program), D3D_OK);
    // `tokens` points into this buffer, so it is released only after CreateProgram has read them.
    code->Release();

    // world = RotationX(pi/2) * RotationZ(-angleZ) * RotationX(angleX), angles 1.2 and -0.5.
    const Matrix world = Multiply(Multiply(RotationX(M_PI / 2), RotationZ(0.5)), RotationX(1.2));
    // Moves the world 20 units down -z, which matches the eye at (0, 0, 20) below.
    Matrix view = Identity();
    view[3][2] = -20;
    Matrix projection{};
    // A right-handed perspective with a vertical field of view of 45 degrees. Clip w is -z, and
    // depth runs from 0 at the near plane to 1 at the far one: z = -100 gives 101.01 - 1.01 = 100,
    // over a w of 100.
    const double y = 1 / std::tan(M_PI / 8), aspect = 4.0 / 3.0, zn = 1, zf = 100;
    projection[0][0] = y / aspect;
    projection[1][1] = y;
    projection[2][2] = zf / (zn - zf);
    projection[2][3] = -1;
    projection[3][2] = zn * zf / (zn - zf);
    wvp = Multiply(Multiply(world, view), projection);
    Matrix inverseWorld{};  // a rotation: its transpose
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) inverseWorld[r][c] = world[c][r];
    }
    // Light and eye are taken back into the torus's own space, so they can be set against
    // positions and normals that have not been transformed.
    light = Transform({5, 5, 5, 1}, inverseWorld);
    eye = Transform({0, 0, 20, 1}, inverseWorld);
    // Each constant register holds a column of the matrix, so the dot product of a position with
    // register i is clip component i.
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 4; ++k) constants[i][k] = static_cast<float>(wvp[k][i]);  // column i
    }
    const float c4[4] = {0.75f, 0.95f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
      constants[4][k] = c4[k];
      constants[5][k] = static_cast<float>(light[k]);
      constants[6][k] = static_cast<float>(eye[k]);
    }

    vertices = Torus();
    // make_unique zeroes the array, so registers other than 0 (position) and 1 (normal) read as
    // zero. The position's w of 1 set below is what lets the matrix's translation take effect.
    inputs = std::make_unique<float[][kInputRegisters][4]>(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        inputs[i][0][k] = static_cast<float>(vertices[i].position[k]);
        inputs[i][1][k] = static_cast<float>(vertices[i].normal[k]);
      }
      inputs[i][0][3] = inputs[i][1][3] = 1.0f;
    }
    // Sized before the run, as RunProgram gets only a bare pointer to write through.
    outputs.resize(vertices.size());
    RunProgram(*program, constants, inputs.get(), outputs.data(), vertices.size());
  }

  ProgramPtr program;
  Matrix wvp{};
  std::array<double, 4> light{}, eye{};
  float constants[kConstantRegisters][4] = {};
  std::vector<Vertex> vertices;
  std::unique_ptr<float[][kInputRegisters][4]> inputs;
  std::vector<raster::ShadedVertex> outputs;
};

TEST_F(CelShader, TheConstantsAreTheDemos) {
  // Figures the scene states for its start-up angles at 4:3.
  const double c5[3] = {7.491, -2.848, -3.283}, c6[3] = {8.937, 7.247, -16.359};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(light[k], c5[k], 1e-3);
    EXPECT_NEAR(eye[k], c6[k], 1e-3);
  }
  // Checks the transposed layout by hand: [0][0] is 2.414 / (4/3) * cos(0.5) = 1.589. [2][3] is
  // the depth of the torus's centre, 20 * 1.0101 - 1.0101 = 19.192, and [3][3] is its w, the
  // distance of 20.
  EXPECT_NEAR(constants[0][0], 1.589, 1e-3);
  EXPECT_NEAR(constants[2][3], 19.192, 1e-3);
  EXPECT_NEAR(constants[3][3], 20.000, 1e-3);
}

TEST_F(CelShader, PositionIsTheClipSpaceTransform) {
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    const auto clip = Transform({v.position[0], v.position[1], v.position[2], 1}, wvp);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(outputs[i].position[k], clip[k], 1e-4) << i << " " << k;
  }
}

// The first coordinate must equal the cosine toward the light without clamping, so it is negative
// on the far side.
TEST_F(CelShader, BrightnessFollowsTheLightInThreeBands) {
  size_t facing = 0;
  int bands[3] = {};
  for (size_t i = 0; i < vertices.size(); ++i) {
    const double expected = DotToward(vertices[i], light);
    const float u = outputs[i].texcoord[0][0];
    EXPECT_NEAR(u, expected, 1e-5) << i;
    if (DotToward(vertices[i], light) > DotToward(vertices[facing], light)) facing = i;
    // Below 0.1875 counts as dark, from there up to 0.5 as middle, and 0.5 itself already as
    // bright.
    bands[u < 0.1875f ? 0 : u < 0.5f ? 1 : 2]++;
  }
  EXPECT_GE(outputs[facing].texcoord[0][0], 0.5f);
  // More than 20 vertices in each band shows that the torus really spans all three.
  for (int band = 0; band < 3; ++band) EXPECT_GT(bands[band], 20) << "band " << band;
}

TEST_F(CelShader, SilhouetteTurnsDarkAndTheRestStaysLit) {
  int silhouette = 0;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const double facingEye = DotToward(vertices[i], eye);
    const float u = outputs[i].texcoord[1][0];
    EXPECT_NEAR(u, facingEye, 1e-5) << i;
    // Nearly edge-on to the eye, on either side of zero. Vertices between this range and 0.5, or
    // turned further away, are checked only against the cosine above.
    if (std::fabs(facingEye) < 0.1) {
      ++silhouette;
      EXPECT_LT(u, 0.25f) << i;
    }
    if (facingEye > 0.5) {
      EXPECT_GE(u, 0.25f) << i;
    }
  }
  // Without this, the dark-rim check could pass by never meeting a silhouette vertex.
  EXPECT_GT(silhouette, 20);
}

// Compared exactly, with no tolerance, so the constant has to reach the output unchanged. The
// literals must match the ones SetUp loads.
TEST_F(CelShader, ColourIsC4) {
  const float c4[4] = {0.75f, 0.95f, 1.0f, 1.0f};
  for (const raster::ShadedVertex& out : outputs) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.diffuse[k], c4[k]);
  }
}

}  // namespace
}  // namespace d3d8::shader
