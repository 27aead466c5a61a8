// The log lines of a start-up and of a shut-down, as every test that checks them expects them:
// each line as it stands in "Error Log.txt", without its CR LF.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace demotest {

using Lines = std::vector<std::string>;

inline Lines Concatenate(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The lines as bytes, each ended by CR LF.
inline std::string Bytes(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Framework::Create: its first two lines, the negotiation's when every requested format is taken,
// and the window's and the device's.
inline const Lines kCreatingLines = {"<-> Creating Window", ""};
inline const Lines kNegotiatedLines = {
    "<-> Chosen front buffer format is available in fullscreen mode",
    "<-> Chosen back buffer format is available in windowed mode",
    "<-> Chosen back buffer format is available in fullscreen mode",
    "<-> Chosen depth format is available in windowed mode",
    "<-> Chosen depth format is available in fullscreen mode",
};
inline const Lines kCreatedLines = {
    "<-> Window class registered",
    "<-> Window Created",
    "<-> D3D device created",
    "<-> Window created successfully",
};

// What follows the creation in a start-up that succeeds: the font, then the two summaries.
inline const Lines kStartedLines = {
    "<-> Font created successfully",
    "<-> Direct3D Initiation Successful",
    "<-> Demo Initiation Successful",
};

// A whole start-up, with the negotiation's lines given.
inline Lines StartUpLines(const Lines& negotiation = kNegotiatedLines) {
  return Concatenate({kCreatingLines, negotiation, kCreatedLines, kStartedLines});
}

// The shut-down: Framework::Shutdown's lines, then the run's last. Without the window (the window
// system took it) there is none to destroy.
inline const Lines kEndLines = {"", "<-> Window Destroyed", "<-> Window class unregistered", "<-> Exiting..."};
inline const Lines kEndWithoutWindowLines = {"", "<-> Window class unregistered", "<-> Exiting..."};

}  // namespace demotest
