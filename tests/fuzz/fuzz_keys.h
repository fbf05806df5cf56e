// Fuzz bytes as PC keys: every byte but 0xFF is the character key of that code; 0xFF starts a key
// of any name, code and modifier, given by the three bytes after it (missing bytes count as 0).
// So plain text reaches the editor as typed, and every key the console models is reachable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "key_input.h"

constexpr std::uint8_t kAnyKeyPrefix = 0xFF;
constexpr int kKeyNameCount = static_cast<int>(KeyName::Unknown) + 1;
constexpr int kKeyModifierCount = static_cast<int>(KeyModifier::Alt) + 1;

inline std::vector<Key> keysFromBytes(const std::uint8_t* data, std::size_t size) {
  std::vector<Key> keys;
  keys.reserve(size);
  std::size_t i = 0;
  const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : std::uint8_t{0}; };
  while (i < size) {
    const std::uint8_t byte = data[i++];
    if (byte != kAnyKeyPrefix) {
      keys.push_back(characterKey(byte));
      continue;
    }
    Key key;
    key.name = static_cast<KeyName>(next() % kKeyNameCount);
    key.code = next();
    key.modifier = static_cast<KeyModifier>(next() % kKeyModifierCount);
    keys.push_back(key);
  }
  return keys;
}

// Enter accepts a line whatever modifier a key of the character 13 carries.
inline bool isEnter(const Key& key) { return key.name == KeyName::Character && key.code == 13; }

inline void check(bool condition) {
  if (!condition) std::abort();
}
