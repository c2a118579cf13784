#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

namespace quarnel {

// The same bytes on every target.
inline void fill_with_noise(std::span<uint8_t> bytes, uint32_t seed = 1) {
  std::mt19937 random(seed);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
}

// Appends the bytes of a value as this target holds them (little-endian on both), as the packed
// tables are laid out.
template <class T>
void put(std::vector<uint8_t>& bytes, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// 32-bit FNV-1a.
inline uint32_t checksum(std::span<const std::byte> bytes) {
  uint32_t hash = 2166136261;
  for (std::byte byte : bytes) hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619;
  return hash;
}

inline uint32_t checksum(std::span<const uint8_t> bytes) { return checksum(std::as_bytes(bytes)); }

}  // namespace quarnel
