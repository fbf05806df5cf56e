// Which exact stage the program loads, and how it ends when it cannot: only the stage beside the
// program (lib/wurzelix below the bin folder, as installed) or the build's own, never one on
// LD_LIBRARY_PATH or in the working directory; a missing or damaged stage ends the program right
// after the first screen, before any key is read, with one line on standard error naming the
// file. And the ends when standard output cannot be written, when the stage finds no memory, and
// when a signal comes while the stage computes.
#include <elf.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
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

  // `below`: a folder inside the scratch one that holds bin and lib.
  explicit InstalledCopy(const fs::path& below = {}) {
    std::string name = (fs::temp_directory_path() / "wurzelix-stage-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root = fs::canonical(name);  // the program names the stage by its real path
    program = root / below / "bin" / "wurzelix";
    stage = root / below / "lib" / "wurzelix" / "libwurzelix-exact.so";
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

// Flips bit 48 of the memory size of the stage's last loadable segment (its data and bss).
void damageLastSegmentSize(const fs::path& stage) {
  std::FILE* file = std::fopen(stage.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  Elf64_Ehdr header{};
  ASSERT_EQ(std::fread(&header, sizeof header, 1, file), 1u);
  long last = -1;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    const long at = static_cast<long>(header.e_phoff) + i * header.e_phentsize;
    ASSERT_EQ(std::fseek(file, at, SEEK_SET), 0);
    ASSERT_EQ(std::fread(&segment, sizeof segment, 1, file), 1u);
    if (segment.p_type == PT_LOAD) last = at;
  }
  ASSERT_GE(last, 0);
  const long sizeByte6 = last + static_cast<long>(offsetof(Elf64_Phdr, p_memsz)) + 6;
  ASSERT_EQ(std::fseek(file, sizeByte6, SEEK_SET), 0);
  const int byte = std::fgetc(file);
  ASSERT_EQ(std::fseek(file, sizeByte6, SEEK_SET), 0);
  std::fputc(byte ^ 1, file);
  std::fclose(file);
}

// Makes the stage's last loadable segment 64 KiB and a few bytes longer, in the file and in memory:
// its headers and section table still fit, but the segment runs past the end of the file, where the
// loader's mapping would fault on the first page it touches.
void growLastSegmentPastTheEnd(const fs::path& stage) {
  std::FILE* file = std::fopen(stage.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  Elf64_Ehdr header{};
  ASSERT_EQ(std::fread(&header, sizeof header, 1, file), 1u);
  long last = -1;
  Elf64_Phdr lastSegment{};
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    const long at = static_cast<long>(header.e_phoff) + i * header.e_phentsize;
    ASSERT_EQ(std::fseek(file, at, SEEK_SET), 0);
    ASSERT_EQ(std::fread(&segment, sizeof segment, 1, file), 1u);
    if (segment.p_type == PT_LOAD) {
      last = at;
      lastSegment = segment;
    }
  }
  ASSERT_GE(last, 0);
  const std::uint64_t size = fs::file_size(stage);
  ASSERT_LE(lastSegment.p_offset + lastSegment.p_filesz, size);
  const std::uint64_t growth = size - (lastSegment.p_offset + lastSegment.p_filesz) + 65536 + 8;
  lastSegment.p_filesz += growth;
  lastSegment.p_memsz += growth;
  ASSERT_EQ(std::fseek(file, last, SEEK_SET), 0);
  ASSERT_EQ(std::fwrite(&lastSegment, sizeof lastSegment, 1, file), 1u);
  std::fclose(file);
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
    // One bit of the last segment's size in memory changed: a span no address space holds. The
    // loader cannot map it, and that is a damaged stage, not a lack of memory.
    {"DamagedProgramHeader",
     [](const InstalledCopy& copy) {
       copy.stageFrom(REAL_STAGE);
       damageLastSegmentSize(copy.stage);
     },
     "failed to map segment from shared object"},
    {"SymbolicLink",
     [](const InstalledCopy& copy) { fs::create_symlink(REAL_STAGE, copy.stage); },
     "a symbolic link, not a library"},
    {"SegmentPastTheEnd",
     [](const InstalledCopy& copy) {
       copy.stageFrom(REAL_STAGE);
       growLastSegmentPastTheEnd(copy.stage);
     },
     "file too short for its headers ("},
};

class RefusedStage : public ::testing::TestWithParam<RefusedCase> {};

std::string errorLineStart(const InstalledCopy& copy) { return "wurzelix: " + copy.stage.string() + ": "; }

// The lines on standard error, each without its line end; a last one without it is kept as is.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Standard error after a refused stage: the report as the program's line, then the line that names
// the file (or folder) and the reason.
void expectReportAndReason(const PipedRun& run, const std::string& report, const std::string& reasonStart) {
  const std::vector<std::string> lines = linesOf(run.errors);
  ASSERT_EQ(lines.size(), 2u) << run.errors;
  EXPECT_TRUE(run.errors.ends_with("\n")) << run.errors;
  EXPECT_TRUE(lines[0].starts_with("wurzelix: " + report)) << lines[0];
  EXPECT_EQ(lines[0].size(), std::string("wurzelix: ").size() + report.size() + 9) << lines[0];
  EXPECT_TRUE(lines[1].starts_with(reasonStart)) << lines[1];
}

// The degree row with nothing typed in its field: the first screen is whole, and no key was read.
const std::string kEmptyDegreeRow = "Gib die Ordnung des Polynoms ein (2...10): n =                              ";

bool showsEmptyDegreeField(const std::string& screen) { return screen.find(kEmptyDegreeRow) != std::string::npos; }

// In a pipe, with nothing typed at all or with a whole polynomial waiting: the first screen, then
// the report of error 5 (not error 62 for the input that ended) before any key is read, status 5,
// and on standard error the report, then the line naming the file.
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
    expectReportAndReason(run, kIllegalCall, errorLineStart(copy) + GetParam().reason);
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

// Keys typed before the start are the user's typing, not an answer to the key prompt: with the
// stage missing, a polynomial typed while the program starts leaves the report and the key prompt
// standing until a key comes after them.
TEST(RefusedStageTypedAhead, KeysTypedBeforeTheStartDoNotEndTheKeyPrompt) {
  InstalledCopy copy;  // no stage beside the program
  SessionOptions options;
  options.command = {"/bin/sh", "-c", "read -r go && exec \"$0\"", copy.program.string()};
  VtermSession session(options);
  session.type("go\r2\r1\r-3\r2\r");
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  EXPECT_TRUE(showsEmptyDegreeField(session.screenText())) << session.screenText();
  ASSERT_TRUE(session.waitForKeyWait());
  EXPECT_FALSE(session.exited()) << "the keys typed ahead ended the key prompt";
  EXPECT_EQ(session.typeUntilExit(" "), 5);
  EXPECT_EQ(session.terminalModeChanges(), "");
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
  const std::vector<std::string> lines = linesOf(run.errors);
  ASSERT_EQ(lines.size(), 1u) << run.errors;
  EXPECT_TRUE(lines[0].starts_with("wurzelix: " + kOutOfMemory)) << run.errors;
}

// Who may have written the stage: the file and every folder from it up to the one it shares with
// the program must be owned by root or the user running the program and writable by no one else,
// but for a folder whose sticky bit keeps others from renaming what they do not own, and but for
// those who may change the program itself (its file, its folders below the shared one) anyway. Another user
// is made by chown, which needs root (as the tests run in CI); without it those cases are skipped.
constexpr uid_t kOtherUser = 12345;

struct TrustCase {
  const char* name;
  // Changes the copy; false when it cannot (no root to give a file away).
  bool (*change)(const InstalledCopy& copy);
  const char* refused;  // the path below the copy's root named in the line; nullptr: accepted
  std::string reason;
  bool nested = false;  // the copy's bin and lib one folder deeper: the root lies above the shared one
};

bool giveAway(const fs::path& path) { return chown(path.c_str(), kOtherUser, static_cast<gid_t>(-1)) == 0; }

// The folders `below` the copy's root ("" the root itself) given `mode`.
bool openAlike(const InstalledCopy& copy, std::initializer_list<const char*> below, mode_t mode) {
  for (const char* folder : below) {
    if (chmod((copy.root / folder).c_str(), mode) != 0) return false;
  }
  return true;
}

void PrintTo(const TrustCase& trust, std::ostream* out) { *out << trust.name; }

const TrustCase kTrustCases[] = {
    {"StageWritableByOthers", [](const InstalledCopy& c) { return chmod(c.stage.c_str(), 0757) == 0; },
     "lib/wurzelix/libwurzelix-exact.so", "writable by its group or others"},
    {"StageWritableByItsGroup", [](const InstalledCopy& c) { return chmod(c.stage.c_str(), 0775) == 0; },
     "lib/wurzelix/libwurzelix-exact.so", "writable by its group or others"},
    {"StageOfAnotherUser", [](const InstalledCopy& c) { return giveAway(c.stage); },
     "lib/wurzelix/libwurzelix-exact.so", "owned by uid 12345, neither root nor the user running the program"},
    {"FolderWritableByOthers",
     [](const InstalledCopy& c) { return chmod(c.stage.parent_path().c_str(), 0777) == 0; }, "lib/wurzelix",
     "a folder writable by its group or others"},
    {"FolderAboveWritableByItsGroup",
     [](const InstalledCopy& c) { return chmod((c.root / "lib").c_str(), 0775) == 0; }, "lib",
     "a folder writable by its group or others"},
    {"SharedFolderWritableByOthers", [](const InstalledCopy& c) { return chmod(c.root.c_str(), 0777) == 0; },
     "", "a folder writable by its group or others"},
    {"FolderOfAnotherUser", [](const InstalledCopy& c) { return giveAway(c.root / "lib"); }, "lib",
     "owned by uid 12345, neither root nor the user running the program"},
    {"StickyFolderOfAnotherUser",
     [](const InstalledCopy& c) { return chmod(c.stage.parent_path().c_str(), 01777) == 0 && giveAway(c.stage.parent_path()); },
     "lib/wurzelix", "owned by uid 12345, neither root nor the user running the program"},
    // A folder on the way that is a link to another: no link is followed below the shared folder.
    {"FolderALink",
     [](const InstalledCopy& c) {
       const fs::path folder = c.stage.parent_path();
       fs::rename(folder, c.root / "elsewhere");
       fs::create_directory_symlink(c.root / "elsewhere", folder);
       return true;
     },
     "lib/wurzelix", "Not a directory"},
    // A sticky folder writable by all, as /tmp, keeps what its user owns: accepted.
    {"StickyFolderOfTheUser",
     [](const InstalledCopy& c) { return chmod(c.stage.parent_path().c_str(), 01777) == 0; }, nullptr, ""},
    {"StickySharedFolder", [](const InstalledCopy& c) { return chmod(c.root.c_str(), 01777) == 0; }, nullptr, ""},
    // Above the folder the stage shares with the program nothing is looked at (a clone's parents).
    {"FolderAboveTheSharedOneWritableByOthers",
     [](const InstalledCopy& c) { return chmod(c.root.c_str(), 0777) == 0; }, nullptr, "", true},
    // The program's own bin folder of another user does not decide which stage is loaded.
    {"BinFolderOfAnotherUser", [](const InstalledCopy& c) { return giveAway(c.program.parent_path()); }, nullptr, ""},
    // Whoever may change the program may change the stage as well: a tree that its group may write
    // alike, as a prefix of group staff is, runs; a stage folder more open than the program's does not.
    {"TreeWritableByItsGroupAlike", [](const InstalledCopy& c) { return openAlike(c, {"", "lib", "bin"}, 0775); },
     nullptr, ""},
    {"StageFolderAloneWritableByItsGroup",
     [](const InstalledCopy& c) { return chmod(c.stage.parent_path().c_str(), 0775) == 0; }, "lib/wurzelix",
     "a folder writable by its group or others (by group "},
    {"StageFolderWritableByAllInATreeOfItsGroup",
     [](const InstalledCopy& c) {
       return openAlike(c, {"", "lib", "bin"}, 0775) && chmod(c.stage.parent_path().c_str(), 0777) == 0;
     },
     "lib/wurzelix", "a folder writable by its group or others (by every user), though the program and its folders are not"},
    {"FolderOfAnotherGroupInATreeOfItsGroup",
     [](const InstalledCopy& c) {
       return openAlike(c, {"", "lib", "bin"}, 0775) && chown((c.root / "lib").c_str(), static_cast<uid_t>(-1), kOtherUser) == 0;
     },
     "lib", "a folder writable by its group or others (by group 12345), though the program and its folders are not"},
    {"StageWritableByItsGroupAsTheProgramIs",
     [](const InstalledCopy& c) { return chmod(c.program.c_str(), 0775) == 0 && chmod(c.stage.c_str(), 0775) == 0; },
     nullptr, ""},
    {"ProgramAndStageOfAnotherUser", [](const InstalledCopy& c) { return giveAway(c.program) && giveAway(c.stage); },
     nullptr, ""},
    {"StageOfAnotherUserThanTheProgramsFolder",
     [](const InstalledCopy& c) {
       return giveAway(c.program.parent_path()) && chown(c.stage.c_str(), kOtherUser + 1, static_cast<gid_t>(-1)) == 0;
     },
     "lib/wurzelix/libwurzelix-exact.so", "owned by uid 12346, neither root nor the user running the program"},
    {"BinFolderWritableByAll",
     [](const InstalledCopy& c) {
       return chmod(c.program.parent_path().c_str(), 0777) == 0 && chmod(c.stage.parent_path().c_str(), 0777) == 0;
     },
     nullptr, ""},
    // A sticky bin folder keeps others from replacing the program: it opens nothing on the stage's side.
    {"StageFolderWritableByAllBesideAStickyBinFolder",
     [](const InstalledCopy& c) {
       return chmod(c.program.parent_path().c_str(), 01777) == 0 && chmod(c.stage.parent_path().c_str(), 0777) == 0;
     },
     "lib/wurzelix", "a folder writable by its group or others (by every user)"},
};

class StageTrust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(StageTrust, RefusesWhatOthersCouldHaveWritten) {
  const TrustCase& trust = GetParam();
  InstalledCopy copy(trust.nested ? "inner" : "");
  copy.stageFrom(REAL_STAGE);
  if (!trust.change(copy)) GTEST_SKIP() << "giving a file to another user needs root";
  const PipedRun run = runPiped(kPolynomial, std::chrono::seconds(20), {copy.program.string()});
  ASSERT_FALSE(run.timedOut);
  if (trust.refused == nullptr) {
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(showsRootsOfTheRealStage(run.output)) << run.output;
    return;
  }
  EXPECT_EQ(run.exitStatus, 5) << run.errors;
  EXPECT_NE(run.output.find(kIllegalCall), std::string::npos) << run.output;
  EXPECT_TRUE(showsEmptyDegreeField(run.output)) << "the whole first screen, no key read:\n" << run.output;
  const fs::path named = *trust.refused == '\0' ? copy.root : copy.root / trust.refused;
  expectReportAndReason(run, kIllegalCall, "wurzelix: " + named.string() + ": " + trust.reason);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageTrust, ::testing::ValuesIn(kTrustCases),
                         [](const auto& trust) { return std::string(trust.param.name); });

// The program opens its stage through /proc (its own file's name, the descriptor it checked): where
// /proc cannot be used the reason names it, not the loader's "cannot open shared object file". In
// a mount namespace of the test's own, an empty file system over /proc, once bare and once holding
// only the link to the program, so that the descriptor's name is all that is missing.
TEST(StageLoading, WithoutAUsableProcTheReasonNamesIt) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer reads /proc/self/maps as the program starts";
#else
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace of its own here (needs root)";
  struct Case {
    const char* name;
    std::string prepare;  // shell commands run on the empty /proc, the program as $0
    std::string reason;   // how the line after the report starts
    std::string cause;    // what the line says further on
  };
  const std::string descriptor = std::string("wurzelix: ") + REAL_STAGE + ": /proc/self/fd/";
  const std::string links = "mkdir -p /proc/self/fd && ln -s \"$0\" /proc/self/exe";
  const std::array<Case, 3> cases{{
      {"an empty /proc", "true", "wurzelix: /proc/self/exe: No such file or directory", ""},
      {"/proc with the program's link alone", links, descriptor, ": No such file or directory ("},
      // Every descriptor's name a link to the stand-in: what such a /proc names is not what was checked.
      {"/proc naming another file",
       links + " && for n in $(seq 0 63); do ln -s " + STANDIN_STAGE + " /proc/self/fd/$n; done", descriptor,
       ": not the file opened ("},
  }};
  for (const Case& c : cases) {
    const std::string inner = "mount -t tmpfs none /proc || exit 77; " + c.prepare + " && exec \"$0\"";
    const PipedRun run = runPiped(kPolynomial, std::chrono::seconds(20),
                                  {"/bin/sh", "-c", "exec unshare -m /bin/sh -c \"$1\" \"$0\"", WURZELIX_BINARY, inner});
    ASSERT_FALSE(run.timedOut) << c.name;
    if (run.exitStatus == 77) GTEST_SKIP() << "no file system can be mounted over /proc here";
    EXPECT_EQ(run.exitStatus, 5) << c.name << ": " << run.errors;
    EXPECT_TRUE(showsEmptyDegreeField(run.output)) << c.name << ":\n" << run.output;
    expectReportAndReason(run, kIllegalCall, c.reason);
    const std::string line = linesOf(run.errors).back();
    EXPECT_NE(line.find(c.cause), std::string::npos) << c.name << ": " << line;
    EXPECT_EQ(line.find("shared object"), std::string::npos) << c.name << ": " << line;
  }
#endif
}

// The stage exchanged while programs start, by atomic renames as an upgrade or an attacker makes
// them: in turn a FIFO, a copy cut in half and the stage itself. Each start loads what it checked:
// it runs (and ends at the end of its empty input, error 62) or ends with error 5 and the line
// naming the file; none waits for a writer of the FIFO and none faults on the cut copy.
TEST(StageLoading, AStageExchangedWhileTheProgramStartsIsLoadedAsChecked) {
  InstalledCopy copy;
  const fs::path folder = copy.stage.parent_path();
  const fs::path whole = folder / "whole";
  const fs::path cut = folder / "cut";
  const fs::path fifo = folder / "fifo";
  fs::copy_file(REAL_STAGE, whole);
  fs::copy_file(REAL_STAGE, cut);
  fs::resize_file(cut, fs::file_size(cut) / 2);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::copy_file(REAL_STAGE, copy.stage);
  std::atomic<bool> running{true};
  std::thread exchanger([&] {
    const fs::path next = folder / "next";
    for (unsigned turn = 0; running; ++turn) {
      const fs::path& source = turn % 3 == 0 ? fifo : turn % 3 == 1 ? cut : whole;
      if (link(source.c_str(), next.c_str()) != 0) continue;
      rename(next.c_str(), copy.stage.c_str());
    }
  });
  const std::string line = errorLineStart(copy);
  int loaded = 0;
  int refused = 0;
  for (int start = 0; start < 60; ++start) {
    const PipedRun run = runPiped("", std::chrono::seconds(10), {copy.program.string()});
    ASSERT_FALSE(run.timedOut) << "start " << start << " hangs";
    ASSERT_TRUE(run.exitStatus == 62 || run.exitStatus == 5) << "start " << start << ": " << run.exitStatus << "\n"
                                                              << run.errors;
    if (run.exitStatus == 62) {
      ++loaded;
      continue;
    }
    ++refused;
    const std::vector<std::string> lines = linesOf(run.errors);
    ASSERT_EQ(lines.size(), 2u) << run.errors;
    EXPECT_TRUE(lines[0].starts_with("wurzelix: " + kIllegalCall)) << lines[0];
    EXPECT_TRUE(lines[1].starts_with(line + "not a regular file") ||
                lines[1].starts_with(line + "file too short for its headers"))
        << lines[1];
  }
  running = false;
  exchanger.join();
  EXPECT_GT(loaded + refused, 0);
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
    expectReportAndReason(run, kOutOfMemory, stageLine);
    ++loadFailures;
  }
  EXPECT_GT(loadFailures, 0) << "no limit where the stage could not be loaded";
  EXPECT_EQ(fullRuns, 1) << "no limit the program ran with";
#endif
}

