// Every test starts from the parser's state at load.
#pragma once

#include <satutil/argpar.h>

#include <gtest/gtest.h>

class ArgparFixture : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    argpar_ostream = nullptr;
    argpar_program_name = nullptr;
    argpar_program_version = nullptr;
    argpar_program_version_hook = nullptr;
  }
};
