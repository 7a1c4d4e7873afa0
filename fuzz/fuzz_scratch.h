// What the FDC fuzz targets share: a scratch folder in memory where the system has a memory
// file system (removed at exit), the message output captured in a file there, and syncs that
// only flush.
#pragma once

#include <cstdio>
#include <string>

// Makes the scratch folder and the captured message output, and sets the hooks; aborts when
// either cannot be made. Returns the folder; `messages` is the message output's file.
std::string startFuzzScratch(FILE*& messages);
