// screen_png: draws a saved display (platform/screen_state.h) as the VGA
// picture, the way the page's tests check the browser's canvas.
//
//   screen_png STATE_FILE OUT.png
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/png.h"
#include "platform/screen_state.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: screen_png STATE_FILE OUT.png\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  lumo::Display display;
  lumo::VgaPhase phase;
  if (!load_screen_state(bytes, display, phase)) {
    std::cerr << "screen_png: " << argv[1] << " is no saved display\n";
    return 1;
  }
  if (!lumo::write_screen_png(display, argv[2], 720, phase)) {
    std::cerr << "screen_png: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