namespace {

// 1E-300 x^10 + x - 1: nine roots far out and one near 1, which the exact stage pins at high
// precision; it needs memory after the stage is loaded.
const std::string kDegreeTen = "10\n1E-300\n0\n0\n0\n0\n0\n0\n0\n0\n1\n-1\n";

[[maybe_unused]] PipedRun runWithAddressSpace(int kib) {
  return runPiped(kDegreeTen, std::chrono::seconds(20),
                  {"/bin/sh", "-c", "ulimit -v \"$1\" && exec \"$0\"", WURZELIX_BINARY, std::to_string(kib)});
}

// What /proc says of the program's address space now, in KiB.
[[maybe_unused]] long addressSpaceOf(pid_t pid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (file == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "VmSize: %ld kB", &kib) == 1) break;
  }
  std::fclose(file);
  return kib;
}

}  // namespace

// Every limit on the address space over the last half MiB below what a degree-10 pass needs, where
// the stage loads and then computes: each run ends well, or with error 7 and its report, on the
// screen and as the program's line on standard error, never silently and never by a signal. The
// end after a failure needs no memory. The limit a whole run needs is found first, by halving.
TEST(OutOfMemory, EveryStatus7InAPipeComesWithItsReport) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#else
  int low = 8 * 1024;  // too little even to start
  int high = 256 * 1024;
  ASSERT_EQ(runWithAddressSpace(high).exitStatus, 0);
  while (high - low > 4) {
    const int middle = (low + high) / 2;
    (runWithAddressSpace(middle).exitStatus == 0 ? high : low) = middle;
  }
  int reports = 0;
  for (int kib = high - 4; kib >= high - 512; kib -= 4) {
    const PipedRun run = runWithAddressSpace(kib);
    ASSERT_FALSE(run.timedOut) << kib << " KiB";
    if (run.exitStatus == 0) continue;
    ASSERT_EQ(run.exitStatus, 7) << kib << " KiB: " << run.errors;
    EXPECT_NE(run.output.find(kTitle), std::string::npos) << kib << " KiB";
    EXPECT_NE(run.output.find(kOutOfMemory), std::string::npos) << kib << " KiB:\n" << run.output;
    EXPECT_TRUE(run.errors.starts_with("wurzelix: " + kOutOfMemory)) << kib << " KiB: " << run.errors;
    ++reports;
  }
  EXPECT_GT(reports, 0) << "no limit below " << high << " KiB failed";
