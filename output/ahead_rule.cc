// Which files may be converted ahead, and the facts that tell it.
#include "output/ahead_rule.h"

#include "platform/platform.h"

Turn turnFor(const AheadFacts& facts) {
  if (!facts.sizeKnown || facts.inputSize > kLargestInputAhead || facts.ownNameTaken)
    return Turn::InTurnAlone;
  if (facts.namesOfAFileBefore || facts.throughLink || facts.severalNames) return Turn::InTurn;
  return Turn::Ahead;
}

AheadFacts aheadFactsOf(const std::string& inPath, const std::string& outPath,
                        bool namesOfAFileBefore, const FolderEntries* entries) {
  // The file's own names in the output folder are looked at only where an entry may hold
  // them: in a fresh folder those looks could only fail.
  const auto mayHold = [entries](const std::string& path) {
    return entries == nullptr || entries->mayHold(path);
  };
  const std::string temporary = temporaryPathFor(outPath);
  const std::string working = workingPathFor(outPath);
  const bool output = mayHold(outPath);
  AheadFacts facts;
  facts.namesOfAFileBefore = namesOfAFileBefore;
  facts.throughLink = isSymbolicLink(inPath) || (output && isSymbolicLink(outPath));
  facts.severalNames = hasSeveralNames(inPath) || (output && hasSeveralNames(outPath));
  facts.sizeKnown = fileSizeOf(inPath, facts.inputSize);
  FileIdentity taken;
  facts.ownNameTaken = (mayHold(temporary) && identityOfEntry(temporary, taken)) ||
                       (mayHold(working) && identityOfEntry(working, taken));
  return facts;
}
