// inspect_sheet OUT LEFT TOP SIDE PHOTO... : the square of each photo at (LEFT, TOP) with sides of
// SIDE pixels, enlarged to 256 and laid side by side, for the README's picture of the effects.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/photo_file.h"

int main(int argc, char** argv) try {
  using namespace quarnel;
  if (argc < 6) {
    std::fprintf(stderr, "usage: inspect_sheet OUT LEFT TOP SIDE PHOTO...\n");
    return 2;
  }
  const int left = std::stoi(argv[2]), top = std::stoi(argv[3]), side = std::stoi(argv[4]);
  constexpr int kCell = 256;
  std::vector<Photo> cells;
  for (int index = 5; index < argc; ++index) {
    const Photo photo = read_photo(argv[index]);
    cells.push_back(resized(cropped(photo, {left, top, left + side, top + side}), kCell, kCell));
  }
  write_png(argv[1], contact_sheet(cells, static_cast<int>(cells.size()), kCell));
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "inspect_sheet: %s\n", error.what());
  return 1;
}
