// The version argument: every row of the version table and the malformed forms.
#include "driver/version_check.h"

#include <gtest/gtest.h>

// Runs checkVersion over a table of version texts and compares the verdict and, for accepted
// versions, the dialect. The rows sit on both sides of each bound, such as builds 155 and 156 or
// 344 and 345 of 6.4.
TEST(VersionCheck, TableRowsAndMalformedVersions) {
  using V = VersionVerdict;
  using D = MarkerDialect;
  struct Case { const char* version; V verdict; D dialect; };
  // "99999999999.4.100.0" shows that a clamped major stays large: it does not become 6, so build
  // 100 does not select LegacyChains. "6 .5.341.0" is malformed because white space may precede a
  // number but not the dot.
  const Case cases[] = {
      {"6.4.155.0", V::Accepted, D::LegacyChains},
      {"6.4.0.0", V::Accepted, D::LegacyChains},
      {"6.4.-1.0", V::Accepted, D::LegacyChains},
      {"6.4.156.0", V::Accepted, D::CommentedChains},
      {"6.4.344.9", V::Accepted, D::CommentedChains},
      {"6.4.345.0", V::Accepted, D::ElementMarkers},
      {"6.5.103.0", V::BuildTooOld, D::ElementMarkers},
      {"6.5.104.0", V::Accepted, D::ElementMarkers},
      {"6.3.0.0", V::Accepted, D::ElementMarkers},
      {"6.6.0.0", V::Accepted, D::ElementMarkers},
      {"6.-1.0.0", V::Accepted, D::ElementMarkers},
      {"7.0.0.0", V::Accepted, D::ElementMarkers},
      {"5.9.999.0", V::MajorTooOld, D::ElementMarkers},
      {"-6.5.341.0", V::MajorTooOld, D::ElementMarkers},
      {"6.5.341.0-beta", V::Accepted, D::ElementMarkers},
      {" 6. +4. 200.\t1", V::Accepted, D::CommentedChains},
      {"99999999999.4.100.0", V::Accepted, D::ElementMarkers},
      {"6.5.341", V::Malformed, D::ElementMarkers},
      {"6.5.341.", V::Malformed, D::ElementMarkers},
      {"6 .5.341.0", V::Malformed, D::ElementMarkers},
      {"6..5.341.0", V::Malformed, D::ElementMarkers},
      {"x.5.341.0", V::Malformed, D::ElementMarkers},
      {"", V::Malformed, D::ElementMarkers},
      {"6.5.341.+", V::Malformed, D::ElementMarkers},
  };
  for (const Case& c : cases) {
    MarkerDialect dialect = MarkerDialect::ElementMarkers;
    EXPECT_EQ(checkVersion(c.version, dialect), c.verdict) << c.version;
    // A refused version leaves `dialect` unset by the call, so the dialect column of those rows is
    // only a filler.
    if (c.verdict == V::Accepted) {
      EXPECT_EQ(dialect, c.dialect) << c.version;
    }
  }
}
