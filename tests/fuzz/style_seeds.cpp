// Writes the style fuzzer's seed corpus into the directory given: one file per kind of record.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/style_writer.h"

namespace quarnel {
namespace {

// Builds eight styles, each a run of records appended in call order. A record may start on one
// line and end on a later one, so statements for the same style cannot be swapped.
std::vector<StyleWriter> seeds() {
  std::vector<StyleWriter> styles(8);
  for (int32_t tag = 1; tag <= 28; ++tag) styles[0].plain(tag, 1 + tag % 3, tag * 3);
  styles[1].template_name("seed").plain(26, 1, 33).template_name("x").coloured(7, 1, 44, {0x99});
  styles[2].image_record(15, 1, 40, {1, 2, 3, 4}).gray(2, 3, 2, 4, 0x80).words({1, 0x223344});
  styles[2].name("liner").image_record(20, 1, 60, {5, 6, 7, 8, 9, 10}).gray(4, 4, 2, 4, 7);
  styles[2].words({2, 1, 2}).image_record(17, 2, 5).words({1, 0x33, 2, 2, 8});
  // The 16 bytes are two rows at a pitch of 8; two pixels of three bytes need 6, so each row
  // carries padding.
  styles[2].bytes(std::string(16, 'p')).word(0);
  styles[3].image_record(19, 1, 50).words({2, 3});
  // The 3 written above matches the number of entries here, and each entry goes out after its own
  // length. A zero byte inside a literal would cut the string short, and the length with it.
  for (const std::string entry : {"\x05\x02\x01", "\x05\x02\x01z", "Qua\xa6\xa2\xa7"}) {
    styles[3].word(static_cast<int64_t>(entry.size())).bytes(entry);
  }
  styles[3].words({1, 0x45423E}).name("shadow");
  styles[4].image_record(23, 1, 60).words({3, 6}).bytes("blob!!").word(0).word(45);
  styles[5].coloured(21, 1, 70, {}).coloured(21, 1, 70, {0x6278DF}).plain(22, 1, 20);
  styles[5].image_record(10, 1, 1).word(0).words({4, 1, 2, 3, 4}).plain(11, 1, 9);
  styles[6].plain(4, 1, 50).plain(5, 1, 50).plain(4, 1, 50).name("a").plain(4, 1, 50);
  styles[7].image_record(14, 1, 1).words({2, 5});
  // Five rounds match the 5 above, and the word 3 must stay equal to the literal's byte count.
  for (int image = 0; image < 5; ++image) styles[7].word(3).bytes("\x04\x04\x01");
  styles[7].word(0);
  return styles;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: style_seeds DIRECTORY\n");
    return 2;
  }
  // Files are numbered by position in the vector, so reordering the styles renames the seeds.
  int index = 0;
  for (const quarnel::StyleWriter& style : quarnel::seeds()) {
    const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(index++) + ".cng";
    // Opening a file creates no directory: if the one given is missing, the program stops at the
    // first seed with status 1.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file ||
        std::fwrite(style.data().data(), 1, style.data().size(), file) != style.data().size()) {
      std::fprintf(stderr, "style_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(file);
  }
  return 0;
}
