// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The unit tests' main: GoogleTest's own, but for the lines of a failure or
// a skip, which the program prints itself. GoogleTest's printer also hands
// each such line to a debugger on Windows (OutputDebugString), which raises
// an exception to do it; 32-bit Wine under qemu-user cannot return from
// that exception, and the run died at the first case that failed or
// skipped. Everything else, and the lines' text, is GoogleTest's.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

class TStampante final : public testing::TestEventListener {
 public:
  explicit TStampante(testing::TestEventListener* altro) : altro_(altro) {}

  void OnTestProgramStart(const testing::UnitTest& prova) override {
    altro_->OnTestProgramStart(prova);
  }
  void OnTestIterationStart(const testing::UnitTest& prova, int giro) override {
    altro_->OnTestIterationStart(prova, giro);
  }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& prova) override {
    altro_->OnEnvironmentsSetUpStart(prova);
  }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& prova) override {
    altro_->OnEnvironmentsSetUpEnd(prova);
  }
  // GoogleTest's printer answers one of the two names of a suite's start
  // and end, the old one where it is still built: both are passed on.
  void OnTestSuiteStart(const testing::TestSuite& gruppo) override {
    altro_->OnTestSuiteStart(gruppo);
  }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
  void OnTestCaseStart(const testing::TestCase& gruppo) override {
    altro_->OnTestCaseStart(gruppo);
  }
  void OnTestCaseEnd(const testing::TestCase& gruppo) override {
    altro_->OnTestCaseEnd(gruppo);
  }
#endif
  void OnTestStart(const testing::TestInfo& caso) override {
    altro_->OnTestStart(caso);
  }
  void OnTestDisabled(const testing::TestInfo& caso) override {
    altro_->OnTestDisabled(caso);
  }
  // As GoogleTest writes it ("file:line: Failure", then the message),
  // to standard output only.
  void OnTestPartResult(const testing::TestPartResult& esito) override {
    if (esito.type() == testing::TestPartResult::kSuccess) return;
    const char* file = esito.file_name() ? esito.file_name() : "unknown file";
    const char* tipo = esito.skipped() ? "Skipped" : "Failure";
    if (esito.line_number() >= 0) {
      std::printf("%s:%d: %s\n%s\n", file, esito.line_number(), tipo,
                  esito.message());
    } else {
      std::printf("%s: %s\n%s\n", file, tipo, esito.message());
    }
    // Out before whatever the case does next, which may end the program.
    static_cast<void>(std::fflush(stdout));
  }
  void OnTestEnd(const testing::TestInfo& caso) override {
    altro_->OnTestEnd(caso);
  }
  void OnTestSuiteEnd(const testing::TestSuite& gruppo) override {
    altro_->OnTestSuiteEnd(gruppo);
  }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& prova) override {
    altro_->OnEnvironmentsTearDownStart(prova);
  }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& prova) override {
    altro_->OnEnvironmentsTearDownEnd(prova);
  }
  void OnTestIterationEnd(const testing::UnitTest& prova, int giro) override {
    altro_->OnTestIterationEnd(prova, giro);
  }
  void OnTestProgramEnd(const testing::UnitTest& prova) override {
    altro_->OnTestProgramEnd(prova);
  }

 private:
  std::unique_ptr<testing::TestEventListener> altro_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::TestEventListeners& ascoltatori =
      testing::UnitTest::GetInstance()->listeners();
  testing::TestEventListener* stampante =
      ascoltatori.Release(ascoltatori.default_result_printer());
  if (stampante != nullptr) ascoltatori.Append(new TStampante(stampante));
  return RUN_ALL_TESTS();
}
