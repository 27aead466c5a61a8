// The matrix functions against hand-computed figures and the demo's own frame constants.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/d3dx8/d3dx8.h"

namespace {

// A tolerance of 0 demands exact equality, which the rotation, translation and scaling tests make
// use of.
void ExpectMatrixNear(const D3DXMATRIX& actual, const float (&expected)[4][4], float tolerance) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_NEAR(actual.m[row][column], expected[row][column], tolerance) << "row " << row << " column " << column;
    }
  }
}

void ExpectVectorNear(const D3DXVECTOR4& actual, float x, float y, float z, float w, float tolerance) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
  EXPECT_NEAR(actual.w, w, tolerance);
}

// Takes the generator by reference, so each call continues the sequence and gives a different
// matrix.
D3DXMATRIX RandomMatrix(std::mt19937& random) {
  std::uniform_real_distribution<float> value(-10.0f, 10.0f);
  D3DXMATRIX m;
  for (auto& row : m.m) {
    for (float& element : row) element = value(random);
  }
  return m;
}

TEST(D3DXMath, PerspectiveFovRHGivesTheDemoProjection) {
  D3DXMATRIX projection;
  const float aspect = static_cast<float>(640.0 / 480.0);
  ASSERT_EQ(D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 4, aspect, 1.0f, 100.0f), &projection);
  // The cotangent of half the angle, 22.5 degrees, is 2.4142, and divided by the aspect 4/3 it is
  // 1.8107. The depth terms are 100 / (1 - 100) = -1.0101. The -1 in the third row makes w equal
  // to -z, since a right-handed view looks along -z.
  const float expected[4][4] = {{1.8107f, 0, 0, 0}, {0, 2.4142f, 0, 0}, {0, 0, -1.0101f, -1}, {0, 0, -1.0101f, 0}};
  ExpectMatrixNear(projection, expected, 1e-4f);
  EXPECT_FLOAT_EQ(projection._33, 100.0f / (1.0f - 100.0f));
  EXPECT_FLOAT_EQ(projection._43, 100.0f / (1.0f - 100.0f));
}

TEST(D3DXMath, PerspectiveFovLHMirrorsTheDepthTerms) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 2.0f, 1.0f, 11.0f);
  // Half the angle is 45 degrees, so the y scale is 1 and the x scale 1 / 2. Depth is 11 / (11 -
  // 1) = 1.1. The near plane z = 1 gives 1.1 - 1.1 = 0, and z = 11 gives 12.1 - 1.1 = 11, which
  // divided by w = 11 is 1.
  const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.1f, 1}, {0, 0, -1.1f, 0}};
  ExpectMatrixNear(projection, expected, 1e-6f);
}

TEST(D3DXMath, RotationsTranslationAndScalingFollowRowVectors) {
  // The matrices are compared with tolerance 0, so the functions must arrive at the very same
  // float sine and cosine.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  D3DXMATRIX m;
  const float rotationX[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
  ExpectMatrixNear(*D3DXMatrixRotationX(&m, 0.3f), rotationX, 0);
  const float rotationY[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
  ExpectMatrixNear(*D3DXMatrixRotationY(&m, 0.3f), rotationY, 0);
  const float rotationZ[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrixNear(*D3DXMatrixRotationZ(&m, 0.3f), rotationZ, 0);
  const float translation[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -20, 1}};
  ExpectMatrixNear(*D3DXMatrixTranslation(&m, 0, 0, -20), translation, 0);
  const float scaling[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
  ExpectMatrixNear(*D3DXMatrixScaling(&m, 2, 3, 4), scaling, 0);

  // A quarter turn about z takes x to y: p' = p * M.
  D3DXVECTOR3 x{};
  x.x = 1;
  D3DXVECTOR4 turned;
  // The vector is taken as a point with w = 1. The tolerance is needed because the float cosine of
  // a quarter turn is not exactly 0.
  D3DXVec3Transform(&turned, &x, D3DXMatrixRotationZ(&m, D3DX_PI / 2));
  ExpectVectorNear(turned, 0, 1, 0, 1, 1e-6f);
}

TEST(D3DXMath, MultiplyAppliesTheLeftMatrixFirstAndAllowsAliasing) {
  D3DXMATRIX rotation, translation, both;
  D3DXMatrixRotationZ(&rotation, D3DX_PI / 2);
  D3DXMatrixTranslation(&translation, 10, 0, 0);
  // The order matters: moving first would take (1, 0, 0) to (11, 0, 0) and then turn it to (0, 11,
  // 0), not (10, 1, 0).
  D3DXMatrixMultiply(&both, &rotation, &translation);
  D3DXVECTOR3 x{};
  x.x = 1;
  D3DXVECTOR4 p;
  D3DXVec3Transform(&p, &x, &both);
  ExpectVectorNear(p, 10, 1, 0, 1, 1e-5f);  // turned to (0, 1, 0), then moved

  D3DXMATRIX aliased = rotation;
  // The output is also the left operand. A multiply that stored elements as it went would read its
  // own results in later sums.
  D3DXMatrixMultiply(&aliased, &aliased, &translation);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(aliased.m[i / 4][i % 4], both.m[i / 4][i % 4]);
}

TEST(D3DXMath, TransposeSwapsRowsAndColumnsAlsoInPlace) {
  D3DXMATRIX m;
  // Element (row, column) holds row * 4 + column, so all sixteen differ. After the transpose, row
  // 1 column 2 must hold 2 * 4 + 1 = 9.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i);
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &m);
  D3DXMatrixTranspose(&m, &m);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(t.m[row][column], static_cast<float>(column * 4 + row));
      EXPECT_EQ(m.m[row][column], t.m[row][column]);
    }
  }
}

