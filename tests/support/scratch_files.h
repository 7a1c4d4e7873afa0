// Test support: scratch folders and whole files written and read byte for byte, for tests
// that run the rewriter on real files.
#pragma once

#include <string>
#include <vector>

// A new empty folder inside `parent` (the system's temporary folder when empty); its path.
std::string makeScratchDir(const std::string& parent = "");

void writeFile(const std::string& path, const std::string& bytes);

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

// The names of the entries of `dir`, in byte order.
std::vector<std::string> filesIn(const std::string& dir);
