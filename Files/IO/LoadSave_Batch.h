#pragma once
// Files of the save area written as one batch (zip extraction).  Each file
// is written in pieces to a new file beside its target, as
// LoadSave_WriteFile writes one; no target is touched until the batch is
// committed: one sync of the file system then brings every kept file's bytes
// to the disk, and only then does each replace its target.  So, as with
// LoadSave_WriteFile, a target is either as it was or wholly the new file,
// but a batch of many files costs one sync instead of one per file.  A batch
// that is dropped leaves every target as it was and no file of its own
// (folders it made for its files stay).

#include <cstddef>

struct LoadSaveBatch;

LoadSaveBatch* LoadSave_BatchBegin();
// Starts the batch's next file, for the save-area mapping of the name (a
// link is written where it points; the missing folders are made).  False
// when it cannot be created.  The file before it must have been closed.
bool LoadSave_BatchOpen(LoadSaveBatch* batch, const char* name);
// Appends bytes to the open file; false once any write of it failed.
bool LoadSave_BatchWrite(LoadSaveBatch* batch, const void* bytes, size_t length);
// Ends the open file.  Kept (when `keep` and every write succeeded) it
// waits for the commit, with the permission bits `mode` when they are not
// 0 (else those of the file it replaces); otherwise its bytes are removed at
// once.  True when it is kept.
bool LoadSave_BatchClose(LoadSaveBatch* batch, bool keep, unsigned mode);
// One sync of every file system the kept files lie on, then each kept file
// replaces its target, in the order they were written.  Frees the batch;
// returns how many kept files could not be put in place (their bytes are
// removed; when the sync fails, none is put in place).
int LoadSave_BatchCommit(LoadSaveBatch* batch);
// Removes the bytes of every file of the batch and frees it.
void LoadSave_BatchDrop(LoadSaveBatch* batch);
