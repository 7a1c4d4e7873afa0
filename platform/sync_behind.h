// Files made durable behind their writer: a thread of its own syncs what a big output holds so
// far while the scan or the copy goes on writing it, so that the sync before the move has only
// the last part left to wait for. A failure one of these syncs meets is kept for the file's own
// sync, which reports it: it is never lost to a sync that nobody checked.
#pragma once

// Asks for the data of the open descriptor `fd` to be made durable by `sync` (0, or -1 with
// errno), without waiting. A request for a descriptor whose sync is under way is served again
// once that one ends.
void requestSyncBehind(int fd, int (*sync)(int fd));

// Waits until no sync behind of `fd` is under way and forgets the descriptor; returns the
// errno of the first of its syncs that failed since it was last settled, or 0. Called before
// the descriptor's own sync and before it is closed.
int settleSyncBehind(int fd);
