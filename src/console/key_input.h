// The queue of keys typed ahead with its sources (the display, or a script in tests), and what
// readKey makes of a key. The keys themselves are the display's vocabulary (console_display.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "console.h"
#include "console_display.h"

// The character readKey gives for a key (0 for keys without one); nullopt for keys it ignores.
std::optional<std::uint8_t> keyCharacter(const Key& key);

// --- Key queue and sources -----------------------------------------------------------------------

// Keys for tests: they are queued; when the queue is empty the input has ended.
void scriptKeys(std::span<const Key> keys);

// Waits for the next key: presents the screen first, then takes the oldest key typed ahead or waits
// for one. nullopt when the input has ended.
std::optional<Key> nextKey();

// Drops every key typed ahead.
void discardTypedAhead();

// Takes the oldest key typed ahead when it is `key` (a line feed after a carriage return from a
// stream); waits for nothing.
bool takeTypedAheadIf(const Key& key);

// Lines come as bytes from a stream (standard input not a terminal): no editing keys apply.
bool linesFromStream();

// Sounds the bell (silent where nothing is shown).
void ringBell();