TEST(D3DXMath, InverseTimesMatrixIsIdentityForRandomMatrices) {
  // The fixed seed gives the same matrices on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int trial = 0; trial < 200; ++trial) {
    const D3DXMATRIX m = RandomMatrix(random);
    D3DXMATRIX inverse, product;
    float determinant = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
    ASSERT_NE(determinant, 0.0f);
    D3DXMatrixMultiply(&product, &inverse, &m);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(product, identity, 2e-4f);
    // The product is checked from both sides, as the matrix product depends on order.
    D3DXMatrixMultiply(&product, &m, &inverse);
    ExpectMatrixNear(product, identity, 2e-4f);
  }
}

TEST(D3DXMath, InverseReportsTheDeterminantAndRefusesSingularMatrices) {
  D3DXMATRIX scaling, inverse;
  float determinant = 0;
  D3DXMatrixScaling(&scaling, 2, 4, 0.5f);
  ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &scaling), nullptr);
  // 2 * 4 * 0.5 is 4, and the inverse of a scaling holds the reciprocals.
  EXPECT_FLOAT_EQ(determinant, 4.0f);
  EXPECT_FLOAT_EQ(inverse._11, 0.5f);
  EXPECT_FLOAT_EQ(inverse._22, 0.25f);
  EXPECT_FLOAT_EQ(inverse._33, 2.0f);

  D3DXMATRIX singular = scaling;
  singular._31 = singular._11;  // row 3 a multiple of row 1
  singular._32 = singular._12;
  singular._33 = singular._13;
  // The determinant still held 4 from the call above, so the next check proves that it is written
  // even when the inverse is refused. Row 3 is now (2, 0, 0, 0), the same as row 1, which makes it
  // exactly 0.
  EXPECT_EQ(D3DXMatrixInverse(&inverse, &determinant, &singular), nullptr);
  EXPECT_EQ(determinant, 0.0f);
  D3DXMATRIX zero{};
  EXPECT_EQ(D3DXMatrixInverse(&inverse, nullptr, &zero), nullptr);

  // In place, without a determinant.
  D3DXMATRIX translation;
  D3DXMatrixTranslation(&translation, 1, 2, 3);
  ASSERT_EQ(D3DXMatrixInverse(&translation, nullptr, &translation), &translation);
  EXPECT_FLOAT_EQ(translation._41, -1);
  EXPECT_FLOAT_EQ(translation._42, -2);
  EXPECT_FLOAT_EQ(translation._43, -3);
}

