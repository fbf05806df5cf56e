// Which exact stage the program loads, and how it ends when it cannot: only the stage beside the
// program (lib/wurzelix below the bin folder, as installed) or the build's own, never one on
// LD_LIBRARY_PATH or in the working directory; a missing or damaged stage ends the program right
// after the first screen, before any key is read, with one line on standard error naming the
// file. And the ends when standard output cannot be written, and when the stage finds no memory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vterm_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kPolynomial = "2\n1\n-3\n2\n";  // x^2 - 3x + 2: the roots 2 and 1
const std::string kRoot2 = "x0 1 (reell)                  2.000000               0.000000 * i";
const std::string kRoot1 = "x0 2 (reell)                  1.000000               0.000000 * i";
const std::string kStandInRoot = "(reell)                  0.000000               0.000000 * i";
const std::string kIllegalCall = "Unzul\u00e4ssiger Funktionsaufruf in Modul WURZELIX an Adresse ";
const std::string kOutOfMemory = "Speicherkapazit\u00e4t reicht nicht aus in Modul WURZELIX an Adresse ";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";
const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein";
const std::string kTitle = "Alle Nullstellen reeller Polynome (Bairstow)";

// A copy of the program laid out as installed, in a scratch folder: bin/wurzelix and
// lib/wurzelix, with whatever the test puts there as the stage.
struct InstalledCopy {
  fs::path root;
  fs::path program;
  fs::path stage;

