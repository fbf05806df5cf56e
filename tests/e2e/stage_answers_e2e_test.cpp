// What the program does with the exact stage's answers, run through a pipe: a root beyond the
// double range ends the pass with "Überlauf" (status 6), and a stage that answers with other than
// degree roots is refused as a stage of another build ("Unzulässiger Funktionsaufruf", status 5)
// instead of leaving rows unwritten, and so is one with no proof for the roots, which the program
// names on standard error.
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

// The program laid out as installed in a scratch folder with `stageFile` as its stage, run through a
// pipe on `input`.
PipedRun runWithStage(const char* stageFile, const std::string& input) {
  std::string name = (fs::temp_directory_path() / "wurzelix-answers-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) return {};
  const fs::path root = fs::canonical(name);
  const fs::path program = root / "bin" / "wurzelix";
  const fs::path stage = root / "lib" / "wurzelix" / "libwurzelix-exact.so";
  fs::create_directories(program.parent_path());
  fs::create_directories(stage.parent_path());
  fs::copy_file(WURZELIX_BINARY, program);
  fs::copy_file(stageFile, stage);
  const PipedRun run = runPiped(input, std::chrono::seconds(20), {program.string()});
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return run;
}

// A stage that answers with one root fewer than the degree.
TEST(StageAnswers, AStageWithTooFewRootsIsRefused) {
  const PipedRun run = runWithStage(SHORT_STAGE, "2\n1\n-3\n2\n");
  EXPECT_EQ(run.exitStatus, 5) << run.output << run.errors;
  EXPECT_NE(run.output.find(kIllegalCall), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("(reell)"), std::string::npos) << "no row is shown";
}

// A stage with no proof for the roots: no row, error 5, and after the report a line on standard
// error that names the polynomial, each coefficient as its digits and power of ten.
TEST(StageAnswers, RootsWithoutAProofEndWithErrorFiveAndNameThePolynomial) {
  const PipedRun run = runWithStage(UNCERTIFIED_STAGE, "3\n2.5E-7\n0\n-3\n1E300\n");
  EXPECT_EQ(run.exitStatus, 5) << run.output << run.errors;
  EXPECT_NE(run.output.find(kIllegalCall), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("(reell)"), std::string::npos) << "no row is shown";
  EXPECT_EQ(run.output.find("hat die folgenden Nullstellen"), std::string::npos) << "no table is shown";
  EXPECT_NE(run.errors.find("wurzelix: the exact stage has no proof for the roots of the polynomial of degree 3, "
                            "coefficients highest power first: 25E-8 0 -3 1E300\n"),
            std::string::npos)
      << run.errors;
}

}  // namespace
