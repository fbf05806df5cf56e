// Any terminal bytes through the key decoder: no crash, no undefined behaviour, a sane count of
// bytes used, valid keys, and the same keys whether the bytes come at once or in two reads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console_internal.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool letterOrDigit(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void checkKeys(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    switch (key.name) {
      case KeyName::Function:
        check(key.code >= 1 && key.code <= 12);
        break;
      case KeyName::AltCharacter:
        check(letterOrDigit(key.code) && key.modifier == KeyModifier::None);
        break;
      case KeyName::Character:
        check(key.modifier == KeyModifier::None);
        break;
      default:
        check(key.modifier == KeyModifier::None);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the input is split into two reads.
  const std::size_t split = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<Key> whole;
  const std::size_t used = decodeKeys(bytes, true, whole);
  check(used == bytes.size());  // after the quiet time everything is a key
  checkKeys(whole);

  std::vector<Key> waiting;
  const std::size_t usedWaiting = decodeKeys(bytes, false, waiting);
  check(usedWaiting <= bytes.size());
  checkKeys(waiting);

  // Two reads: what the first leaves unused is read again in front of the second.
  const std::string_view first = bytes.substr(0, split);
  std::vector<Key> inParts;
  const std::size_t usedFirst = decodeKeys(first, false, inParts);
  check(usedFirst <= first.size());
  const std::string rest = std::string(first.substr(usedFirst)) + std::string(bytes.substr(split));
  check(decodeKeys(rest, true, inParts) == rest.size());
  check(inParts == whole);
  return 0;
}
