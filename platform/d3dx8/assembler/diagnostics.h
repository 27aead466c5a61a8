// Error collection for the shader assembler: "file(line): message" lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace d3dx {

class Diagnostics {
 public:
  static constexpr int kMaxErrors = 64;

  // Registers a source file name for messages; returns its index.
  int AddFile(std::string name) {
    files_.push_back(std::move(name));
    return static_cast<int>(files_.size()) - 1;
  }

  void Error(int file, int line, std::string_view message) {
    ++count_;
    if (count_ > kMaxErrors) return;
    text_ += file >= 0 && file < static_cast<int>(files_.size()) ? files_[file] : std::string("memory");
    text_ += '(' + std::to_string(line) + "): ";
    text_ += message;
    text_ += '\n';
    if (count_ == kMaxErrors) text_ += "too many errors, stopping\n";
  }

  bool failed() const { return count_ > 0; }
  bool full() const { return count_ >= kMaxErrors; }
  const std::string& text() const { return text_; }

 private:
  std::vector<std::string> files_;
  std::string text_;
  int count_ = 0;
};

}  // namespace d3dx
