// Appends a scanned section from its temporary file to the working file: in ranges that the
// operating system copies, with the deferred STATE records written between them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/file_io.h"
#include "rewriter/capsule_pieces.h"

// Appends `length` bytes of `from`, starting at `offset`, to `to`; sets `to.failed` when
// they could not all be copied.
void copyFileRange(FILE* from, uint64_t offset, uint64_t length, OutputStream& to);

// Appends the whole temporary file, whose pieces were followed in `pieces`, to `to` with the
// STATE records of the section's state list after the capsule pieces, exactly as the line
// pass insertStateRecords writes them, and raises the scan context's inlineStateCount as
// that pass does. False, with nothing written, when the records belong after more capsule
// pieces than were noted: then the line pass has to do it.
bool copyWithStateRecords(FILE* from, const CapsulePieces& pieces, OutputStream& to);
