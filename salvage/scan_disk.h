// salvage -s: a scan of the temp directory's drive, read as a disk, for the texts of temp files
// that the file system lost track of: past the size of a temp file's entry, behind a deleted
// entry, in lost chains and in free clusters. Lists them; with a folder on another drive, writes
// each to a file of its own there. Writes nothing to the drive scanned.
#pragma once

// `folder` none for a listing alone.
void scan_disk(const char* folder);
