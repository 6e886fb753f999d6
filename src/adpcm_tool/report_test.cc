/*
 * Checks that report_warnings spells out the clip and clamp counts in English. Each table row sets
 * one count on a report for "in.wav" and compares the exact lines printed.
 */
#include "adpcm_tool/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

struct WarningCase {
  std::uint64_t clipped, clamps;
  const char *lines;
};

// One and many read as English.
const WarningCase kWarningCases[] = {
    {0, 0, ""},
    {1, 0, "adpcm: warning: in.wav: 1 input sample clipped at this gain\n"},
    {2, 0, "adpcm: warning: in.wav: 2 input samples clipped at this gain\n"},
    {0, 1, "adpcm: warning: in.wav: the decoder's clamp was hit once\n"},
    {0, 2, "adpcm: warning: in.wav: the decoder's clamp was hit 2 times\n"},
};

// A failing case is named by its two counts.
void PrintTo(const WarningCase &c, std::ostream *out) {
  *out << "clipped " << c.clipped << ", clamps " << c.clamps;
}

class AdpcmReportWarnings : public testing::TestWithParam<WarningCase> {};

// Only the input name and the two counts are set. The all-zero row expects no warning at all.
TEST_P(AdpcmReportWarnings, CountInWords) {
  EncodeReport report;
  report.input = "in.wav";
  report.clipped = GetParam().clipped;
  report.clamps = GetParam().clamps;
  EXPECT_EQ(report_warnings(report), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, AdpcmReportWarnings,
                         testing::ValuesIn(kWarningCases));

}  // namespace