#endif
}

namespace {

// After the key that ends the report of error 7: the terminal as it was, and the report's line
// written after it was given back. The sanitizer build skips the tests that use it.
[[maybe_unused]] void expectGivenBackWithTheReportLine(const VtermSession& session) {
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.terminalModeChanges(), "");
  const std::string& out = session.output();
  const auto leave = out.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_NE(out.find("wurzelix: " + kOutOfMemory, leave), std::string::npos) << out.substr(leave);
}

}  // namespace

// On a terminal, a limit set after the first frame, at the address space the program has then and
// a little more: the pass that needs memory ends with the report of error 7 and the key prompt on
// the screen, the terminal given back, and the report's line after it.
TEST(OutOfMemory, ALimitSetAfterTheFirstFrameEndsWithTheReportOnATerminal) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#else
  for (const long extra : {0L, 64L, 256L}) {
    VtermSession session;
    ASSERT_TRUE(session.waitForText(kDegreePrompt));
    ASSERT_TRUE(session.waitForKeyWait());
    const long now = addressSpaceOf(session.pid());
    ASSERT_GT(now, 0);
    const rlimit limit{static_cast<rlim_t>((now + extra) * 1024), static_cast<rlim_t>((now + extra) * 1024)};
    ASSERT_EQ(prlimit(session.pid(), RLIMIT_AS, &limit, nullptr), 0);
    std::string typed = kDegreeTen;
    for (char& c : typed) c = c == '\n' ? '\r' : c;
    session.type(typed);
    ASSERT_TRUE(session.waitForText(kKeyPrompt)) << extra << " KiB more:\n" << session.screenText();
    EXPECT_NE(session.screenText().find(kOutOfMemory), std::string::npos) << session.screenText();
    EXPECT_EQ(session.typeUntilExit(" "), 7);
    expectGivenBackWithTheReportLine(session);
  }
