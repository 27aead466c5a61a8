// The process entry: the one Demo of the run, and its run.
#include "app/run_demo.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // In static storage: what a failed start-up made is left to the ending of the process, which
  // reclaims it, and stays reachable until then (a leak check at exit reports none).
  static Demo demo;
  return RunDemo(demo, instance);
}
