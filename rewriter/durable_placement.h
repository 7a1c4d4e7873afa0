// Durable placement beside the scan: a thread of the tool's own makes each finished output
// durable and moves it over the previous one, in groups, while the scan goes on with the
// next files. What the user sees is what a run that placed each file before scanning the
// next one shows: the messages printed while earlier outputs still wait are held back, and
// shown, in order, once those outputs are placed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Hands a complete new output to the placing thread: `file` holds its `size` bytes, written
// and flushed; there it is synced, closed and moved from `from` over `to`, or removed when
// any of that fails. From now on messages are held back until it is placed. Returns the
// count of earlier outputs moved into place while it waited for room.
int placeDurably(FILE* file, std::string from, std::string to, uint64_t size);

// Settles the outputs whose placing has ended, oldest first: a failed one gets its message
// "Unable to create the file" and is not counted; then the messages held behind it are
// shown. Waits only while the outputs and messages held back are more than the run may keep
// waiting. Returns the count of outputs moved into place.
int settlePlacements();

// The same, waiting until no output waits any more; the placing thread then ends.
int finishPlacements();

// Places every waiting output now, so that what comes next reads the files as a run that
// places each file before the next would have them. The count placed is returned by the
// next settlePlacements or finishPlacements.
void placeWaitingOutputs();

// Opens or creates `path` through `open`. When that fails for lack of file descriptors while
// outputs wait (they hold one each), every waiting output is placed first and the call is
// made once more; errno is that of the last call.
FILE* openWithRoom(FILE* (*open)(const std::string& path), const std::string& path);

// For an interrupted run: the group of outputs being placed is finished, the outputs still
// waiting are discarded with the messages held behind them; the placing thread then ends.
void abandonPlacements();
