// What the program does with the exact stage's answers, run through a pipe: a root beyond the
// double range ends the pass with "Überlauf" (status 6), and a stage that answers with other than
// degree roots is refused as a stage of another build ("Unzulässiger Funktionsaufruf", status 5)
// instead of leaving rows unwritten.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "vterm_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kOverflowReport = "\u00dcberlauf in Modul WURZELIX an Adresse ";
const std::string kIllegalCall = "Unzul\u00e4ssiger Funktionsaufruf in Modul WURZELIX an Adresse ";

// 0.5 x^2 - 1.7E308 x: the roots 0 and 3.4E308, beyond the largest double.
TEST(StageAnswers, ARootBeyondTheDoubleRangeEndsWithOverflow) {
  const PipedRun run = runPiped("2\n0.5\n-1.7E308\n0\n", std::chrono::seconds(20));
  EXPECT_EQ(run.exitStatus, 6) << run.output << run.errors;
  EXPECT_NE(run.output.find(kOverflowReport), std::string::npos) << run.output;
}

// The program laid out as installed in a scratch folder, with a stage that answers with one root
// fewer than the degree.
TEST(StageAnswers, AStageWithTooFewRootsIsRefused) {
  std::string name = (fs::temp_directory_path() / "wurzelix-answers-XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path root = fs::canonical(name);
  const fs::path program = root / "bin" / "wurzelix";
  const fs::path stage = root / "lib" / "wurzelix" / "libwurzelix-exact.so";
  fs::create_directories(program.parent_path());
  fs::create_directories(stage.parent_path());
  fs::copy_file(WURZELIX_BINARY, program);
  fs::copy_file(SHORT_STAGE, stage);
  const PipedRun run = runPiped("2\n1\n-3\n2\n", std::chrono::seconds(20), {program.string()});
  std::error_code ignored;
  fs::remove_all(root, ignored);
  EXPECT_EQ(run.exitStatus, 5) << run.output << run.errors;
  EXPECT_NE(run.output.find(kIllegalCall), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("(reell)"), std::string::npos) << "no row is shown";
}

}  // namespace
