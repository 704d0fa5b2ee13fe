// Look-up against a model: whatever is done to a list (options added,
// inserted, copied or removed, aliases added or removed, the case switch
// or the locale changed), clo_findOption answers as a walk over the list's
// records in order does: the first option whose key matches, else the last
// one with a matching alias.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <strings.h>

#include "clo_fixture.hpp"

namespace {

using clo_test::CloTest;

std::string normalised(const std::string &key) {
  size_t begin = 0, end = key.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(key[end - 1]))) --end;
  while (begin < end && (key[begin] == '-' || std::isspace(static_cast<unsigned char>(key[begin]))))
    ++begin;
  return key.substr(begin, end - begin);
}

clo_option *modelFind(const clo_list *list, const std::string &key) {
  const std::string wanted = normalised(key);
  auto same = [&](const char *text) {
    return clo_getIgnoreKeyCase() ? strcasecmp(text, wanted.c_str()) == 0 : wanted == text;
  };
  clo_option *byAlias = nullptr;
  for (int i = 0; i < list->numOptions; ++i) {
    clo_option *option = list->options[i];
    if (same(option->key)) return option;
    for (int a = 0; a < option->numAliases; ++a)
      if (same(option->aliases[a])) byAlias = option;
  }
  return byAlias;
}

// Names from small pools, so that keys and aliases collide often.
class Names {
 public:
  explicit Names(unsigned seed) : rng_(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string mixedCase(std::string s) {
    for (char &c : s)
      if (below(2) == 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  std::string key() { return mixedCase("k" + std::to_string(below(150))); }
  // An alias is now and then another option's key.
  std::string alias() { return below(4) == 0 ? key() : mixedCase("a" + std::to_string(below(40))); }
  std::string probe() {
    static const char *const decorations[] = {"", "-", "--", " --", "- -"};
    std::string name = below(8) == 0   ? "missing" + std::to_string(below(5))
                       : below(2) == 0 ? key()
                                       : alias();
    return decorations[below(5)] + name + (below(4) == 0 ? " \n" : "");
  }

 private:
  std::mt19937 rng_;
};

TEST_F(CloTest, LookupAnswersAsTheWalkOverTheListWhateverIsDoneToIt) {
  const bool haveUtf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  std::setlocale(LC_CTYPE, "C");
  Names names(20261221);
  // Two lists, so that appends to the options of one reach the other's
  // index as news it must leave aside.
  clo_list *lists[2] = {list, clo_createList()};
  auto anyOption = [&](clo_list *l) { return l->options[names.below(l->numOptions)]; };

  for (int step = 0; step < 3000; ++step) {
    clo_list *l = lists[names.below(2)];
    const int op = names.below(20);
    if (op < 6) {
      const std::string key = names.key();
      if (clo_findOption(l, key.c_str()) == nullptr)
        clo_addOption(l, key.c_str(), CLO_DT_STRING, nullptr, "help");
    } else if (op < 9) {
      const std::string key = names.key(), alias = names.alias();
      if (clo_findOption(l, key.c_str()) != nullptr) clo_addAlias(l, key.c_str(), alias.c_str());
    } else if (op < 11) {
      clo_addOptionAlias(anyOption(l), names.alias().c_str());
    } else if (op == 11) {
      clo_insertOption(l, clo_copyOption(anyOption(l)));  // keys and aliases twice
    } else if (op == 12) {
      clo_option *option = anyOption(l);
      const std::string alias = names.alias();
      clo_addToArray(&option->aliases, &option->aliasStorageSize, &option->numAliases,
                     strdup(alias.c_str()));
    } else if (op == 13) {
      clo_setIgnoreKeyCase(!clo_getIgnoreKeyCase());
    } else if (op == 14) {
      // More aliases between two look-ups than the index hears of one by one.
      for (int i = 0; i < 70; ++i) clo_addOptionAlias(anyOption(l), names.alias().c_str());
    } else if (op == 15 && l->numOptions > 6) {
      clo_deleteOption(l->options[--l->numOptions]);
      l->options[l->numOptions] = nullptr;
    } else if (op == 16) {
      clo_option *option = anyOption(l);
      if (option->numAliases > 0) {
        std::free(option->aliases[--option->numAliases]);
        option->aliases[option->numAliases] = nullptr;
      }
    } else if (op == 17 && haveUtf8) {
      std::setlocale(LC_CTYPE, names.below(2) == 0 ? "C" : "C.UTF-8");
    } else if (op == 18 && names.below(10) == 0) {
      clo_list *copy = clo_copyList(lists[0]);
      clo_deleteList(lists[1]);
      lists[1] = copy;
    }
    for (int i = 0; i < 12; ++i) {
      clo_list *probed = lists[i % 2];
      const std::string key = names.probe();
      ASSERT_EQ(clo_findOption(probed, key.c_str()), modelFind(probed, key))
          << "step " << step << ", list " << i % 2 << ", key \"" << key << "\"";
    }
  }
  std::setlocale(LC_CTYPE, "C");
  clo_deleteList(lists[1]);
}

TEST_F(CloTest, AnOptionStandingTwiceTakesANewAliasAtBothPlaces) {
  clo_option *x = clo_addOption(list, "x", CLO_DT_INT, "1", "x");
  clo_option *y = clo_addOption(list, "y", CLO_DT_INT, "2", "y");
  clo_addOptionAlias(y, "z");
  clo_insertOption(list, x);
  EXPECT_EQ(clo_findOption(list, "z"), y);
  clo_addOptionAlias(x, "z");  // x now answers to z after y as well as before it
  EXPECT_EQ(clo_findOption(list, "z"), x);
  list->options[--list->numOptions] = nullptr;  // x is deleted once
}

TEST_F(CloTest, ListsTheCallerBuiltAreSearchedToo) {
  auto *own = static_cast<clo_list *>(std::calloc(1, sizeof(clo_list)));
  clo_option *alpha = clo_addOption(own, "alpha", CLO_DT_INT, "1", "a");
  clo_option *beta = clo_addOption(own, "beta", CLO_DT_INT, "2", "b");
  clo_addAlias(own, "alpha", "x");
  clo_addAlias(own, "beta", "x");
  EXPECT_EQ(clo_findOption(own, "--ALPHA"), alpha);
  EXPECT_EQ(clo_findOption(own, "x"), beta);
  EXPECT_EQ(clo_findOption(own, "gamma"), nullptr);
  clo_deleteList(own);
}

}  // namespace
