// The scan's options: taken from the environment as documented (with the run's other
// settings), and without effect on the
// pieces the reader gives, whatever the size of its buffer.
#include "rewriter/run_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "rewriter/line_reader.h"
#include "tests/support/memory_stream.h"

namespace {

// Sets or clears the four variables, reads the options afresh and restores the defaults.
RunOptions optionsFrom(const char* scan, const char* buffer, const char* memory,
                       const char* part) {
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  set("TARVEXCOV_SCAN", scan);
  set("TARVEXCOV_READ_BUFFER", buffer);
  set("TARVEXCOV_SECTION_MEMORY", memory);
  set("TARVEXCOV_PART_SIZE", part);
  changeRunOptions() = RunOptions();
  readRunSettings();
  const RunOptions got = runOptions;
  changeRunOptions() = RunOptions();
  for (const char* name : {"TARVEXCOV_SCAN", "TARVEXCOV_READ_BUFFER", "TARVEXCOV_SECTION_MEMORY",
                           "TARVEXCOV_PART_SIZE"})
    unsetenv(name);
  return got;
}

}  // namespace

TEST(RunOptions, TakenFromTheEnvironmentOnlyWhenValid) {
  const RunOptions defaults;
  struct Case {
    const char *scan, *buffer, *memory, *part;
    ScanMode wantScan;
    size_t wantBuffer, wantMemory, wantPart;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ScanMode::Fast, defaults.readBufferSize,
       defaults.sectionMemoryLimit, defaults.partSize},
      {"plain", "37", "300", "5", ScanMode::Plain, 37, 300, 5},
      {"Plain", "1", "1", "1", ScanMode::Fast, 1, 1, 1},
      // Nothing but a positive count of bytes in digits is taken.
      {"", "0", "-5", "0", ScanMode::Fast, defaults.readBufferSize, defaults.sectionMemoryLimit,
       defaults.partSize},
      {"fast", "12k", " 300", "1M", ScanMode::Fast, defaults.readBufferSize,
       defaults.sectionMemoryLimit, defaults.partSize},
      {nullptr, "99999999999999999999999", "", "", ScanMode::Fast, defaults.readBufferSize,
       defaults.sectionMemoryLimit, defaults.partSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scan ? c.scan : "(unset)") + " " + (c.buffer ? c.buffer : "-"));
    const RunOptions got = optionsFrom(c.scan, c.buffer, c.memory, c.part);
    EXPECT_EQ(got.scan, c.wantScan);
    EXPECT_EQ(got.readBufferSize, c.wantBuffer);
    EXPECT_EQ(got.sectionMemoryLimit, c.wantMemory);
    EXPECT_EQ(got.partSize, c.wantPart);
  }
}

// A line longer than the buffer straddles many refills and is still cut into pieces of
// 9999 bytes exactly where a buffer larger than the line cuts it.
TEST(RunOptions, ReadBufferSizeNeverMovesThePieceCuts) {
  std::string input = "a\n" + std::string(25000, 'x') + "\n" + std::string(kMaxLinePiece, 'y') +
                      "\nb\n" + std::string(kMaxLinePiece - 1, 'z') + "\n" +
                      std::string(12345, 'w');
  const std::vector<std::string> expected = linePiecesOf(input);
  ASSERT_EQ(expected.size(), 10u);
  EXPECT_EQ(expected[1], std::string(kMaxLinePiece, 'x'));
  EXPECT_EQ(expected[3], std::string(25000 - 2 * kMaxLinePiece, 'x') + "\n");
  for (const size_t size : {size_t{1}, size_t{2}, size_t{37}, size_t{4096}, kMaxLinePiece,
                            kMaxLinePiece + 1, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    changeRunOptions().readBufferSize = size;
    EXPECT_EQ(linePiecesOf(input), expected);
  }
  changeRunOptions() = RunOptions();
}
