/*
 * Launches one child program in a fresh temporary tree, feeds it mouse and key input through shell
 * commands, and reads back what it leaves in files. The constructor must finish the tree before a
 * start call, which uses the inner directory as working directory and sends output to a file one
 * level up. Waits go through the child process object, so they end early once the program dies.
 * Log queries reread the file on each call and therefore show its state at that moment.
 */
#include "demo_run.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

DemoRun::DemoRun(std::string display, const fs::path& program, const fs::path& shader)
    : display_(std::move(display)), program_(program) {
  std::string pattern = (fs::temp_directory_path() / "celshade-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
  root_ = pattern;
  directory_ = root_ / "run";
  fs::create_directory(directory_);
  if (!shader.empty()) fs::copy_file(shader, directory_ / "celVS.txt");
}

DemoRun::~DemoRun() {
  // The child is killed and reaped before the tree goes, so it cannot write new files into it
  // during removal.
  process_.Kill();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

bool DemoRun::Start(const std::vector<std::string>& environment) { return StartThrough({}, environment); }

bool DemoRun::StartThrough(const std::vector<std::string>& wrapper, const std::vector<std::string>& environment) {
  std::vector<std::string> argv = wrapper;
  // The line becomes wrapper, env, NAME=value pairs, program. The first element is executed
  // without a PATH search, hence the full path to env.
  if (!environment.empty()) {
    argv.push_back("/usr/bin/env");
    argv.insert(argv.end(), environment.begin(), environment.end());
  }
  argv.push_back(program_.string());
  return process_.Start(argv, directory_, display_, root_ / "output.txt");
}

bool DemoRun::Xdotool(const std::string& arguments) const {
  return RunCommand(display_, "xdotool " + arguments).has_value();
}

void DemoRun::ClickAt(int x, int y) {
  // For x = 100 the pointer first lands on 99, and the relative step then brings it to 100.
  Xdotool("mousemove " + std::to_string(x - 1) + " " + std::to_string(y));
  Xdotool("mousemove_relative -- 1 0");
  Xdotool("click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void DemoRun::ClickInDialog(const Geometry& dialog, int ux, int uy) {
  // With dialog.x = 100 and a width of 462, ux = 50 gives 50 * 462 / 231 = 100, so the click lands
  // at x = 200.
  ClickAt(dialog.x + static_cast<int>(std::lround(ux * dialog.width / 231.0)),
          dialog.y + static_cast<int>(std::lround(uy * dialog.height / 186.0)));
}

Geometry DemoRun::SettledGeometry(unsigned long window) {
  Geometry placed = WindowGeometry(window);
  WaitFor(
      [&] {
        // The pause comes before the reading, so two compared readings lie at least 150 ms apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const Geometry now = WindowGeometry(window);
        const bool settled = now.x == placed.x && now.y == placed.y && now.width == placed.width &&
                             now.height == placed.height;
        // Each reading is compared with the one before it, not with the first; on timeout the
        // caller gets the latest one.
        placed = now;
        return settled;
      },
      5);
  return placed;
}

std::optional<unsigned long> DemoRun::PassDialog(const std::vector<std::pair<int, int>>& clicksInDialogUnits) {
  const auto dialog = FindWindow("Select Screen Mode", 30);
  if (!dialog) return std::nullopt;
  const Geometry placed = SettledGeometry(*dialog);  // a manager may still be framing it
  for (auto [ux, uy] : clicksInDialogUnits) ClickInDialog(placed, ux, uy);
  // The key goes to whichever window has the focus, so the dialog must get it first.
  Xdotool("windowfocus " + std::to_string(*dialog));
  Xdotool("key Return");
  return FindWindow("Cel Shading", 20);
}

void DemoRun::HoldKeyUntil(unsigned long window, const std::string& key, const std::function<bool()>& served) {
  Xdotool("windowfocus " + std::to_string(window));
  Xdotool("keydown " + key);
  // The result is dropped on purpose: the key has to be released on a timeout too, or it would
  // stay down on the display.
  WaitFor(served, 10);
  Xdotool("keyup " + key);
}

std::optional<int> DemoRun::Exit(double seconds) {
  int status = -1;
  if (!process_.WaitExit(seconds, &status)) return std::nullopt;
  return status;
}

std::optional<fs::path> DemoRun::CaptureScreen(const std::string& name) const {
  const fs::path file = root_ / name;
  if (!RunCommand(display_, "import -window root png:" + file.string(), 20)) return std::nullopt;
  return file;
}

std::string DemoRun::Describe() {
  std::string text;
  if (process_.Alive()) {
    text = "the program runs";
  } else if (const auto status = Exit(0)) {
    text = "the program ended with status " + std::to_string(*status);
  }
  text += "\nlog:\n";
  for (const std::string& line : LogLines()) text += "  " + line + "\n";
  return text + "output:\n" + Output();
}

Lines DemoRun::LogLines() const {
  std::ifstream in(directory_ / "Error Log.txt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Lines lines;
  size_t start = 0;
  // "a\r\nb\r\n" yields a and b and leaves start at the end; "a\r\nb" yields a and a marked b. A
  // file that cannot be opened yields no lines.
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start != bytes.size()) lines.push_back("(unterminated) " + bytes.substr(start));
  return lines;
}

std::string DemoRun::Output() const {
  std::ifstream in(root_ / "output.txt", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool DemoRun::LogHas(const std::string& line) const {
  const Lines lines = LogLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool DemoRun::LogEndsWith(const std::string& line) const {
  const Lines lines = LogLines();
  // A last line without its CR LF carries the "(unterminated)" mark and so does not match here.
  return !lines.empty() && lines.back() == line;
}

}  // namespace e2e
