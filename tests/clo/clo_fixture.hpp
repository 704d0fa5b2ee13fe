// A fresh option list per test, with the process-wide switches and texts of
// the options subsystem at their load-time values before and after.
#pragma once

#include <satutil/clo.h>

#include <string>
#include <vector>

#include "support.hpp"

namespace clo_test {

inline void resetCloSettings() {
  clo_setIgnoreKeyCase(1);
  clo_setEnableDumpOptions(1);
  clo_setEnableParOption(1);
  clo_setEnableExtraOptions(0);
  clo_setEnablePositionOptions(0);
  clo_setSelectOptionKeys(nullptr);
  clo_setHelpStr(nullptr);
  clo_setVersion(nullptr);
  clo_clearXmlProgramMetadata();
}

class CloTest : public satutil_test::ScratchTest {
 protected:
  void SetUp() override {
    resetCloSettings();
    list = clo_createList();
  }
  void TearDown() override {
    clo_deleteList(list);
    resetCloSettings();
  }

  // What a child that ends with status 1 after one "-E- " line shows.
  template <typename Fn>
  void expectFailure(Fn fn, const std::string &message) {
    EXPECT_CAPTURED_EXIT(satutil_test::run_captured(fn), 1, "", message);
  }

  clo_list *list = nullptr;
};

// argv for clo_readArgs: the program name, then the arguments.
class Args {
 public:
  Args(std::initializer_list<std::string> args) : texts_{"prog"} {
    texts_.insert(texts_.end(), args.begin(), args.end());
    for (auto &t : texts_) pointers_.push_back(t.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(texts_.size()); }
  char *const *argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char *> pointers_;
};

}  // namespace clo_test
