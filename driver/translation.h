// The translation library: the application object and the catalogue of the user's locale.
#pragma once

#include <string>

// Creates the application object from the command line, loads the catalogue
// "tarvexcov_<locale>" from `catalogueDirectory` and, when it loads, makes printMessage use
// it. Returns the argument count as the application object leaves it.
int startTranslation(int& argc, char** argv, const std::string& catalogueDirectory);

// Ends the translation library before the process exits.
void stopTranslation();
