// Which catalogue a build without Qt reads: the locale name from the environment, and the
// file names tried for it, as Qt's QTranslator::load(name, directory) tries them.
#pragma once

#include <string>
#include <vector>

#include "driver/qm_catalogue.h"

// The locale name that the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// gives, without its encoding and modifier: "fr_FR.UTF-8" and "fr_FR@euro" give "fr_FR",
// "fr-FR" gives "fr_FR", "POSIX" and "C.UTF-8" give "C". Empty when none is set.
std::string localeNameFromEnvironment();

// The paths tried for catalogue `name` in `directory`, in order: the name with ".qm", the
// name alone, then both again for the name cut at its last "_" or "." (one that is not its
// first character), and so on while there is a cut to make.
std::vector<std::string> catalogueCandidates(const std::string& directory,
                                             const std::string& name);

// Reads the first candidate that can be opened as a regular file. False when there is none,
// or when that one is not a whole catalogue: no later candidate is tried then.
bool loadCatalogue(const std::string& directory, const std::string& name,
                   QmCatalogue& catalogue);
