// Vertices per second through the vertex shader interpreter on one core: the demo's shader and a
// 40-instruction shader that touches every register file, each over 100,000 vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "platform/d3d8/vertex/shader/vertex_shader.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

using namespace d3d8::shader;

constexpr size_t kVertices = 100000;

// Reads v0 to v3, the four registers that Build declares and fills. The relative read c[a0.x + 10]
// takes its index from v2.x, which Build keeps between 0 and 7, so it reaches c10 to c17.
const char* const kEveryRegisterFile =
    "vs.1.1\n"
    "dp4 oPos.x, v0, c0\n"
    "dp4 oPos.y, v0, c1\n"
    "dp4 oPos.z, v0, c2\n"
    "dp4 oPos.w, v0, c3\n"
    "mov a0.x, v2.x\n"
    "mov r0, c[a0.x + 10]\n"
    "mad r1, v1, c4, r0\n"
    "dp3 r2.x, r1, r1\n"
    "rsq r2.y, r2.x\n"
    "mul r3, r1, r2.y\n"
    "sub r4, c5, v0\n"
    "dp3 r4.w, r4, r4\n"
    "rsq r4.w, r4.w\n"
    "mul r4.xyz, r4, r4.w\n"
    "dp3 r5.x, r3, r4\n"
    "max r5.y, r5.x, c6.x\n"
    "min r5.z, r5.y, c6.y\n"
    "mov r5.w, c6.z\n"
    "slt r6, r3, c6\n"
    "sge r7, r3, -c6\n"
    "add r8, r6, r7\n"
    "lit r9, r5\n"
    "exp r10.x, r5.z\n"
    "log r10.y, r5.y\n"
    "expp r11, r5.x\n"
    "logp r11.y, r2.x\n"
    "frc r10.xy, v3\n"
    "dst r10, r2, r9\n"
    "rcp r6.w, r2.x\n"
    "m3x3 r7.xyz, r3, c7\n"
    "m3x2 r8.xy, r3, c7\n"
    "mov oD0, r9\n"
    "mul oD1, r8, c8\n"
    "mov oFog, r5.x\n"
    "mov oPts, r2.y\n"
    "mov oT0, r3\n"
    "mov oT1, r4\n"
    "add oT2, r6, r7\n"
    "mad oT3, r1, c9, r0\n"
    "mov oT7.xy, v3\n";

// A program with its constants, inputs and output space. Build must succeed before Run can measure
// anything; the benchmarks hold it in a static so that this preparation stays outside the timed
// loop.
struct Workload {
  ProgramPtr program;
  float constants[kConstantRegisters][4] = {};
  std::unique_ptr<float[][kInputRegisters][4]> inputs;
  std::vector<d3d8::raster::ShadedVertex> outputs;

  bool Build(const std::string& source) {
    ID3DXBuffer* code = nullptr;
    if (FAILED(D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), 0, nullptr, &code, nullptr))) {
      return false;
    }
    // The declaration is needed to create the program. No vertex stream is read here: the register
    // values are written straight into inputs below.
    const DWORD declarationTokens[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                       D3DVSD_REG(2, D3DVSDT_FLOAT1), D3DVSD_REG(3, D3DVSDT_FLOAT2), D3DVSD_END()};
    Declaration declaration;
    HRESULT hr = ParseDeclaration(declarationTokens, &declaration);
    if (SUCCEEDED(hr)) hr = CreateProgram(static_cast<const DWORD*>(code->GetBufferPointer()), declaration, &program);
    // Released before the result is tested, so that success and failure both let go of the buffer.
    code->Release();
    if (FAILED(hr)) return false;
    for (int r = 0; r < kConstantRegisters; ++r) {
      // Gives every component a different value, plus 1 where the column equals r % 5. For r = 7
      // and c = 2 that is 0.30 + 1 = 1.30. Rows with r % 5 equal to 4 get no addition, since c
      // stops at 3. The first four rows are thus close to an identity matrix.
      for (int c = 0; c < 4; ++c) constants[r][c] = 0.01f * static_cast<float>(r * 4 + c) + (r % 5 == c ? 1.0f : 0.0f);
    }
    // make_unique zeroes the array, so whatever the loop leaves unwritten, such as y and z of
    // register 2, reads as 0.
    inputs = std::make_unique<float[][kInputRegisters][4]>(kVertices);
    for (size_t i = 0; i < kVertices; ++i) {
      const float a = 0.001f * static_cast<float>(i);
      const float position[4] = {4 * std::cos(a), 4 * std::sin(a), std::sin(3 * a), 1};
      const float normal[4] = {std::cos(a), std::sin(a), 0, 1};
      for (int c = 0; c < 4; ++c) {
        inputs[i][0][c] = position[c];
        inputs[i][1][c] = normal[c];
        // Register 3 becomes (a, 2a, 3a, 1): vertex 1000 has a = 1 and gets (1, 2, 3, 1).
        inputs[i][3][c] = c == 3 ? 1.0f : a * static_cast<float>(c + 1);
      }
      // Used as a constant index by the shader above, so it has to stay a small whole number.
      // Vertex 13 gets 5 and reads c15.
      inputs[i][2][0] = static_cast<float>(i % 8);
      inputs[i][2][3] = 1.0f;
    }
    outputs.resize(kVertices);
    return true;
  }

  void Run(benchmark::State& state) {
    // Tests the program itself, so callers can ignore Build's result. The return keeps the loop
    // below from dereferencing a null program.
    if (!program) {
      state.SkipWithError("shader did not build");
      return;
    }
    for (auto _ : state) {
      RunProgram(*program, constants, inputs.get(), outputs.data(), kVertices);
      // Together with the next call this makes the outputs count as used, so the compiler cannot
      // drop the stores.
      benchmark::DoNotOptimize(outputs.data());
      benchmark::ClobberMemory();
    }
    // One iteration shades all kVertices, so 10 iterations report 1,000,000 items, from which the
    // library derives vertices per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVertices));
  }
};

void CelShader(benchmark::State& state) {
  static Workload workload;
  // The library may call this function several times while it settles on an iteration count; the
  // static makes the build happen only once.
  static const bool built = workload.Build(demotest::DemoShaderText());
  (void)built;
  workload.Run(state);
}
BENCHMARK(CelShader)->Unit(benchmark::kMillisecond);

// As the device calls it: 128 vertices at a time from a small input block that stays in cache.
void CelShaderInDeviceBatches(benchmark::State& state) {
  static Workload workload;
  static const bool built = workload.Build(demotest::DemoShaderText());
  if (!built) {
    state.SkipWithError("shader did not build");
    return;
  }
  constexpr size_t kDeviceBatch = 128;
  for (auto _ : state) {
    for (size_t done = 0; done < kVertices; done += kDeviceBatch) {
      // 100,000 is not a multiple of 128: after 781 full batches 32 vertices remain, and the
      // minimum keeps the last batch inside outputs.
      const size_t count = std::min(kDeviceBatch, kVertices - done);
      // The input pointer does not advance, so each batch rereads the first vertices, while the
      // outputs move on through the whole array.
      RunProgram(*workload.program, workload.constants, workload.inputs.get(), workload.outputs.data() + done, count);
    }
    benchmark::DoNotOptimize(workload.outputs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVertices));
}
BENCHMARK(CelShaderInDeviceBatches)->Unit(benchmark::kMillisecond);

void EveryRegisterFile(benchmark::State& state) {
  static Workload workload;
  static const bool built = workload.Build(kEveryRegisterFile);
  (void)built;
  workload.Run(state);
}
BENCHMARK(EveryRegisterFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
