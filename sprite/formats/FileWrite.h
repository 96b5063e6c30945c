// SPDX-License-Identifier: MIT
#pragma once

#include "Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// Two kinds of the library's process-wide state live here, and are meant so
// (the third is the game folders in use, sprite/game/GameData.h):
//  - the signal dispositions of WriteFileReplacing (SIGINT, SIGTERM and
//    SIGXFSZ, installed by the first write or by InstallWriteSignalHandlers,
//    and kept until the process ends), so that an interrupted write leaves
//    no temporary file behind;
//  - the count of open TDeferredSync scopes: while one is open on any
//    thread, new files written on every thread skip their own sync and are
//    synced with the scope's end.
// Everything else in the library is a value or an object its caller owns.

// The one way files are written. Creates a temporary file beside path, lets
// write fill it from position 0, and renames it over path only when write
// returned and every byte reached the disk; otherwise (write threw, or a
// write, sync or rename failed) the temporary file is removed, an existing
// file at path stays as it was and the exception goes on to the caller
// (EFileError naming path and the system's reason for the file's own
// failures). Keeps an existing file's owner and permission bits where the
// system allows and writes through a symbolic link.
// The temporary file has no name until it is complete where the file system
// allows it, and a short one otherwise; a SIGINT or SIGTERM (when the
// program leaves them at their default) removes a named one before the
// process ends, and SIGXFSZ is ignored so that a file size limit fails the
// write with its message. The first call installs these signal dispositions.
// unnamed: whether the temporary file is created without a name where the
// file system allows it (the default); false always names it, as on file
// systems without O_TMPFILE.
void WriteFileReplacing(const std::string &path, const std::function<void(TStream &)> &write, bool unnamed = true);
// The same for bytes already in memory.
void WriteFileReplacing(const std::string &path, std::span<const uint8_t> bytes, bool unnamed = true);

// Names the program made rather than the user typed. While a
// TDerivedOutputScope exists on a thread, every file that thread writes with
// WriteFileReplacing or a TReplacingGroup is one whose name the program
// derived from an input (a frame file, NAME_HALFED.shp, a sprite map or
// animation named after its sprite): such a file is never written through a
// symbolic link: an existing link at the path is refused with an EFileError
// ("Cannot write file "PATH". It is a symbolic link; ..."), before anything
// is created (folders the program names are checked by the caller, which
// knows which part of the path the user typed: DerivedFolderProblem). A path the user typed (no scope) is written
// through a link, as before. Scopes may nest.
class TDerivedOutputScope {
public:
    TDerivedOutputScope();
    ~TDerivedOutputScope();
    TDerivedOutputScope(const TDerivedOutputScope &) = delete;
    TDerivedOutputScope &operator=(const TDerivedOutputScope &) = delete;
};

// Whether a TDerivedOutputScope is open on this thread.
bool WritingDerivedOutputs();

// Why path may not be written as a derived output ("" when it may): it is a
// symbolic link (lstat).
std::string DerivedOutputProblem(const std::string &path);
// Why the folders of below, a relative path of names the program derived,
// may not be written into below base (a folder the user typed): one of them
// exists as a symbolic link (lstat, part by part). "" when none is.
std::string DerivedFolderProblem(const std::string &base, const std::string &below);

// Several files replaced together: each is written to a temporary file beside
// its target when added, and Commit() replaces the targets only once every
// one of them is complete on disk, so a run that fails on any output leaves
// every target as it was. A group destroyed without Commit() (a failure,
// an exception) removes its temporary files and replaces nothing. Add throws
// what WriteFileReplacing throws, and an EFileError when path names a target
// already in the group.
class TReplacingGroup {
public:
    TReplacingGroup();
    ~TReplacingGroup();
    TReplacingGroup(const TReplacingGroup &) = delete;
    TReplacingGroup &operator=(const TReplacingGroup &) = delete;

    void Add(const std::string &path, const std::function<void(TStream &)> &write, bool unnamed = true);
    // Syncs every file, then renames each over its target, in the order
    // added. EFileError when a sync fails (nothing replaced) or a rename
    // fails (the targets before it are replaced; the system allows no
    // atomic rename of several files).
    void Commit();

private:
    struct TFiles;
    std::unique_ptr<TFiles> m_files;
};

// Syncing new files once at the end of a batch instead of one at a time.
// While at least one TDeferredSync exists in the process, WriteFileReplacing
// does not sync a file that is new (nothing was at its path when the write
// began) nor its folder before returning; it notes the file system instead.
// When the last TDeferredSync finishes, every file system noted is synced
// once (syncfs), which writes the new files and their folder entries
// together. A file that replaces another is always synced before the rename,
// so that a crash leaves the old file or the new one, never neither.
// Scopes may nest and be made on any thread; an inner one's files are synced
// when the outermost finishes. The scope is the process's, not the thread's:
// another thread's new files written meanwhile are deferred too, and synced
// when the last scope finishes.
class TDeferredSync {
public:
    TDeferredSync();
    // Finishes, ignoring any problem, unless Finish() was called.
    ~TDeferredSync();
    TDeferredSync(const TDeferredSync &) = delete;
    TDeferredSync &operator=(const TDeferredSync &) = delete;

    // Ends this scope; the last one to end syncs. Returns the problems, one
    // sentence each ("Cannot write the files in "FOLDER" to disk. REASON"),
    // none when every sync succeeded or another scope is still open. Later
    // calls return nothing.
    std::vector<std::string> Finish();

private:
    bool m_finished = false;
};

// Whether a and b name one existing file: the same device and inode, also
// through links (hard or symbolic). False when either doesn't exist.
bool IsSameFile(const std::string &a, const std::string &b);

// Installs, once a process, the signal dispositions WriteFileReplacing
// relies on: SIGINT and SIGTERM handlers that remove the named temporary
// files and then end the process as the signal would (only for a signal the
// program leaves at its default), and SIGXFSZ ignored. WriteFileReplacing
// calls it at its first write; a program that sets handlers of its own for a
// while calls it first, so that its handlers can hand back to these.
void InstallWriteSignalHandlers();

// The registry of files a signal removes before the process ends (the named
// temporary files are in it): a program lists a file of its own (a lock
// file) so that no end by signal leaves it behind. ListForRemovalOnSignal
// returns a handle for UnlistForRemovalOnSignal, -1 when the registry is
// full or the path too long. RemoveListedFiles removes every listed file; it
// is async-signal-safe, for a signal handler or a program that ends at once.
int ListForRemovalOnSignal(const std::string &path);
void UnlistForRemovalOnSignal(int handle);
void RemoveListedFiles();

// Ignores SIGXFSZ (when the program leaves it at its default), so that a file
// size limit (ulimit -f) fails every write with "File too large", also the
// writes to standard output, instead of ending the process. Each program
// calls it at start; WriteFileReplacing does so too.
void IgnoreFileSizeSignal();

} // namespace korvane
