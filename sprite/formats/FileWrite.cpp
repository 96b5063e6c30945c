// SPDX-License-Identifier: MIT
// The one way every file of the library and the programs is written: a
// temporary file beside the target, renamed over it once complete.
//
// The temporary file is created without a name where the file system allows
// it (O_TMPFILE), so that no end of the process, not even kill -9, can leave
// it behind; it gets a short name only for the moment between its link and
// the rename. Elsewhere it has a short name from the start. Named temporary
// files are listed in a registry that a SIGINT or SIGTERM handler removes
// before the process ends. SIGXFSZ is ignored, so that a file size limit is
// an ordinary write error (EFBIG) with its message.
//
// Each file is synced to disk before its rename, unless it is new and a
// TDeferredSync is open: then its file system is synced once when the last
// scope ends (one syncfs instead of a file and a folder sync a file, which on
// a real disk costs far more than the writes of small frame files).
#include "FileWrite.h"
#include "Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace fs = std::filesystem;

namespace {

// --- the registry of named temporary files ---------------------------------
// A fixed table that a signal handler can walk: each slot is free, being
// filled, or holds the path of a temporary file that exists or may exist.

constexpr size_t RegistrySlots = 32;
constexpr size_t RegistryPathCapacity = 4096;

enum : int { slotFree = 0, slotFilling = 1, slotHeld = 2 };

struct TRegistrySlot {
    std::atomic<int> State{slotFree};
    char Path[RegistryPathCapacity] = {};
};

TRegistrySlot g_registry[RegistrySlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot states");

void RemoveRegistered()
{
    for (TRegistrySlot &slot : g_registry)
        if (slot.State.load() == slotHeld)
            ::unlink(slot.Path);
}

extern "C" void RemoveTemporaryFilesAndEnd(int signal)
{
    RemoveRegistered();
    // End the way the signal would have ended the process without us.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

// A signal that the program already handles or ignores is left to it.
void InstallWriteSignalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction handler {};
            handler.sa_handler = RemoveTemporaryFilesAndEnd;
            sigemptyset(&handler.sa_mask);
            ::sigaction(signal, &handler, nullptr);
        }
        IgnoreFileSizeSignal();
    });
}

namespace {

// Lists path for removal on a signal; returns its slot, or -1 when the table
// is full or the path too long (the file is then only removed by the
// destructor).
int RegisterTemporary(const std::string &path)
{
    if (path.size() >= RegistryPathCapacity)
        return -1;
    for (size_t k = 0; k < RegistrySlots; ++k) {
        int expected = slotFree;
        if (g_registry[k].State.compare_exchange_strong(expected, slotFilling)) {
            std::memcpy(g_registry[k].Path, path.c_str(), path.size() + 1);
            g_registry[k].State.store(slotHeld);
            return static_cast<int>(k);
        }
    }
    return -1;
}

void UnregisterTemporary(int slot)
{
    if (slot >= 0)
        g_registry[static_cast<size_t>(slot)].State.store(slotFree);
}

// --- deferred syncing ---------------------------------------------------------

struct TDeferredSyncState {
    std::mutex Mutex;
    int Scopes = 0;
    // One folder written into on each file system, for its syncfs.
    std::map<dev_t, std::string> Folders;
};

TDeferredSyncState &DeferredSyncState()
{
    static TDeferredSyncState state;
    return state;
}

// Whether the sync of the new file fd in folder is left to the end of the
// open TDeferredSync scopes; notes its file system when it is.
bool DeferSync(int fd, const std::string &folder)
{
    TDeferredSyncState &state = DeferredSyncState();
    const std::lock_guard lock(state.Mutex);
    struct stat file {};
    if (state.Scopes == 0 || ::fstat(fd, &file) != 0)
        return false;
    state.Folders.emplace(file.st_dev, folder);
    return true;
}

std::string FolderOf(const std::string &path)
{
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// A short hidden name in folder: fits wherever the target's name fits. The
// names need not be unpredictable, only rarely taken (a taken one is tried
// again), so one generator a thread seeded once serves them: opening the
// system's random source for every file cost a fifth of an extraction of
// many small files.
std::string ShortTemporaryName(const fs::path &folder)
{
    thread_local std::mt19937 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".kv%08x.tmp", static_cast<unsigned>(random()));
    return (folder / name).string();
}

// A new file written beside its target under a temporary name. Commit()
// writes out what is buffered, syncs the file to disk and renames it over the
// target; until then the target is untouched, and a file that is destroyed
// without a successful Commit() removes its temporary file. Every failure is
// an EFileError naming the target and the system's reason.
class TReplacingFile final : public TStream {
public:
    TReplacingFile(const std::string &target, bool unnamedWanted);
    // The target, as the rename replaces it.
    const std::string &Destination() const { return m_destination; }
    ~TReplacingFile() override;
    TReplacingFile(const TReplacingFile &) = delete;
    TReplacingFile &operator=(const TReplacingFile &) = delete;

