// The vs.1.x assembly language below the statement level: a line's tokens, and the operands
// (registers, masks, swizzles, negation, c[a0.x + n] indexing, def numbers) read from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/d3dx8/d3dx8.h"

namespace d3dx {

enum class TokenKind { kIdentifier, kNumber, kPunctuation };

struct Token {
  TokenKind kind;
  std::string_view text;
  bool Is(char c) const { return kind == TokenKind::kPunctuation && text[0] == c; }
};

std::string Lower(std::string_view s);

// Splits a line into identifiers, numbers (1, 0., .5, 1.0f, 2e-3) and single punctuation marks;
// false with a message for any other character.
bool Lex(std::string_view line, std::vector<Token>* tokens, std::string* error);

struct Register {
  uint32_t type = 0;
  uint32_t number = 0;
  bool hasNumber = true;  // false for a bare "c" before [ ]
};

// Token index range [first, second) of one operand.
using OperandRange = std::pair<size_t, size_t>;

// Reads the operands of one statement. Each Parse* returns false with a message on error; the
// parameter tokens they produce are those of the function token stream.
class OperandParser {
 public:
  OperandParser(const std::vector<Token>& tokens, bool version11) : tokens_(tokens), version11_(version11) {}

  // Splits the tokens from `first` on at commas outside brackets; false for an empty operand.
  bool SplitOperands(size_t first, std::vector<OperandRange>* operands) const;
  bool ParseDestination(OperandRange range, DWORD* token, Register* reg, std::string* error) const;
  bool ParseSource(OperandRange range, DWORD* token, Register* reg, std::string* error) const;
  // A def value: an optionally signed number, as float bits.
  bool ParseFloat(OperandRange range, DWORD* bits, std::string* error) const;

 private:
  bool ParseRegister(std::string_view text, bool destination, Register* out, std::string* error) const;
  bool ParseIndex(size_t* i, size_t end, int64_t* offset, bool* relative, std::string* error) const;

  const std::vector<Token>& tokens_;
  bool version11_;
};

}  // namespace d3dx
