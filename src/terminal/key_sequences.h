// The keys of the escape sequences terminals send (key_sequences.cpp), for the key decoder that
// finds where a sequence begins and ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "key_input.h"

inline constexpr std::uint8_t kBackspace = 8;

// A combination the console does not know.
constexpr Key unknownKey() { return namedKey(KeyName::Unknown); }

// What a scan found: a whole sequence, one whose end has not come yet, or one cut off by a byte
// that cannot be part of it (`length` ends before that byte, which is read afresh).
enum class Scan { Key, Incomplete, Broken };

// Reads a CSI sequence from `bytes`, its introducer (ESC [, or the 8-bit CSI) before `start`.
// `length` is what it takes; `key` is nullopt for a report.
Scan scanCsi(std::string_view bytes, std::size_t start, std::size_t& length, std::optional<Key>& key);

// Reads an SS3 sequence "[digits] final" from `bytes`, its introducer (ESC O, or the 8-bit SS3)
// before `start`.
Scan scanSs3(std::string_view bytes, std::size_t start, std::size_t& length, std::optional<Key>& key);

// Alt together with the key that an escape sequence names; a report stays a report.
std::optional<Key> withAlt(const std::optional<Key>& key);
