// The handler that binds a pending transition, choice point or guard to the next branch line
// and copies that branch's code under its record.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/file_io.h"
#include "rewriter/decimal_text.h"
#include "rewriter/line_reader.h"
#include "rewriter/markers.h"
#include "rewriter/scan_handlers.h"

// Any line while a transition, choice point or guard waits for its branch.
void bindBranch(ScanContext& ctx, std::string_view& line, OutputStream& out);

// A line without a trigger byte of the binder (BranchKeys): code of the bound branch, copied,
// or else passed over.
void bindQuietLine(ScanContext& ctx, std::string_view& line, OutputStream& out);

// Takes the run of lines that `in` holds next, if any: the code lines as bindQuietLine takes
// each, each line with a trigger byte through bindBranch, up to the node end.
RunOutcome bindBranchRun(ScanContext& ctx, LineReader& in, OutputStream& out);

// The branch id behind the TB branch mark at `mark`: the decimal value of the text up to
// the first blank after the mark. False when no blank follows. A branch id is nearly always
// digits right behind the mark and a blank after them: the text read then ends at that
// blank, the first one. Up to seven digits and their blank are read as one word, in place,
// where eight bytes follow the mark; other texts are read digit by digit.
bool readBranchIdByDigits(std::string_view text, int32_t& id);
inline bool readBranchId(std::string_view line, size_t mark, int32_t& id) {
  const size_t idStart = mark + BranchMark.size();
  if (idStart > line.size()) return false;
  const std::string_view text = line.substr(idStart);
  if (text.size() >= 8) {
    uint64_t word;
    std::memcpy(&word, text.data(), 8);
    const std::optional<DigitsInWord> digits = leadingDigits(word);
    if (digits && static_cast<char>(word >> (8 * digits->count)) == ' ') {
      id = static_cast<int32_t>(digits->value);
      return true;
    }
  }
  return readBranchIdByDigits(text, id);
}
