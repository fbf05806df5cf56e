// What the end after a failure runs needs no memory: drawing the screen into the room the display
// reserves, and reading keys into room reserved for them. Counted by the allocation function of
// this test program itself.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "key_decoder.h"
#include "key_input.h"
#include "terminal_parts.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Counts the allocations of what runs inside.
template <typename Work>
int allocationsOf(Work work) {
  allocations = 0;
  counting = true;
  work();
  counting = false;
  return allocations;
}

void setCell(ConsoleState& screen, int row, int column, std::uint8_t character, std::uint8_t attribute) {
  screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
      Cell{character, attribute};
}

// Screens changed at random, cells far apart, runs, whole rows, cursors anywhere: each drawn into
// room of kFrameCapacity without an allocation, with every kind of cursor move among them.
TEST(NoMemory, DrawingTheScreenNeedsOnlyTheRoomReservedForIt) {
  for (const CharacterSet set : {CharacterSet::Utf8, CharacterSet::Latin1}) {
    for (const TerminalFamily family : {TerminalFamily::Xterm, TerminalFamily::LinuxConsole}) {
      ConsoleState screen;
      TerminalView view;
      std::string out;
      out.reserve(kFrameCapacity);
      std::mt19937 random(24);
      auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
      for (int round = 0; round < 200; ++round) {
        for (int i = pick(1, 60); i > 0; --i) {
          setCell(screen, pick(1, kRows), pick(1, kColumns), static_cast<std::uint8_t>(pick(0, 255)),
                  static_cast<std::uint8_t>(pick(0, 255)));
        }
        if (round % 7 == 0) {  // a whole row, in one colour: long gaps rewritten or stepped over
          const int row = pick(1, kRows);
          for (int column = 1; column <= kColumns; ++column) setCell(screen, row, column, 'a', 0x1F);
        }
        screen.cursorShape = static_cast<CursorShape>(pick(0, 2));
        screen.row = pick(1, kRows);
        screen.column = pick(1, kFullRow);
        out.clear();
        EXPECT_EQ(allocationsOf([&] { renderScreen(screen, kRows, kColumns, family, view, out, set); }), 0)
            << "round " << round;
      }
      // The most a frame can take: every cell another colour than the one before it.
      for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
          setCell(screen, row, column, 219, static_cast<std::uint8_t>((row + column) % 2 ? 0x9F : 0x70));
        }
      }
      view = TerminalView{};
      out.clear();
      EXPECT_EQ(allocationsOf([&] { renderScreen(screen, kRows, kColumns, family, view, out, set); }), 0);
      EXPECT_LE(out.size(), kFrameCapacity);
    }
  }
}

// Keys from terminal strings of any length, sequences and characters, into reserved room.
TEST(NoMemory, DecodingKeysNeedsOnlyTheRoomOfTheKeys) {
  const std::string bytes = "\x1b]52;c;" + std::string(100000, 'Q') + "\x1b\\" + "\x1b[A\x1b[1;5D\xC3\xA4" + "\x9B" +
                            std::string(200, '1') + "~\x1bP1$r0m\x1b\\x\x1b";
  std::vector<Key> keys;
  keys.reserve(bytes.size());
  KeyDecoder decoder;
  EXPECT_EQ(allocationsOf([&] {
              decodeKeys(decoder, bytes, keys);
              decodeQuiet(decoder, keys);
            }),
            0);
  EXPECT_EQ(keys.size(), 6u);
}

}  // namespace