#endif
}

// The stage finds no memory and the program has none left either, not a byte in its allocator nor
// any address space to map more: the end after the failure still writes its report on the screen,
// shows the key prompt on a terminal, gives the terminal back and writes the report's line.
TEST(OutOfMemory, TheEndNeedsNoMemoryInAPipe) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer's allocator cannot run without address space";
#else
  InstalledCopy copy;
  copy.stageFrom(STARVING_STAGE);
  const PipedRun run = runPiped(kPolynomial, std::chrono::seconds(20), {copy.program.string()});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 7) << run.errors;
  EXPECT_NE(run.output.find(kTitle), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(kOutOfMemory), std::string::npos) << run.output;
  const std::vector<std::string> lines = linesOf(run.errors);
  ASSERT_EQ(lines.size(), 1u) << run.errors;
  EXPECT_TRUE(lines[0].starts_with("wurzelix: " + kOutOfMemory)) << run.errors;
#endif
}

// Also in a window too low for the screen, which then shows the part down to the cursor row.
TEST(OutOfMemory, TheEndNeedsNoMemoryOnATerminal) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer's allocator cannot run without address space";
#else
  for (const int rows : {50, 10}) {
    InstalledCopy copy;
    copy.stageFrom(STARVING_STAGE);
    SessionOptions options;
    options.command = {copy.program.string()};
    VtermSession session(options);
    ASSERT_TRUE(session.waitForText(kDegreePrompt));
    if (rows < 50) {
      session.resize(rows, 80);  // made too small during the pass: the keys still go to the entry
      ASSERT_TRUE(session.waitForText("Bitte das Fenster")) << session.screenText();
    }
    ASSERT_TRUE(session.waitForKeyWait());
    session.type("2\r1\r-3\r2\r");
    ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
    EXPECT_NE(session.screenText().find(kOutOfMemory), std::string::npos) << session.screenText();
    EXPECT_EQ(session.typeUntilExit("\x1b[A"), 7);
    expectGivenBackWithTheReportLine(session);
  }
