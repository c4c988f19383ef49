/*
 * Puts a thin layer between SQLite and the machine's own VFS while a FaultVfs object lives.
 * Opening a file places the real file's state right behind the wrapper's, and later calls on it
 * are passed to the real one. Open, read, write and truncate first ask whether the current fault
 * applies, and if so return its code without touching the real file. The fault and the injection
 * flag are static, since SQLite calls plain functions, so only one such object should live at a
 * time.
 */
#pragma once
// A SQLite VFS over the machine's own that fails one kind of call on chosen
// files: a full disk, a read error or a refused open, whoever runs the tests
// (root ignores a read-only folder, and no test may fill a real disk).
#include <sqlite3.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace th::test {

enum class VfsFail { Nothing, Open, Read, Write };
// The fault to inject. The code is what SQLite gets back, and left at SQLITE_OK the call goes
// through as usual; sysErrno is what errno and the VFS's last error then show.
struct VfsFault {
    VfsFail what = VfsFail::Nothing;
    int code = SQLITE_OK;
    int sysErrno = 0;
    // Files whose path ends so; empty: every file.
    std::string fileSuffix;
};

// Connections opened through it must be closed before it is destroyed, because SQLite keeps using
// the registered address and the files' methods until then.
class FaultVfs {
public:
    using Fail = VfsFail;
    using Fault = VfsFault;
    // Set at any time; it applies from the next call on.
    static inline Fault fault;

    // The default VFS while alive; the fault starts as Nothing.
    FaultVfs() {
        fault = {};
        real_ = sqlite3_vfs_find(nullptr);
        // Starting from a copy leaves everything not replaced below, such as deleting files or
        // telling the time, to the real VFS's functions.
        vfs_ = *real_;
        vfs_.zName = "th-fault";
        // SQLite allocates this many bytes for each file, so it must cover the wrapper and the
        // real file's state behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pNext = nullptr;
        vfs_.pAppData = real_;
        vfs_.xOpen = &Open;
        vfs_.xGetLastError = &LastError;
        // The 1 makes it the default, so code that names no VFS goes through it without being
        // changed.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultVfs() {
        // Taken out before the real one becomes the default again, so SQLite holds no pointer to
        // this object once it is gone.
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
        fault = {};
    }
    // SQLite knows vfs_ by its address, and a copy would unregister and restore a second time.
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

private:
    // SQLite sees only the base, which has to come first for the casts to hold. The alignment
    // rounds the size up to a multiple of 8, so the real file's state that follows is aligned as
    // well.
    struct alignas(8) File {
        sqlite3_file base;
        sqlite3_file* real;
        bool target;
    };
    static sqlite3_vfs* Real(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }
    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* R(sqlite3_file* f) { return Of(f)->real; }

    // SQLite passes a null name for some temporary files; it counts as empty and matches only when
    // no suffix is set. With "-wal" as the suffix, "a.db-wal" matches and "a.db" does not.
    static bool Matches(const char* name) {
        if (fault.fileSuffix.empty()) return true;
        const std::string_view n = name ? name : "";
        return n.ends_with(fault.fileSuffix);
    }
    static int Inject(bool target, Fail what) {
        if (!target || fault.what != what) return SQLITE_OK;
        errno = fault.sysErrno;
        injected_ = true;
        return fault.code;
    }

    static int Open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        File* file = Of(f);
        // SQLite closes a file whose methods are set even if its open failed, so they stay null
        // until the open has succeeded.
        file->base.pMethods = nullptr;
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->real->pMethods = nullptr;
        // Decided once, at the open: a later change of the suffix does not reach files already
        // open, while a change of the kind or code does.
        file->target = Matches(name);
        if (const int rc = Inject(file->target, Fail::Open); rc != SQLITE_OK) return rc;
        injected_ = false;
        // The real VFS is passed, not this one, because its functions may rely on its own
        // pAppData, which was replaced in the copy.
        const int rc = Real(v)->xOpen(Real(v), name, file->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            // A real open can fail and still leave something to close. SQLite will not do it, as
            // it sees only the wrapper's null methods, so it is done here.
            if (file->real->pMethods) file->real->pMethods->xClose(file->real);
            return rc;
        }
        file->base.pMethods = &kMethods;
        return SQLITE_OK;
    }
    // After an injected failure the fault's own number is given, so the error looks like one from
    // the system. An open that gets past the injection clears the flag.
    static int LastError(sqlite3_vfs* v, int n, char* out) {
        if (injected_) return fault.sysErrno;
        return Real(v)->xGetLastError ? Real(v)->xGetLastError(Real(v), n, out) : 0;
    }

    static int Close(sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); }
    static int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        if (const int rc = Inject(Of(f)->target, Fail::Read); rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xRead(R(f), p, n, at);
    }
    static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        if (const int rc = Inject(Of(f)->target, Fail::Write); rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xWrite(R(f), p, n, at);
    }
    // Changing a file's size counts as writing, so a Write fault stops it too; Sync below is
    // passed on without a check.
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (const int rc = Inject(Of(f)->target, Fail::Write); rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xTruncate(R(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) { return R(f)->pMethods->xSync(R(f), flags); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return R(f)->pMethods->xFileSize(R(f), size); }
    static int Lock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
    static int CheckReservedLock(sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); }
    static int FileControl(sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); }
    static int SectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
    static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return R(f)->pMethods->xShmMap(R(f), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return R(f)->pMethods->xShmLock(R(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) { return R(f)->pMethods->xShmUnmap(R(f), deleteFlag); }
    // Pages reached through a memory map come this way and not through Read, so a Read fault does
    // not touch them.
    static int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return R(f)->pMethods->xFetch(R(f), at, n, out);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return R(f)->pMethods->xUnfetch(R(f), at, p); }

    // Version 3 tells SQLite that the shared memory and mapping calls exist, so the real file's
    // methods have to provide them as well.
    static constexpr sqlite3_io_methods kMethods = {3,
                                                    &Close,
                                                    &Read,
                                                    &Write,
                                                    &Truncate,
                                                    &Sync,
                                                    &FileSize,
                                                    &Lock,
                                                    &Unlock,
                                                    &CheckReservedLock,
                                                    &FileControl,
                                                    &SectorSize,
                                                    &DeviceCharacteristics,
                                                    &ShmMap,
                                                    &ShmLock,
                                                    &ShmBarrier,
                                                    &ShmUnmap,
                                                    &Fetch,
                                                    &Unfetch};

    static inline bool injected_ = false;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

} // namespace th::test
