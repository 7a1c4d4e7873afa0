// Which files may be converted ahead, and the facts that tell it.
#include "output/ahead_rule.h"

#include "platform/platform.h"

Turn turnFor(const AheadFacts& facts) {
  // The facts that call for the run alone are tested first, so they win over the ones below.
  // `inputSize` counts only when `sizeKnown` is set, and an input of exactly 4 MiB still passes.
  if (!facts.sizeKnown || facts.inputSize > kLargestInputAhead || facts.ownNameTaken)
    return Turn::InTurnAlone;
  if (facts.namesOfAFileBefore || facts.throughLink || facts.severalNames) return Turn::InTurn;
  return Turn::Ahead;
}

AheadFacts aheadFactsOf(const std::string& inPath, const std::string& outPath,
                        bool namesOfAFileBefore) {
  AheadFacts facts;
  facts.namesOfAFileBefore = namesOfAFileBefore;
  facts.throughLink = isSymbolicLink(inPath) || isSymbolicLink(outPath);
  facts.severalNames = hasSeveralNames(inPath) || hasSeveralNames(outPath);
  facts.sizeKnown = fileSizeOf(inPath, facts.inputSize);
  FileIdentity taken;
  // Only whether an entry is found matters; its identity is dropped. One taken name is enough.
  facts.ownNameTaken = identityOfEntry(temporaryPathFor(outPath), taken) ||
                       identityOfEntry(workingPathFor(outPath), taken);
  return facts;
}
