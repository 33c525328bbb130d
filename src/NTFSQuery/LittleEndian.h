// Bounds-checked little-endian reads over a byte span. A read that does not fit inside the
// span yields nothing, so a parser can never look outside the bytes it was given.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quarvel {

using Bytes = std::span<const uint8_t>;

inline bool Fits(Bytes bytes, size_t offset, size_t width) {
  return offset <= bytes.size() && bytes.size() - offset >= width;
}

template <std::unsigned_integral T>
std::optional<T> ReadLe(Bytes bytes, size_t offset) {
  if (!Fits(bytes, offset, sizeof(T))) return std::nullopt;
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= T(bytes[offset + i]) << (8 * i);
  return value;
}

// The same read with a fallback for callers that have already checked the bounds.
template <std::unsigned_integral T>
T ReadLeOr(Bytes bytes, size_t offset, T fallback = 0) {
  return ReadLe<T>(bytes, offset).value_or(fallback);
}

// Reads width (0..8) bytes as an unsigned little-endian number; nothing when they don't fit.
inline std::optional<uint64_t> ReadLeN(Bytes bytes, size_t offset, unsigned width) {
  if (width > 8 || !Fits(bytes, offset, width)) return std::nullopt;
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) value |= uint64_t(bytes[offset + i]) << (8 * i);
  return value;
}

inline void WriteLe16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

}  // namespace quarvel
