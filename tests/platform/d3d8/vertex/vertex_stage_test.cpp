// The vertex stage spread over the renderer's threads: every vertex's result is bit for bit what
// one pass of fetch and processing over the whole run gives, for any thread count, for draws of
// one batch, of several with an odd tail and from a first vertex past 0; without memory the stage
// fails with std::bad_alloc before any vertex, no worker asks for memory, and the stage works again
// afterwards.
#include "platform/d3d8/vertex/vertex_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3dx8/d3dx8.h"
#include "tests/support/failing_new.h"

namespace d3d8 {
namespace {

// Position, normal and a two-component texture set: the set's z and w come from the registers'
// (0, 0, 0, 1), which the shader below passes on.
struct Vertex {
  float position[3];
  float normal[3];
  float uv[2];
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

constexpr const char* kShader =
    "vs.1.1\n"
    "dp4 oPos.x, v0, c0\n"
    "dp4 oPos.y, v0, c1\n"
    "dp4 oPos.z, v0, c2\n"
    "dp4 oPos.w, v0, c3\n"
    "dp3 r0.x, v3, c4\n"
    "max r0.x, r0.x, c5.x\n"
    "mul oD0, r0.x, c6\n"
    "mov oT0, v7\n";

std::vector<Vertex> Vertices(size_t count) {
  std::vector<Vertex> vertices(count);
  for (size_t i = 0; i < count; ++i) {
    const float a = 0.37f * static_cast<float>(i), b = 0.11f * static_cast<float>(i);
    vertices[i] = Vertex{{std::cos(a) * 3, std::sin(a) * 2, 1.0f + 0.01f * static_cast<float>(i)},
                         {std::cos(b), std::sin(b), 0.5f},
                         {0.001f * static_cast<float>(i), -0.5f}};
  }
  return vertices;
}

class VertexStage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LayoutFromFvf(kFvf, &layout));
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(kShader, static_cast<UINT>(std::strlen(kShader)), 0, nullptr, &code, nullptr), D3D_OK);
    const DWORD declarationTokens[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(3, D3DVSDT_FLOAT3),
                                       D3DVSD_REG(7, D3DVSDT_FLOAT2), D3DVSD_END()};
    shader::Declaration declaration;
    ASSERT_EQ(shader::ParseDeclaration(declarationTokens, &declaration), D3D_OK);
    ASSERT_TRUE(LayoutFromDeclaration(declaration, &shaderLayout));
    ASSERT_EQ(shader::CreateProgram(static_cast<const DWORD*>(code->GetBufferPointer()), declaration, &program), D3D_OK);
    code->Release();
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 4; ++c) constants[r][c] = 0.25f * static_cast<float>(r + 1) - 0.1f * static_cast<float>(c);
    }

    // Fixed function: a directional light on a lit material, a world transform that is not the identity.
    raster::ResetDeviceState(&state, 64, 48, false);
    state.world._11 = 0.8f;
    state.world._12 = 0.6f;
    state.world._21 = -0.6f;
    state.world._22 = 0.8f;
    state.world._43 = 4.0f;
    state.material.Diffuse = {0.9f, 0.5f, 0.25f, 1.0f};
    state.material.Ambient = {0.1f, 0.2f, 0.3f, 1.0f};
    state.renderState[D3DRS_LIGHTING] = TRUE;
    state.renderState[D3DRS_AMBIENT] = 0xFF404040;
    D3DLIGHT8& light = state.enabledLights[0].light;
    light = D3DLIGHT8{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.3f, -0.4f, 0.8f};
    state.enabledLightCount = 1;
    ff::PrepareSetup(state, layout, &setup);
  }

  // The work of a draw of `vertices` from `first` on; with the shader or fixed function.
  VertexWork Work(const std::vector<Vertex>& vertices, UINT first, bool withShader) {
    streams[0] = StreamData{reinterpret_cast<const uint8_t*>(vertices.data()), vertices.size() * sizeof(Vertex),
                            sizeof(Vertex)};
    VertexWork work;
    work.streams = streams;
    work.first = first;
    if (withShader) {
      work.layout = &shaderLayout;
      work.program = program.get();
      work.constants = constants;
    } else {
      work.layout = &layout;
      work.fixedFunction = &setup;
    }
    return work;
  }

  // One fetch over the whole run into registers of (0, 0, 0, 1), then one processing pass.
  static std::vector<raster::ShadedVertex> Reference(const VertexWork& work, size_t count) {
    std::vector<InputRegisters> in(count);
    for (InputRegisters& registers : in) {
      for (auto& reg : registers) {
        reg[0] = reg[1] = reg[2] = 0.0f;
        reg[3] = 1.0f;
      }
    }
    FetchVertices(*work.layout, work.streams, work.first, count, in.data());
    std::vector<raster::ShadedVertex> out(count);
    if (work.program != nullptr) {
      shader::RunProgram(*work.program, work.constants, in.data(), out.data(), count);
    } else {
      ff::ProcessVertices(*work.fixedFunction, in.data(), out.data(), count);
    }
    return out;
  }

  InputLayout layout, shaderLayout;
  shader::ProgramPtr program;
  float constants[shader::kConstantRegisters][4] = {};
  raster::DeviceState state;
  ff::Setup setup;
  StreamData streams[caps::kMaxStreams];
};

