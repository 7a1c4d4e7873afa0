// Files converted side by side: worker threads convert the files ahead of the one whose turn
// it is, each from the fresh state of the fields that carry from file to file. In its turn a
// file's result is kept when no field it read before setting it holds, in the state the file
// before it really left, anything but the fresh value; otherwise, or when the worker had to
// give it up, the file is converted again in its turn. What the user sees and what lands on
// disk is what converting the files one after the other gives.
#pragma once

#include <string>
#include <vector>

struct Run;

// Converts the files `names` of `dirIn` into `dirOut`, up to `run.jobs` of them at once (one
// job: each file in its turn, nothing ahead); returns the count of files updated by now, as
// converting them in turn would. The placer's finish settles the rest.
int convertSideBySide(const std::vector<std::string>& names, const std::string& dirIn,
                      const std::string& dirOut, Run& run);

// The most files converted at once on this machine, whatever "--jobs" asks: as many as the
// limit of open files allows, up to the largest count "--jobs" takes.
int mostFilesAtOnce();

// The input bytes, in MiB, that the files converted ahead of their turn may hold at once.
int aheadInputMiB();

// Files converted ahead and then converted again in their turn, in this run so far.
long filesConvertedTwice();
