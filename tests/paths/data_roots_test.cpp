/*
 * Checks how the values of MRVARROOT, MRDATAROOT and MRKITROOT found in a text are turned back
 * into references to those variables. The table runs each text through both forms and wants the
 * same result: replaceMRroots edits a std::string in place, and replace_mrroots returns a separate
 * copy for the caller to free. The second test changes a variable between calls.
 */
#include <satutil/paths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scoped_env.hpp"

TEST(MRroots, SubstitutesInOrder) {
  const struct {
    const char *var, *data, *kit;  // null: unset
    const char *text, *expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "/data/tree/x", "/data/tree/x"},
      {nullptr, "/data/tree", nullptr, "/data/tree/common/a and /data/tree/b",
       "$MRDATAROOT/common/a and $MRDATAROOT/b"},
      // Plain substring search, no regard to path boundaries.
      {nullptr, "/data/tree", nullptr, "/data/treetop", "$MRDATAROOTtop"},
      // The data tree inside the suite's root is rewritten first.
      {nullptr, "/kit/share", "/kit", "/kit/share/x and /kit/bin/y",
       "$MRDATAROOT/x and $MRKITROOT/bin/y"},
      {"/data/tree/var", "/data/tree", nullptr, "/data/tree/var/x:/data/tree/y",
       "$MRVARROOT/x:$MRDATAROOT/y"},
      {"", "", "", "/data/tree/x", "/data/tree/x"},
      // Inserted references are not searched again.
      {nullptr, "ROOT", nullptr, "ROOT/ROOTROOT", "$MRDATAROOT/$MRDATAROOT$MRDATAROOT"},
      {nullptr, "/data/tree", nullptr, "", ""},
  };
  for (const auto &c : cases) {
    // A null unsets the variable and "" sets it empty; neither may cause a replacement.
    ScopedEnv var("MRVARROOT", c.var), data("MRDATAROOT", c.data), kit("MRKITROOT", c.kit);
    std::string text = c.text;
    replaceMRroots(text);
    EXPECT_EQ(text, c.expected) << c.text;
    char *copy = replace_mrroots(c.text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c.text);
    EXPECT_STREQ(copy, c.expected) << c.text;
    std::free(copy);
  }
}

TEST(MRroots, ValuesAreReadAtEachCall) {
  ScopedEnv var("MRVARROOT", nullptr), kit("MRKITROOT", nullptr);
  std::string first = "/a/x", second = "/a/x";
  {
    ScopedEnv data("MRDATAROOT", "/a");
    replaceMRroots(first);
  }
  {
    // The new value covers the whole text; a value remembered from the first call would give
    // $MRDATAROOT/x again.
    ScopedEnv data("MRDATAROOT", "/a/x");
    replaceMRroots(second);
  }
  EXPECT_EQ(first, "$MRDATAROOT/x");
  EXPECT_EQ(second, "$MRDATAROOT");
}