TEST_F(VertexStage, EveryVertexIsWhatOnePassGivesForAnyThreadCount) {
  struct Case {
    size_t count;
    UINT first;
  };
  // One vertex; one batch; many batches and an odd tail, from vertex 0 and from further on.
  const Case cases[] = {{1, 0}, {100, 5}, {7 * 128 + 37, 0}, {20 * 128 + 1, 3}};
  for (const Case& c : cases) {
    const std::vector<Vertex> vertices = Vertices(c.first + c.count);
    for (bool withShader : {true, false}) {
      const VertexWork work = Work(vertices, c.first, withShader);
      const std::vector<raster::ShadedVertex> expected = Reference(work, c.count);
      for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(c.count) + " vertices from " + std::to_string(c.first) +
                     (withShader ? ", shader, " : ", fixed function, ") + std::to_string(threads) + " threads");
        raster::Renderer renderer(threads);
        std::vector<raster::ShadedVertex> out(c.count);
        ShadeVertices(work, c.count, out.data(), renderer);
        size_t differing = 0;
        for (size_t i = 0; i < c.count; ++i) differing += std::memcmp(&out[i], &expected[i], sizeof out[i]) != 0;
        EXPECT_EQ(differing, 0u);
      }
    }
  }
}

TEST_F(VertexStage, WithoutMemoryOnlyTheProgramsRegisterFilesFailAndNoWorkerAsksForAny) {
  const size_t count = 40 * 128 + 9;
  const std::vector<Vertex> vertices = Vertices(count);
  raster::Renderer renderer(4);
  for (bool withShader : {true, false}) {
    SCOPED_TRACE(withShader ? "shader" : "fixed function");
    const VertexWork work = Work(vertices, 0, withShader);
    const std::vector<raster::ShadedVertex> expected = Reference(work, count);
    std::vector<raster::ShadedVertex> out(count);
    // From a thread of its own, which like the renderer's workers has made no thread-local
    // object yet: one with a destructor would take memory, and the C library ends the process
    // when it gets none.
    bool threw = false;
    size_t refused = 0;
    std::thread caller([&] {
      testsupport::FailingAllocations shortage;
      try {
        ShadeVertices(work, count, out.data(), renderer);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      refused = shortage.Refused();
    });
    caller.join();
    // The program's register files are taken on the calling thread before any vertex; fixed
    // function takes no memory.
    EXPECT_EQ(threw, withShader);
    EXPECT_EQ(refused, withShader ? 1u : 0u);
    if (!withShader) {
      EXPECT_EQ(std::memcmp(out.data(), expected.data(), count * sizeof out[0]), 0);
    }
    ShadeVertices(work, count, out.data(), renderer);
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), count * sizeof out[0]), 0);
  }
}

}  // namespace
}  // namespace d3d8