    size_t Read(void *, size_t) override { return 0; } // written only
    void Write(const void *buffer, size_t count) override;
    uint64_t Position() const override { return m_pos; }
    void Seek(uint64_t position) override;
    uint64_t Size() const override { return m_size; }

    void Commit()
    {
        Prepare();
        Replace();
    }
    // Writes out what is buffered, syncs the file and gives it its
    // temporary name: everything but the rename.
    void Prepare();
    // Renames the prepared file over the target.
    void Replace();

private:
    static constexpr size_t BufferSize = size_t(1) << 20;

    [[noreturn]] void Fail(const char *what, int error) const;
    std::string ProcPath() const { return "/proc/self/fd/" + std::to_string(m_fd); }
    void Flush();
    void WriteAt(const uint8_t *data, size_t count, uint64_t position);

    std::string m_target;      // the name the caller gave, used in messages
    std::string m_destination; // the file that the rename replaces
    std::string m_temp;        // empty once renamed; for an unnamed file, set only while linked
    bool m_unnamedWanted = true;
    bool m_unnamed = false;  // created with O_TMPFILE, not yet linked
    bool m_replaces = false; // a file was at m_destination when the write began
    bool m_deferred = false; // its sync is left to the open TDeferredSync scopes
    int m_slot = -1;         // registry slot of m_temp
    int m_fd = -1;
    std::vector<uint8_t> m_buffer; // bytes for file position m_bufferStart on
    uint64_t m_bufferStart = 0;
    uint64_t m_pos = 0;
    uint64_t m_size = 0;
};

TReplacingFile::TReplacingFile(const std::string &target, bool unnamedWanted)
    : m_target(target), m_destination(target), m_unnamedWanted(unnamedWanted)
{
    // Nothing may throw once the temporary file exists: no destructor would
    // remove it.
    m_buffer.reserve(BufferSize);
    std::error_code ec;
    // A name the program made is never written through a link (nor into a
    // linked folder); a path the user typed is written through one rather
    // than the link replaced.
    if (WritingDerivedOutputs()) {
        if (const std::string problem = DerivedOutputProblem(target); !problem.empty())
            throw EFileError("Cannot write file \"" + target + "\". " + problem);
    } else if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path real = fs::weakly_canonical(fs::path(target), ec);
        if (!ec)
            m_destination = real.string();
    }

