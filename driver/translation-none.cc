// A build without a translation library: every message shows its source text.
#include "driver/translation.h"

int startTranslation(int& argc, char**, const std::string&) { return argc; }

void stopTranslation() {}
