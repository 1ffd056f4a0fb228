/*
 * Finds the game's folders and reads and writes whole text files. A folder is worked out on first
 * use from the environment, then, for assets and generated files, from beside the executable, then
 * from a fallback. The answer is kept in one shared state, so SetExecutable and the environment
 * matter only before that first lookup. Reads examine the opened file before taking bytes from it.
 * Writes fill a temporary file beside the target and rename it into place, so the old text stays
 * until the new one is complete.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace twd {

namespace fs = std::filesystem;

namespace {
// An empty folder string means "not settled yet": setting one to empty makes the next lookup work
// it out again.
struct FilesState {
    std::string assets;
    std::string data;
    std::string generated;
    std::string exe_dir;
};
FilesState& State() {
    static FilesState s;
    return s;
}
}  // namespace

void Files::SetExecutable(const char* _argv0) {
    if (!_argv0) return;
    std::error_code ec;
    // A relative path is resolved against the current folder, so this must run before the program
    // changes it. On an error the earlier value stays.
    fs::path p = fs::weakly_canonical(fs::path(_argv0), ec);
    if (!ec) State().exe_dir = p.parent_path().string();
}

std::string Files::AssetsDir() {
    auto& s = State();
    if (!s.assets.empty()) return s.assets;
    if (const char* env = std::getenv("TIDEWOLD_ASSETS"); env && *env) return s.assets = env;
    // The data file serves as the marker: an "assets" folder without it is passed over.
    if (!s.exe_dir.empty() && fs::exists(fs::path(s.exe_dir) / "assets" / "game-data.json"))
        return s.assets = (fs::path(s.exe_dir) / "assets").string();
#ifdef TIDEWOLD_SOURCE_ASSETS
    return s.assets = TIDEWOLD_SOURCE_ASSETS;
#else
    return s.assets = "assets";
#endif
}

std::string Files::GeneratedDir() {
    auto& s = State();
    if (!s.generated.empty()) return s.generated;
    if (const char* env = std::getenv("TIDEWOLD_GENERATED"); env && *env) return s.generated = env;
    if (!s.exe_dir.empty() && fs::exists(fs::path(s.exe_dir) / "generated"))
        return s.generated = (fs::path(s.exe_dir) / "generated").string();
#ifdef TIDEWOLD_GENERATED_DIR
    return s.generated = TIDEWOLD_GENERATED_DIR;
#else
    return s.generated = "generated";
#endif
}

std::string Files::GeneratedPath(const std::string& _relative) {
    return GeneratedDir() + "/" + _relative;
}
void Files::SetGeneratedDir(std::string _dir) {
    State().generated = std::move(_dir);
}

std::string Files::AssetPath(const std::string& _relative) {
    return AssetsDir() + "/" + _relative;
}
void Files::SetAssetsDir(std::string _dir) {
    State().assets = std::move(_dir);
}

std::string Files::DataDir() {
    auto& s = State();
    if (!s.data.empty()) return s.data;
    if (const char* env = std::getenv("TIDEWOLD_DATA_DIR"); env && *env) {
        s.data = env;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        s.data = std::string(xdg) + "/tidewold";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        s.data = std::string(home) + "/.local/share/tidewold";
    } else {
        s.data = "tidewold-data";
    }
    // The folder is made on the first lookup. A failure is not reported here; it shows when a file
    // is written.
    MakeDirs(s.data);
    return s.data;
}

std::string Files::DataPath(const std::string& _name) {
    return DataDir() + "/" + _name;
}
void Files::SetDataDir(std::string _dir) {
    MakeDirs(_dir);
    State().data = std::move(_dir);
}

bool Files::Exists(const std::string& _path) {
    std::error_code ec;
    // Links are followed. A folder or device answers false, and so does a path that cannot be
    // examined.
    return fs::is_regular_file(_path, ec);
}

namespace {

// What a path is when it is no regular file, for the reader's message.
const char* KindOf(mode_t _mode) {
    if (S_ISDIR(_mode)) return "a folder";
    if (S_ISFIFO(_mode)) return "a FIFO";
    if (S_ISCHR(_mode)) return "a character device";
    if (S_ISBLK(_mode)) return "a block device";
    if (S_ISSOCK(_mode)) return "a socket";
    return "not a regular file";
}

std::string Reason(const std::string& _what) {
    // Reads errno, so it must be called before anything else can change it.
    return _what + ": " + std::strerror(errno);
}

Files::WriteHook& Hook() {
    static Files::WriteHook hook;
    return hook;
}

// The file a write should replace: the path itself, or what its chain of links ends at.
std::string FinalTarget(const std::string& _path) {
    fs::path p(_path);
    // Following links keeps them standing, since a rename onto the link itself would replace it. A
    // relative link counts from its own folder: /a/l pointing to b/f gives /a/b/f. The cap ends a
    // loop of links.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
        std::error_code ec;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) return p.string();
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.string();
}

// A fresh name beside the target; created with O_EXCL so no other writer can share it.
int CreateTemporary(const fs::path& _target, std::string& _tmp, std::string* _error) {
    static std::atomic<unsigned> counter{0};
    // The temporary must share the target's folder because rename cannot cross file systems. A
    // name that is already taken is retried with a new suffix, up to 100 times; any other error
    // ends the attempt at once.
    const fs::path folder = _target.has_parent_path() ? _target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::random_device rd;
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%08x.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1), rd());
        _tmp = (folder / ("." + _target.filename().string() + suffix)).string();
        int fd = ::open(_tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            if (_error) *_error = Reason("cannot create " + _tmp);
            return -1;
        }
    }
    if (_error) *_error = "cannot create a temporary file beside " + _target.string();
    return -1;
}

}  // namespace

void Files::SetWriteHook(WriteHook _hook) {
    Hook() = std::move(_hook);
}

std::optional<std::string> Files::ReadText(const std::string& _path, std::string* _error, size_t _limit) {
    auto fail = [&](const std::string& _why) -> std::optional<std::string> {
        if (_error) *_error = _why;
        return std::nullopt;
    };
    // Non-blocking, so a FIFO cannot hold us before we see what it is.
    int fd = ::open(_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return fail("no such file: " + _path);
        return fail(Reason("cannot open " + _path));
    }
    // Closes the descriptor on every return below, failures included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor, not the path, so the file examined is the one read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) return fail(Reason("cannot read " + _path));
    if (!S_ISREG(st.st_mode)) return fail(_path + " is " + KindOf(st.st_mode) + ", not a file");
    if (static_cast<unsigned long long>(st.st_size) > _limit)
        return fail(_path + " is larger than " + std::to_string(_limit) + " bytes");
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Reason("cannot read " + _path));
        }
        if (n == 0) break;
        // The file may grow while we read it.
        if (text.size() + static_cast<size_t>(n) > _limit)
            return fail(_path + " is larger than " + std::to_string(_limit) + " bytes");
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

bool Files::WriteTextAtomic(const std::string& _path, const std::string& _text, std::string* _error) {
    const fs::path target(FinalTarget(_path));
    if (target.has_parent_path()) MakeDirs(target.parent_path().string());
    struct stat old {};
    // When nothing is there yet, the new file keeps the mode CreateTemporary asked for, 0644 less
    // the umask.
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // Only a file is replaced: never a folder, and never a device or FIFO a link points at.
    if (replacing && !S_ISREG(old.st_mode)) {
        if (_error) *_error = "cannot replace " + target.string() + ": it is " + KindOf(old.st_mode);
        return false;
    }
    std::string tmp;
    int fd = CreateTemporary(target, tmp, _error);
    if (fd < 0) return false;
    auto fail = [&](const std::string& _what) {
        // Closing and unlinking may change errno, so the cause is kept for the message. An fd of
        // -1 marks a descriptor already given up, which must not be closed twice.
        const int e = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        if (_error) *_error = Reason(_what);
        return false;
    };
    // Lets the hook break a write at a chosen point: its false answer is treated as an I/O error,
    // and fail then removes the temporary.
    auto step = [&](WriteStep _s) {
        // A copy: the hook may replace itself (a test starting a second writer).
        const WriteHook hook = Hook();
        if (!hook || hook(_s, tmp)) return true;
        errno = EIO;
        return false;
    };
    if (!step(WriteStep::created)) return fail("cannot create " + tmp);
    // A save keeps the permissions the player gave the file.
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) return fail("cannot set the mode of " + tmp);
    const char* p = _text.data();
    size_t left = _text.size();
    while (left > 0) {
        // A write may take fewer bytes than asked: with 10 left and 4 taken, the next round starts
        // at the fifth byte with 6 left.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + tmp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (!step(WriteStep::written)) return fail("cannot write " + tmp);
    // The bytes must reach the disk before the rename, or a power cut could leave the final name
    // on an incomplete file.
    if (::fsync(fd) != 0 || !step(WriteStep::synced)) return fail("cannot sync " + tmp);
    const int closing = fd;
    // Cleared before closing, so that fail does not close the same descriptor again when close
    // reports an error.
    fd = -1;
    if (::close(closing) != 0) return fail("cannot close " + tmp);
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail("cannot replace " + target.string());
    // Sync the folder so the rename itself survives a power cut. The new file is in place
    // by now, so a folder that cannot be synced (some file systems refuse) is no failure.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool Files::Delete(const std::string& _path) {
    std::error_code ec;
    // False when nothing was there as well as when removal failed. An empty folder is removed too.
    return fs::remove(_path, ec);
}

bool Files::MakeDirs(const std::string& _dir) {
    std::error_code ec;
    fs::create_directories(_dir, ec);
    // Judged by the error code, because create_directories itself answers false for a folder that
    // already exists, which counts as success here.
    return !ec;
}

}  // namespace twd
