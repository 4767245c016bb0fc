// Files below a folder, reached without leaving it through symbolic links.
//
// Every routine takes `root`, an open descriptor of a folder (O_PATH is
// enough), and `name`, a path below it with '/' separators and no leading
// '/' (empty names the root itself). Symbolic links on the way are followed
// only while they stay below the root; a name that would leave it fails with
// EXDEV and touches nothing. The kernel's own resolution (openat2 with
// RESOLVE_BENEATH) is used where it exists, else a walk of one component at a
// time that never follows a link it has not checked.
//
// With `root` AT_FDCWD, `name` is a path the user named (an absolute path or
// one relative to the current folder): it is used as it is and links are
// followed.
//
// Failures return -1 or false with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// True when this kernel resolves names below a folder itself (asked once).
bool KernelResolvesBelow();

// open(2) of a name below the root.
int OpenBelow(int root, std::string_view name, int flags, mode_t mode = 0);
// The same by the component walk alone (what OpenBelow falls back to).
int OpenBelowByWalk(int root, std::string_view name, int flags, mode_t mode = 0);

// Hard links. A name resolved below the root cannot tell a hard link to a
// file kept elsewhere from a file of its own, nor where a file's other names
// lie. What can be proved is what a file holds: ReplaceFileBelow with
// `guardLinks` marks the file it writes with the SHA-256 of its bytes (an
// extended attribute, which every name of the file shares), and a file of
// several names is taken as long as its bytes are still the ones this
// program wrote there: a copy of them elsewhere (a hard-link backup) shares
// nothing the program did not already hold. A file of several names
// without such a mark (or on a file system without extended attributes) is
// refused with EMLINK.

// A regular file opened for reading. Anything else (a folder, a FIFO, a
// device) is refused with EINVAL and never waited on. With `guardLinks`, a
// file with more than one hard link is refused with EMLINK unless it holds
// what this program wrote there (see above).
int OpenRegularBelow(int root, std::string_view name, bool guardLinks = false);

// stat(2) of what the name leads to.
bool StatBelow(int root, std::string_view name, struct stat* st);

// The folder that holds the name's last component, opened below the root
// (O_PATH), with that component in *leaf. The leaf itself is not resolved.
int OpenParentBelow(int root, std::string_view name, std::string* leaf);

// Creates the folder and every missing folder on the way (mode 0700). A
// failure on the way leaves the folders made before it; a chain too long for
// a name (ENAMETOOLONG) is refused before anything is made.
bool MakeFoldersBelow(int root, std::string_view name);

// Replaces the file whole: the bytes go to a temporary file beside it
// ("<name>.tmpXXXXXX", locked while it is written), which is then renamed over
// the name, so a failed write leaves the old file as it was. The folders must
// exist. A name that is a link staying below the root writes where it leads;
// one that names a folder, a FIFO or a device is refused (EINVAL). A file
// being replaced keeps its permissions; a new one gets 0644. The rename
// never writes through another name of the file replaced. With
// `guardLinks`, the new file is marked with what it holds, and a file of
// several names that OpenRegularBelow would refuse is not replaced either
// (EMLINK): its bytes were never read, so they are kept.
bool ReplaceFileBelow(int root, std::string_view name, const void* data, size_t size, bool guardLinks = false);

// Removes a file, or the link that the name is (never what it leads to).
bool RemoveFileBelow(int root, std::string_view name);
// Removes an empty folder.
bool RemoveFolderBelow(int root, std::string_view name);
// Removes a folder with everything in it. Links inside are removed as links;
// a name that is itself a link, or no folder, is refused.
bool RemoveTreeBelow(int root, std::string_view name);
// Renames `from` (below `fromRoot`) to `to` (below `toRoot`); an existing
// `to` is never replaced (EEXIST).
bool RenameBelow(int fromRoot, std::string_view from, int toRoot, std::string_view to);

// Calls `entry` for each entry of the folder (not "." and ".."), with what
// the entry leads to when that stays below the root, else the entry itself
// (a link leading out is seen as a link).
bool ListFolderBelow(int root, std::string_view name,
                     const std::function<void(const std::string& entry, const struct stat& st)>& entry);

// Removes leftovers of earlier runs in the folder tree, down to `depth`
// folders: temporary files of ReplaceFileBelow that no process holds locked
// and that are older than `minAgeSeconds`. Links are not followed. The
// number of files removed.
int RemoveStaleReplacements(int root, int depth, int minAgeSeconds);

// A folder held for a run: created by mkdtemp from `pattern` (ending in
// "XXXXXX") and locked while the descriptor in *lock stays open, so that
// RemoveUnheldFolders of another process leaves it alone.
bool MakeHeldFolder(std::string* pattern, int* lock);
// Removes the folders of `parent` whose names begin with `prefix` followed by
// six characters of mkdtemp, that belong to this user, that no process holds
// and that are older than `minAgeSeconds`, with everything in them. The number
// removed.
int RemoveUnheldFolders(const std::string& parent, std::string_view prefix, int minAgeSeconds);

}  // namespace platform