#endif
}

namespace {

// The signals each of the program's threads holds back (SigBlk in /proc), by the name the thread
// gives itself.
std::multimap<std::string, std::uint64_t> blockedSignalsOfThreads(pid_t pid) {
  std::multimap<std::string, std::uint64_t> blocked;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
    std::FILE* file = std::fopen((task.path() / "status").c_str(), "r");
    if (file == nullptr) continue;
    char line[256];
    char name[64] = "";
    unsigned long long mask = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
      std::sscanf(line, "Name: %63s", name);
      if (std::sscanf(line, "SigBlk: %llx", &mask) == 1) break;
    }
    std::fclose(file);
    blocked.emplace(task.path().filename() == std::to_string(pid) ? "main" : name, mask);
  }
  return blocked;
}

bool holdsBack(std::uint64_t mask, int signalNumber) { return ((mask >> (signalNumber - 1)) & 1) != 0; }

// The program with a stage that takes 20 s, at work on x^2 - 3x + 2: the echo stands, no table.
struct SlowStageSession {
  InstalledCopy copy;
  std::unique_ptr<VtermSession> session;

  SlowStageSession() {
    copy.stageFrom(SLOW_STAGE);
    SessionOptions options;
    options.command = {copy.program.string()};
    session = std::make_unique<VtermSession>(options);
    EXPECT_TRUE(session->waitForText(kDegreePrompt));
    session->type("2\r1\r-3\r2\r");
    EXPECT_TRUE(session->waitForText("y = x^2 -3x +2")) << session->screenText();
    session->waitQuiet();
    EXPECT_EQ(session->screenText().find("Nullstellen:"), std::string::npos) << "the stage has answered";
  }
};