    struct stat existing {};
    const bool exists = ::stat(m_destination.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        Fail("Cannot create file", EISDIR);
    m_replaces = exists;

    InstallWriteSignalHandlers();
    const fs::path destination(m_destination);
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    // 0666 lets the umask decide a new file's permissions, as for any file
    // the user creates.
    if (m_unnamedWanted) {
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // The link at the end goes through /proc; without it, use a name.
        if (m_fd >= 0 && ::access(ProcPath().c_str(), F_OK) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_unnamed = m_fd >= 0;
    }
    for (int attempt = 0; m_fd < 0; ++attempt) {
        std::string temp = ShortTemporaryName(folder);
        // Listed before it exists, so that no signal finds it unlisted.
        const int slot = RegisterTemporary(temp);
        m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temp = std::move(temp);
            m_slot = slot;
            break;
        }
        const int error = errno;
        UnregisterTemporary(slot);
        if (error != EEXIST || attempt >= 100) {
            // A folder that exists but makes no new files (/proc, /sys)
            // says "No such file or directory" of a file that is there.
            struct stat dir {};
            if (error == ENOENT && ::stat(folder.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode))
                throw EFileError("Cannot create file \"" + m_target + "\". Its folder \"" + folder.string() +
                                 "\" takes no new files (" + SystemErrorText(error) + ")");
            Fail("Cannot create file", error);
        }
    }

    if (exists) {
        // Keep the replaced file's owner and permission bits where the system
        // lets us; a save is not refused for either.
        bool kept = true;
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
            kept = ::fchown(m_fd, existing.st_uid, existing.st_gid) == 0;
        kept = ::fchmod(m_fd, existing.st_mode & 07777) == 0 && kept;
        static_cast<void>(kept);
    }
}

TReplacingFile::~TReplacingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    UnregisterTemporary(m_slot);
}

void TReplacingFile::Fail(const char *what, int error) const
{
    throw EFileError(std::string(what) + " \"" + m_target + "\". " + SystemErrorText(error));
}

void TReplacingFile::WriteAt(const uint8_t *data, size_t count, uint64_t position)
{
    while (count > 0) {
        const ssize_t written = ::pwrite(m_fd, data, count, static_cast<off_t>(position));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot write file", errno);
        }
        if (written == 0)
            Fail("Cannot write file", ENOSPC);
        data += written;
        count -= static_cast<size_t>(written);
        position += static_cast<uint64_t>(written);
    }
}

void TReplacingFile::Flush()
{
    if (!m_buffer.empty())
        WriteAt(m_buffer.data(), m_buffer.size(), m_bufferStart);
    m_buffer.clear();
    m_bufferStart = m_pos;
}

