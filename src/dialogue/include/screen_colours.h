// The colours of the screen's parts, by the numbers of the sixteen-colour text palette that
// setColor takes (a background of 8..15 shows as 0..7). The dialogue paints with them and the
// tests read them back. No includes: the tests' own screen helpers use it as it stands.
#pragma once

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kRed = 4;
constexpr int kLightGrey = 7;
constexpr int kLightBlue = 9;
constexpr int kWhite = 15;

struct ScreenColours {
  int foreground;
  int background;
};

constexpr ScreenColours kFrameColours{kRed, kLightGrey};       // the frame and the blank inside it
constexpr ScreenColours kTitleColours{kWhite, kRed};
constexpr ScreenColours kDialogColours{kBlack, kLightGrey};    // the prompts and the entries
constexpr int kEchoForeground = kBlue;                         // the echo, the table and the hints
constexpr ScreenColours kQuestionColours{kWhite, kLightBlue};  // shows as white on blue
constexpr ScreenColours kEndColours{kLightGrey, kBlack};       // left behind by the end through Esc