// The demo's per-frame constants with the start angles (angleX 1.2, angleZ -0.5) at 4:3.
TEST(D3DXMath, DemoShaderConstantsForTheStartAngles) {
  D3DXMATRIX first, second, third, world;
  D3DXMatrixRotationX(&first, 1.5707964f);
  D3DXMatrixRotationZ(&second, 0.5f);  // RotZ(-angleZ)
  D3DXMatrixRotationX(&third, 1.2f);
  // With row vectors the leftmost matrix acts first: the quarter turn about x, then z, then x
  // again. The second product writes over its own left operand.
  D3DXMatrixMultiply(&world, &first, &second);
  D3DXMatrixMultiply(&world, &world, &third);

  D3DXMATRIX inverseWorld;
  ASSERT_NE(D3DXMatrixInverse(&inverseWorld, nullptr, &world), nullptr);
  D3DXVECTOR3 eye{}, light{};
  eye.z = 20;
  light.x = light.y = light.z = 5;
  D3DXVECTOR4 c5, c6;
  D3DXVec3Transform(&c5, &light, &inverseWorld);
  D3DXVec3Transform(&c6, &eye, &inverseWorld);
  // The inverse world matrix carries light and eye into the object's space. A rotation keeps
  // lengths: the squares here add up to 75, as for (5, 5, 5), and those of the eye below to 400,
  // as for (0, 0, 20).
  ExpectVectorNear(c5, 7.491f, -2.848f, -3.283f, 1, 5e-4f);
  ExpectVectorNear(c6, 8.937f, 7.247f, -16.359f, 1, 5e-4f);

  D3DXMATRIX view, projection, worldViewProjection, shader;
  D3DXMatrixTranslation(&view, 0, 0, -20);
  D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 4, static_cast<float>(640.0 / 480.0), 1, 100);
  D3DXMatrixMultiply(&worldViewProjection, &world, &view);
  D3DXMatrixMultiply(&worldViewProjection, &worldViewProjection, &projection);
  D3DXMatrixTranspose(&shader, &worldViewProjection);
  // Transposed, each row yields one output component as a dot product. The last column is where
  // the object's origin lands: w is its distance 20 from the eye, and z is 20 * 1.0101 - 1.0101 =
  // 19.192.
  const float expected[4][4] = {{1.589f, 0, 0.868f, 0},
                                {0.419f, -2.250f, -0.768f, 0},
                                {-0.451f, -0.366f, 0.826f, 19.192f},
                                {-0.447f, -0.362f, 0.818f, 20.000f}};
  ExpectMatrixNear(shader, expected, 5e-4f);
}

TEST(D3DXMath, VectorHelpers) {
  D3DXVECTOR3 a{}, b{}, r;
  a.x = 1;
  b.y = 1;
  D3DXVec3Cross(&r, &a, &b);
  EXPECT_EQ(r.z, 1.0f);
  EXPECT_EQ(r.x, 0.0f);
  D3DXVec3Cross(&a, &a, &b);  // aliased
  EXPECT_EQ(a.z, 1.0f);
  EXPECT_EQ(a.x, 0.0f);

  D3DXVECTOR3 v{};
  v.x = 3;
  v.y = 4;
  EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5);
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&v, &v), 25);
  D3DXVec3Normalize(&r, &v);
  EXPECT_FLOAT_EQ(r.x, 0.6f);
  EXPECT_FLOAT_EQ(r.y, 0.8f);
  D3DXVECTOR3 zero{};
  // A vector of length 0 must come back as zero, where a plain division would give NaN.
  D3DXVec3Normalize(&r, &zero);
  EXPECT_EQ(r.x, 0.0f);
  EXPECT_EQ(r.y, 0.0f);
  EXPECT_EQ(r.z, 0.0f);

  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  m._44 = 2;  // a projective w
  // The point (3, 4, 0) moves to (4, 6, 3) with w = 2, and the division by w gives (2, 3, 1.5).
  D3DXVec3TransformCoord(&r, &v, &m);
  EXPECT_FLOAT_EQ(r.x, 2.0f);
  EXPECT_FLOAT_EQ(r.y, 3.0f);
  EXPECT_FLOAT_EQ(r.z, 1.5f);
  D3DXVec3TransformNormal(&r, &v, &m);  // translation does not move a direction
  EXPECT_FLOAT_EQ(r.x, 3.0f);
  EXPECT_FLOAT_EQ(r.y, 4.0f);
  EXPECT_FLOAT_EQ(r.z, 0.0f);
}

TEST(D3DXMath, LookAtPutsTheEyeAtTheOrigin) {
  D3DXVECTOR3 eye{}, at{}, up{};
  eye.z = 20;
  up.y = 1;
  D3DXMATRIX view;
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  // The eye looks from z = 20 along -z, which is how a right-handed view already faces. The axes
  // therefore stay as they are and only the shift by -20 remains.
  const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -20, 1}};
  ExpectMatrixNear(view, expected, 1e-6f);

  D3DXMatrixLookAtLH(&view, &eye, &at, &up);  // looks along -z, so x flips
  // The view's z axis points from the eye to the target, (0, 0, -1), and up crossed with it gives
  // x = (-1, 0, 0).
  const float expectedLH[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 20, 1}};
  ExpectMatrixNear(view, expectedLH, 1e-6f);
  D3DXVECTOR4 p;
  D3DXVec3Transform(&p, &at, &view);
  ExpectVectorNear(p, 0, 0, 20, 1, 1e-5f);  // left-handed: in front means +z
}

}  // namespace
