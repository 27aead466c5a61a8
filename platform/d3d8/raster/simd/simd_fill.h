// Filling memory with one value, a vector register at a time with aligned stores (chosen at run
// time for the widest target the CPU runs): the clears of colour, depth and stencil samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d8::raster {

void FillWords(uint32_t* p, size_t count, uint32_t value);
void FillHalfWords(uint16_t* p, size_t count, uint16_t value);
void FillBytes(uint8_t* p, size_t count, uint8_t value);

}  // namespace d3d8::raster
