// The trainers' one continuous draw.
#pragma once

#include <random>

namespace quarnel {

// A double uniform in [low, high), from any of the standard engines.
template <typename Engine>
double uniform(Engine& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

}  // namespace quarnel
