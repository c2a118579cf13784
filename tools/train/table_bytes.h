// Table files as the library reads them: words in the targets' own little-endian order.
#pragma once

#include <cstdint>
#include <vector>

#include "base/numeric.h"

namespace quarnel {

// Appends the bytes of `value`; its type gives the field's width.
template <typename T>
void put(std::vector<uint8_t>& bytes, T value) {
  const size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  store(bytes.data() + at, value);
}

}  // namespace quarnel
