// One run of the real program for an end-to-end test: a temporary working directory holding the
// shader, the program started there on a display, and what a user does and sees: the dialog passed
// by clicks at its visible place, keys held until served, the log's lines, the screen.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_process.h"
#include "tests/support/expected_log.h"

namespace e2e {

using demotest::Concatenate;
using demotest::Lines;

class DemoRun {
 public:
  // `shader` is copied in as celVS.txt unless it is empty.
  DemoRun(std::string display, const std::filesystem::path& program, const std::filesystem::path& shader);
  ~DemoRun();  // kills the program if it still runs and removes the directory
  DemoRun(const DemoRun&) = delete;
  DemoRun& operator=(const DemoRun&) = delete;

  // Starts the program, with the environment variables given ("NAME=value") added to its own.
  bool Start(const std::vector<std::string>& environment = {});
  // The same through the commands of `wrapper` (prlimit, setpriv: each runs the rest of the line).
  bool StartThrough(const std::vector<std::string>& wrapper, const std::vector<std::string>& environment = {});
  Process& process() { return process_; }
  const std::filesystem::path& directory() const { return directory_; }
  const std::string& display() const { return display_; }

  bool WaitFor(const std::function<bool()>& condition, double seconds) { return e2e::WaitFor(process_, condition, seconds); }
  std::optional<unsigned long> FindWindow(const std::string& title, double seconds) {
    return e2e::FindWindow(process_, display_, title, seconds);
  }
  Geometry WindowGeometry(unsigned long window) const { return e2e::WindowGeometry(display_, window); }
  // The window's geometry once it has stopped changing (a manager framing or moving it), waited for
  // 5 s at most.
  Geometry SettledGeometry(unsigned long window);
  bool Xdotool(const std::string& arguments) const;

  // A click at a screen point; the last pixel of the way is XTest motion, which every layer sees.
  void ClickAt(int x, int y);
  // A click at a point in the dialog's units: its client area spans 231 x 186 of them.
  void ClickInDialog(const Geometry& dialog, int ux, int uy);
  // Through the dialog with Enter after clicks (in dialog units) at their visible place, to the
  // main window; its id.
  std::optional<unsigned long> PassDialog(const std::vector<std::pair<int, int>>& clicksInDialogUnits = {});
  // Holds a key until the program has acted on it (bounded): the program reads its key table once
  // a frame, so a press and release between two frames would go unseen, as on the platform it was
  // made for. Released well before the keyboard's auto-repeat would start.
  void HoldKeyUntil(unsigned long window, const std::string& key, const std::function<bool()>& served);
  // The exit status once the program has ended within the limit.
  std::optional<int> Exit(double seconds);

  // The whole screen as a PNG file in the run's own directory (outside the working directory).
  std::optional<std::filesystem::path> CaptureScreen(const std::string& name = "capture.png") const;

  // For a failure's message: whether the program runs or how it ended, its log and its output.
  std::string Describe();

  Lines LogLines() const;
  // What the program wrote on stdout and stderr.
  std::string Output() const;
  bool LogHas(const std::string& line) const;
  bool LogEndsWith(const std::string& line) const;

 private:
  std::string display_;
  std::filesystem::path program_;
  std::filesystem::path root_, directory_;
  Process process_;
};

}  // namespace e2e
