#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace twd {

namespace fs = std::filesystem;

namespace {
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
    fs::path p = fs::weakly_canonical(fs::path(_argv0), ec);
    if (!ec) State().exe_dir = p.parent_path().string();
}

std::string Files::AssetsDir() {
    auto& s = State();
    if (!s.assets.empty()) return s.assets;
    if (const char* env = std::getenv("TIDEWOLD_ASSETS"); env && *env) return s.assets = env;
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
    return fs::is_regular_file(_path, ec);
}

std::optional<std::string> Files::ReadText(const std::string& _path) {
    // A folder opens as a stream and reads as empty text; it is not a file we can read.
    std::error_code ec;
    if (fs::is_directory(_path, ec)) return std::nullopt;
    std::ifstream in(_path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool Files::WriteTextAtomic(const std::string& _path, const std::string& _text, std::string* _error) {
    auto fail = [&](const std::string& _what) {
        if (_error) *_error = _what + ": " + std::strerror(errno);
        return false;
    };
    fs::path target(_path);
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp";
    std::string tmp = (target.parent_path() / name).string();
    if (target.has_parent_path()) MakeDirs(target.parent_path().string());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + tmp);
    const char* p = _text.data();
    size_t left = _text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = e;
            return fail("cannot write " + tmp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        return fail("cannot sync " + tmp);
    }
    if (::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return fail("cannot close " + tmp);
    }
    if (::rename(tmp.c_str(), _path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail("cannot replace " + _path);
    }
    // Sync the folder so the rename itself survives a power cut.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool Files::Delete(const std::string& _path) {
    std::error_code ec;
    return fs::remove(_path, ec);
}

bool Files::MakeDirs(const std::string& _dir) {
    std::error_code ec;
    fs::create_directories(_dir, ec);
    return !ec;
}

}  // namespace twd
