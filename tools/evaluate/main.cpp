// evaluate CORPUS [--pictures DIRECTORY] [AREA...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <vector>

#include "common/photo_file.h"
#include "evaluate/evaluation.h"

namespace quarnel {
namespace {

// Keeps the named evaluations, runs those the command line asks for, and prints each figure beside
// its recorded bound. Evaluation objects in other sources fill the registry while statics are
// initialised, before main; it lives inside a function so that it exists whichever of them comes
// first. All areas of a run share one Report, whose pass flag becomes the exit status.
auto& evaluations() {
  static std::map<std::string, void (*)(Report&)> registered;
  return registered;
}

// Exit status 2 sets a wrong command line apart from the 1 of a worse figure or an exception.
int usage() {
  std::fprintf(stderr, "usage: evaluate CORPUS [--pictures DIRECTORY] [AREA...]\nareas:");
  for (const auto& [area, run] : evaluations()) std::fprintf(stderr, " %s", area.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

int evaluate(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return usage();
  std::string picture_directory;
  std::vector<std::string> areas;
  for (size_t index = 1; index < arguments.size(); ++index) {
    // The option needs a value after it; as the last argument it falls through to the usage
    // message unless an area has that name.
    if (arguments[index] == "--pictures" && index + 1 < arguments.size()) {
      picture_directory = arguments[++index];
    } else if (evaluations().contains(arguments[index])) {
      areas.push_back(arguments[index]);
    } else {
      return usage();
    }
  }
  // With no area named, all run in the map's alphabetical order.
  if (areas.empty()) {
    for (const auto& [area, run] : evaluations()) areas.push_back(area);
  }

  Report report(arguments[0], picture_directory);
  for (const std::string& area : areas) {
    std::printf("%s\n", area.c_str());
    evaluations()[area](report);
    std::fflush(stdout);
  }
  return report.passed() ? 0 : 1;
}

}  // namespace

// A name registered twice keeps the later function.
Evaluation::Evaluation(const std::string& area, void (*run)(Report&)) { evaluations()[area] = run; }

// A value equal to the bound passes, and NaN fails here as in at_most, because comparisons with it
// are false.
void Report::at_least(const std::string& name, double value, double recorded) {
  judge(name, value, recorded, value >= recorded);
}

void Report::at_most(const std::string& name, double value, double recorded) {
  judge(name, value, recorded, value <= recorded);
}

void Report::note(const std::string& name, double value) {
  std::printf("  %-68s %9.3f\n", name.c_str(), value);
}

void Report::judge(const std::string& name, double value, double recorded, bool holds) {
  std::printf("  %-68s %9.3f  (%s %g)\n", name.c_str(), value,
              holds ? "recorded" : "WORSE than the recorded", recorded);
  // One failure holds for the rest of the run, while later figures are still printed.
  passed_ = passed_ && holds;
}

// For an even count this is the upper of the two middle values: 1, 2, 3, 4 give 3.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The range must hold at least one slot, since its count is the divisor.
Position mean_of(const FaceLabel& face, SlotRange slots) {
  Position sum{0, 0};
  for (int slot = slots.first; slot < slots.end(); ++slot) {
    sum.x += face.landmarks[slot].x;
    sum.y += face.landmarks[slot].y;
  }
  return {sum.x / slots.count, sum.y / slots.count};
}

double distance(Position a, Position b) { return std::hypot(a.x - b.x, a.y - b.y); }

void Report::picture(const std::string& name, const Photo& photo) const {
  // Callers may therefore offer pictures without asking first, as the makeup evaluation does.
  if (!wants_pictures()) return;
  std::filesystem::create_directories(picture_directory_);
  write_png(picture_directory_ + "/" + name + ".png", photo);
}

}  // namespace quarnel

int main(int argc, char** argv) try {
  return quarnel::evaluate({argv + 1, argv + argc});
} catch (const std::exception& error) {
  std::fprintf(stderr, "evaluate: %s\n", error.what());
  return 1;
}