void expectTerminalGivenBack(const VtermSession& session) {
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.terminalModeChanges(), "");
}

}  // namespace

// While the stage computes, a signal from outside ends the program at once, the terminal given
// back, although the stage would take 20 s more. The signals reach the program's own thread, whose
// handlers give the terminal back: every other thread (Bairstow's, beside the stage) holds them
// back, but not the faults, which a thread can only take itself.
TEST(SlowStage, ASignalWhileTheStageComputesGivesTheTerminalBackAtOnce) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SlowStageSession slow;
    VtermSession& session = *slow.session;
    // A sanitizer's runtime may have threads of its own; the program has its own and Bairstow's.
    const std::multimap<std::string, std::uint64_t> threads = blockedSignalsOfThreads(session.pid());
    EXPECT_EQ(threads.count("main"), 1u);
    EXPECT_EQ(threads.count("bairstow"), 1u) << "no thread beside the program's own";
    for (const auto& [thread, blocked] : threads) {
      if (thread != "main" && thread != "bairstow") continue;
      const bool own = thread == "main";
      for (const int outside : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGUSR1, SIGALRM}) {
        EXPECT_EQ(holdsBack(blocked, outside), !own) << sigabbrev_np(outside) << " " << thread;
      }
      for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        EXPECT_FALSE(holdsBack(blocked, fault)) << sigabbrev_np(fault) << " " << thread;
      }
    }
    session.signal(signalNumber);
    EXPECT_EQ(session.waitExit(std::chrono::seconds(5)), 128 + signalNumber) << sigabbrev_np(signalNumber);
    expectTerminalGivenBack(session);
  }
}

// A stop while the stage computes gives the terminal back, and a continue takes it again (the
// screen is drawn anew once the pass goes on).
TEST(SlowStage, AStopWhileTheStageComputesGivesTheTerminalBack) {
  SlowStageSession slow;
  VtermSession& session = *slow.session;
  session.signal(SIGTSTP);
  session.waitQuiet();
  expectTerminalGivenBack(session);
  session.signal(SIGCONT);
  EXPECT_TRUE(session.waitUntil([](const VtermSession& s) { return s.altScreen(); }));
  EXPECT_FALSE(session.cursorVisible());
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitExit(std::chrono::seconds(5)), 128 + SIGTERM);
  expectTerminalGivenBack(session);
}