void TReplacingFile::Write(const void *buffer, size_t count)
{
    if (count == 0)
        return;
    if (m_pos != m_bufferStart + m_buffer.size())
        Flush();
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    if (m_buffer.size() + count > BufferSize) {
        Flush();
        if (count >= BufferSize) {
            WriteAt(bytes, count, m_pos);
            m_pos += count;
            m_bufferStart = m_pos;
            m_size = std::max(m_size, m_pos);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    m_pos += count;
    m_size = std::max(m_size, m_pos);
}

void TReplacingFile::Seek(uint64_t position)
{
    Flush();
    m_pos = position;
    m_bufferStart = position;
}

void TReplacingFile::Prepare()
{
    Flush();
    // A file replaced must survive a crash until its successor is on disk; a
    // new one may wait for the batch's single sync.
    m_deferred = !m_replaces && DeferSync(m_fd, FolderOf(m_destination));
    if (!m_deferred && ::fsync(m_fd) != 0)
        Fail("Cannot write file", errno);
    if (m_unnamed) {
        // Give the complete file a short name beside the target, for the
        // rename; it is listed so that a signal before the rename removes it.
        const fs::path destination(m_destination);
        const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
        for (int attempt = 0; m_temp.empty(); ++attempt) {
            std::string temp = ShortTemporaryName(folder);
            const int slot = RegisterTemporary(temp);
            if (::linkat(AT_FDCWD, ProcPath().c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temp = std::move(temp);
                m_slot = slot;
                break;
            }
            const int error = errno;
            UnregisterTemporary(slot);
            if (error != EEXIST || attempt >= 100)
                Fail("Cannot write file", error);
        }
        m_unnamed = false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail("Cannot write file", errno);
}

void TReplacingFile::Replace()
{
    if (::rename(m_temp.c_str(), m_destination.c_str()) != 0)
        Fail("Cannot replace file", errno);
    m_temp.clear();
    UnregisterTemporary(m_slot);
    m_slot = -1;
    if (m_deferred)
        return;
    // Make the rename itself durable; the file is already complete, so a
    // folder that cannot be synced is no reason to report a failure.
    const int dir = ::open(FolderOf(m_destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

void WriteFileReplacing(const std::string &path, const std::function<void(TStream &)> &write, bool unnamed)
{
    TReplacingFile file(path, unnamed);
    write(file);
    file.Commit();
}

void WriteFileReplacing(const std::string &path, std::span<const uint8_t> bytes, bool unnamed)
{
    WriteFileReplacing(
        path, [&](TStream &stream) { stream.Write(bytes.data(), bytes.size()); }, unnamed);
}

namespace {

thread_local int t_derivedScopes = 0;

} // namespace

TDerivedOutputScope::TDerivedOutputScope()
{
    ++t_derivedScopes;
}

TDerivedOutputScope::~TDerivedOutputScope()
{
    --t_derivedScopes;
}

bool WritingDerivedOutputs()
{
    return t_derivedScopes > 0;
}

std::string DerivedOutputProblem(const std::string &path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return "It is a symbolic link; a file named after an input is never written through one";
    return {};
}

std::string DerivedFolderProblem(const std::string &base, const std::string &below)
{
    fs::path path(base);
    for (const fs::path &part : fs::path(below)) {
        path /= part;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return "The folder \"" + path.string() +
                   "\" is a symbolic link; a folder named after an input is never written through one";
    }
    return {};
}

struct TReplacingGroup::TFiles {
    std::vector<std::unique_ptr<TReplacingFile>> Files;
};

TReplacingGroup::TReplacingGroup() : m_files(std::make_unique<TFiles>()) {}

TReplacingGroup::~TReplacingGroup() = default;

void TReplacingGroup::Add(const std::string &path, const std::function<void(TStream &)> &write, bool unnamed)
{
    auto file = std::make_unique<TReplacingFile>(path, unnamed);
    for (const std::unique_ptr<TReplacingFile> &other : m_files->Files)
        if (other->Destination() == file->Destination() || IsSameFile(other->Destination(), file->Destination()))
            throw EFileError("Cannot write file \"" + path + "\". It is written twice in one run");
    write(*file);
    m_files->Files.push_back(std::move(file));
}

void TReplacingGroup::Commit()
{
    for (const std::unique_ptr<TReplacingFile> &file : m_files->Files)
        file->Prepare();
    for (const std::unique_ptr<TReplacingFile> &file : m_files->Files)
        file->Replace();
    m_files->Files.clear();
}

TDeferredSync::TDeferredSync()
{
    TDeferredSyncState &state = DeferredSyncState();
    const std::lock_guard lock(state.Mutex);
    ++state.Scopes;
}

TDeferredSync::~TDeferredSync()
{
    Finish();
}

std::vector<std::string> TDeferredSync::Finish()
{
    if (m_finished)
        return {};
    m_finished = true;
    std::map<dev_t, std::string> folders;
    {
        TDeferredSyncState &state = DeferredSyncState();
        const std::lock_guard lock(state.Mutex);
        if (--state.Scopes > 0)
            return {};
        folders.swap(state.Folders);
    }
    std::vector<std::string> problems;
    for (const auto &[device, folder] : folders) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder removed since holds none of the files any more.
        if (dir < 0 && errno == ENOENT)
            continue;
        int error = dir < 0 ? errno : 0;
        if (dir >= 0) {
            if (::syncfs(dir) != 0)
                error = errno;
            ::close(dir);
        }
        if (error != 0)
            problems.push_back("Cannot write the files in \"" + folder + "\" to disk. " + SystemErrorText(error));
    }
    return problems;
}

int ListForRemovalOnSignal(const std::string &path)
{
    return RegisterTemporary(path);
}

void UnlistForRemovalOnSignal(int handle)
{
    UnregisterTemporary(handle);
}

void RemoveListedFiles()
{
    RemoveRegistered();
}

bool IsSameFile(const std::string &a, const std::string &b)
{
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void IgnoreFileSizeSignal()
{
    struct sigaction old {};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace korvane