  InstalledCopy() {
    std::string name = (fs::temp_directory_path() / "wurzelix-stage-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root = fs::canonical(name);  // the program names the stage by its real path
    program = root / "bin" / "wurzelix";
    stage = root / "lib" / "wurzelix" / "libwurzelix-exact.so";
    fs::create_directories(program.parent_path());
    fs::create_directories(stage.parent_path());
    fs::copy_file(WURZELIX_BINARY, program);
  }
  ~InstalledCopy() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  InstalledCopy(const InstalledCopy&) = delete;
  InstalledCopy& operator=(const InstalledCopy&) = delete;

  void stageFrom(const char* library) const { fs::copy_file(library, stage); }
};

// The program run through a shell in `folder`, with LD_LIBRARY_PATH set to `libraryPath`.
std::vector<std::string> runIn(const fs::path& folder, const fs::path& libraryPath, const fs::path& program) {
  return {"/bin/sh", "-c", "cd \"$1\" && LD_LIBRARY_PATH=\"$2\" exec \"$3\"", "sh", folder.string(),
          libraryPath.string(), program.string()};
}

bool showsRootsOfTheRealStage(const std::string& output) {
  return output.find(kRoot2) != std::string::npos && output.find(kRoot1) != std::string::npos &&
         output.find(kStandInRoot) == std::string::npos;
}

// The control: the copy loads what lies in its lib/wurzelix, so the stand-in shows itself there.
TEST(StageLoading, AnInstalledCopyLoadsTheStageBesideIt) {
  InstalledCopy real;
  real.stageFrom(REAL_STAGE);
  const PipedRun withReal = runPiped(kPolynomial, std::chrono::seconds(20), {real.program.string()});
  EXPECT_EQ(withReal.exitStatus, 0) << withReal.errors;
  EXPECT_TRUE(showsRootsOfTheRealStage(withReal.output)) << withReal.output;

  InstalledCopy standIn;
  standIn.stageFrom(STANDIN_STAGE);
  const PipedRun withStandIn = runPiped(kPolynomial, std::chrono::seconds(20), {standIn.program.string()});
  EXPECT_EQ(withStandIn.exitStatus, 0) << withStandIn.errors;
  EXPECT_NE(withStandIn.output.find(kStandInRoot), std::string::npos) << withStandIn.output;
}

// A library named like the stage on LD_LIBRARY_PATH or in the working directory is never loaded,
// by the build's program nor by an installed one.
TEST(StageLoading, NeitherLdLibraryPathNorTheWorkingDirectoryChoosesTheStage) {
  const fs::path standInFolder = fs::path(STANDIN_STAGE).parent_path();
  InstalledCopy installed;
  installed.stageFrom(REAL_STAGE);
  const fs::path elsewhere = fs::temp_directory_path();
  struct Case {
    const char* name;
    fs::path program;
    fs::path folder;
    fs::path libraryPath;
  };
  const std::array<Case, 4> cases{{
      {"build's program, stand-in on LD_LIBRARY_PATH", WURZELIX_BINARY, elsewhere, standInFolder},
      {"build's program, stand-in in the working directory", WURZELIX_BINARY, standInFolder, ""},
      {"installed program, stand-in on LD_LIBRARY_PATH", installed.program, elsewhere, standInFolder},
      {"installed program, stand-in in the working directory", installed.program, standInFolder, ""},
  }};
  for (const Case& c : cases) {
    const PipedRun run = runPiped(kPolynomial, std::chrono::seconds(20), runIn(c.folder, c.libraryPath, c.program));
    EXPECT_EQ(run.exitStatus, 0) << c.name << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << c.name;
    EXPECT_TRUE(showsRootsOfTheRealStage(run.output)) << c.name << ":\n" << run.output;
  }
}

// What lies where the stage should be, and the reason the line on standard error gives.
struct RefusedCase {
  const char* name;
  void (*place)(const InstalledCopy& copy);
  std::string reason;  // the start of the reason after "wurzelix: <file>: "
};

void PrintTo(const RefusedCase& refused, std::ostream* out) { *out << refused.name; }

const RefusedCase kRefusedCases[] = {
    {"Missing", [](const InstalledCopy&) {}, "No such file or directory"},
    {"Fifo", [](const InstalledCopy& copy) { ASSERT_EQ(mkfifo(copy.stage.c_str(), 0644), 0); },
     "not a regular file"},
    {"Directory", [](const InstalledCopy& copy) { fs::create_directory(copy.stage); },
     "a directory, not a library"},
    {"Truncated",
     [](const InstalledCopy& copy) {
       copy.stageFrom(REAL_STAGE);
       fs::resize_file(copy.stage, fs::file_size(copy.stage) / 2);  // a half-copied install
     },
     "file too short for its headers ("},
    {"OtherVersion", [](const InstalledCopy& copy) { copy.stageFrom(OTHER_VERSION_STAGE); },
     "interface version "},
    {"NoVersion", [](const InstalledCopy& copy) { copy.stageFrom(UNVERSIONED_STAGE); },
     "no interface version (wurzelixExactStageVersion)"},
    {"NotALibrary",
     [](const InstalledCopy& copy) {
       fs::copy_file("/bin/sh", copy.stage);  // an ELF file, but a program, not a library
       fs::resize_file(copy.stage, 4096);
     },
     "file too short for its headers ("},
};

class RefusedStage : public ::testing::TestWithParam<RefusedCase> {};

std::string errorLineStart(const InstalledCopy& copy) { return "wurzelix: " + copy.stage.string() + ": "; }

// The degree row with nothing typed in its field: the first screen is whole, and no key was read.
const std::string kEmptyDegreeRow = "Gib die Ordnung des Polynoms ein (2...10): n =                              ";

bool showsEmptyDegreeField(const std::string& screen) { return screen.find(kEmptyDegreeRow) != std::string::npos; }

// In a pipe, with nothing typed at all or with a whole polynomial waiting: the first screen, then
// the report of error 5 (not error 62 for the input that ended) before any key is read, status 5,
// and exactly one line on standard error.
TEST_P(RefusedStage, EndsAfterTheFirstScreenInAPipe) {
  InstalledCopy copy;
  GetParam().place(copy);
  for (const std::string& input : {std::string(), kPolynomial}) {
    const PipedRun run = runPiped(input, std::chrono::seconds(20), {copy.program.string()});
    ASSERT_FALSE(run.timedOut) << "the program hangs";
    EXPECT_EQ(run.exitStatus, 5) << run.output;
    EXPECT_NE(run.output.find(kTitle), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kIllegalCall), std::string::npos) << run.output;
    EXPECT_TRUE(showsEmptyDegreeField(run.output)) << "the whole first screen, no key read:\n" << run.output;
    const std::string start = errorLineStart(copy);
    EXPECT_TRUE(run.errors.starts_with(start + GetParam().reason)) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  }
}

// On a terminal: the first screen, then at once the report and the key prompt, nothing typed
// before; the key ends the program with status 5, the terminal as it was, and the line naming the
// file after the report in the shell.
TEST_P(RefusedStage, EndsAfterTheFirstScreenOnATerminal) {
  InstalledCopy copy;
  GetParam().place(copy);
  SessionOptions options;
  options.command = {copy.program.string()};
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  EXPECT_NE(session.screenText().find(kTitle), std::string::npos);
  EXPECT_NE(session.screenText().find(kIllegalCall), std::string::npos) << session.screenText();
  EXPECT_TRUE(showsEmptyDegreeField(session.screenText())) << session.screenText();
  EXPECT_EQ(session.typeUntilExit(" "), 5);
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.terminalModeChanges(), "");
  const std::string& out = session.output();
  const auto leave = out.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  const std::string afterRestore = out.substr(leave);
  const auto line = afterRestore.find(errorLineStart(copy) + GetParam().reason);
  EXPECT_NE(line, std::string::npos) << afterRestore;
  EXPECT_LT(afterRestore.find(kIllegalCall), line) << "the report first, then the line naming the file";
}

