// The choice of the way a section is placed.
#include "rewriter/placing_way.h"

PlacingWay choosePlacingWay(const PlacingFacts& facts) {
  if (!facts.foundElements || facts.failed) return PlacingWay::Discard;
  const bool onlyPlacedSection = !facts.workingFileOpen && facts.lastSection;
  if (facts.letGo)
    return facts.temporaryIsOutputText && onlyPlacedSection ? PlacingWay::ReadAgainIntoTemporary
                                                            : PlacingWay::ReadAgainIntoWorkingFile;
  if (facts.temporaryIsOutputText && onlyPlacedSection) {
    if (facts.statesAllInline) return PlacingWay::MoveTemporary;
    if (!facts.spilled) return PlacingWay::WriteTemporaryFromMemory;
  }
  return PlacingWay::AppendToWorkingFile;
}