INSTANTIATE_TEST_SUITE_P(Stages, RefusedStage, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& refused) { return std::string(refused.param.name); });

// Standard output that cannot take the screen: a status that is not 0 and the system's reason.
TEST(OutputFailure, AFullDiskEndsWithStatus74AndTheReason) {
  const PipedRun run = runPiped(kPolynomial, std::chrono::seconds(20),
                                {"/bin/sh", "-c", "exec \"$0\" >/dev/full", WURZELIX_BINARY});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 74);
  EXPECT_EQ(run.errors, "wurzelix: standard output: No space left on device\n");
}

// A reader that has gone, as `| head -c 100` leaves it: status 141 and nothing on standard error.
// Fifty passes are more than the pipe holds, so the program writes after head has ended.
TEST(OutputFailure, AReaderThatHasGoneEndsQuietlyWith141) {
  std::string passes;
  for (int i = 0; i < 50; ++i) passes += kPolynomial + " \n";
  const PipedRun run = runPiped(passes, std::chrono::seconds(20),
                                {"/bin/bash", "-c", "\"$0\" | head -c 100 >/dev/null; exit \"${PIPESTATUS[0]}\"",
                                 WURZELIX_BINARY});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 141);
  EXPECT_EQ(run.errors, "");
}

// FLINT and GMP finding no memory in the stage: error 7 through the usual end, never their own
// message and abort. The stage here is built to refuse every allocation of the two.
TEST(StageOutOfMemory, EndsWithError7OnATerminal) {
  InstalledCopy copy;
  copy.stageFrom(FAILING_STAGE);
  SessionOptions options;
  options.command = {copy.program.string()};
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("2\r1\r-3\r2\r");
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  EXPECT_NE(session.screenText().find(kOutOfMemory), std::string::npos) << session.screenText();
  EXPECT_EQ(session.typeUntilExit(" "), 7);
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.terminalModeChanges(), "");
  EXPECT_EQ(session.output().find("FLINT"), std::string::npos);
  EXPECT_EQ(session.output().find("GNU MP"), std::string::npos);
}

TEST(StageOutOfMemory, EndsWithError7InAPipe) {
  InstalledCopy copy;
  copy.stageFrom(FAILING_STAGE);
  const PipedRun run = runPiped(kPolynomial, std::chrono::seconds(20), {copy.program.string()});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 7) << run.errors;
  EXPECT_NE(run.output.find(kOutOfMemory), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("FLINT"), std::string::npos);
  EXPECT_EQ(run.errors, "");
}

}  // namespace

// Under every limit on the address space, from one the program cannot even start with to one it
// runs with: the frame and the report of error 7 with the loader's line where the stage cannot be
// mapped, never error 5, another error or a fault.
TEST(StageOutOfMemory, ATightAddressSpaceGivesError7WhileLoading) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#else
  const std::string stageLine = std::string("wurzelix: ") + REAL_STAGE + ": ";  // the build's own
  int loadFailures = 0;
  int fullRuns = 0;
  for (int kib = 2048; kib <= 65536 && fullRuns == 0; kib += 1024) {
    const PipedRun run = runPiped(kPolynomial, std::chrono::seconds(20),
                                  {"/bin/sh", "-c", "ulimit -v \"$1\" && exec \"$0\"", WURZELIX_BINARY,
                                   std::to_string(kib)});
    ASSERT_FALSE(run.timedOut) << kib << " KiB";
    if (run.exitStatus == 127 && run.output.empty()) continue;  // the program itself cannot be mapped
    if (run.exitStatus == 0) {
      EXPECT_TRUE(showsRootsOfTheRealStage(run.output)) << kib << " KiB:\n" << run.output;
      ++fullRuns;
      continue;
    }
    ASSERT_EQ(run.exitStatus, 7) << kib << " KiB: " << run.errors << "\n" << run.output;
    EXPECT_NE(run.output.find(kTitle), std::string::npos) << kib << " KiB";
    EXPECT_NE(run.output.find(kOutOfMemory), std::string::npos) << kib << " KiB:\n" << run.output;
    EXPECT_TRUE(run.errors.starts_with(stageLine)) << kib << " KiB: " << run.errors;
    ++loadFailures;
  }
  EXPECT_GT(loadFailures, 0) << "no limit where the stage could not be loaded";
  EXPECT_EQ(fullRuns, 1) << "no limit the program ran with";
#endif
}
