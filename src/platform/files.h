#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace twd {

// The package's asset folder and the persistent data directory.
class Files {
public:
    // assets/ next to the binary, TIDEWOLD_ASSETS, or the source tree's assets/.
    static std::string AssetsDir();
    static std::string AssetPath(const std::string& _relative);
    static void SetAssetsDir(std::string _dir);
    // Art sheets, fonts and sounds built by tools/ at build time: "generated/" next to the
    // binary's build tree, or TIDEWOLD_GENERATED.
    static std::string GeneratedDir();
    static std::string GeneratedPath(const std::string& _relative);
    static void SetGeneratedDir(std::string _dir);

    // The user's data directory: set by the backend or by --data-dir / TIDEWOLD_DATA_DIR.
    static std::string DataDir();
    static std::string DataPath(const std::string& _name);
    static void SetDataDir(std::string _dir);
    // Remembers the running binary so assets/ beside it can be found.
    static void SetExecutable(const char* _argv0);

    // Whether a regular file (or a link to one) is at the path.
    static bool Exists(const std::string& _path);

    // Nothing we read is anywhere near this; a bigger file is refused rather than read.
    static constexpr size_t kReadLimit = size_t{64} << 20;
    // Reads a whole regular file. A folder, FIFO, device or socket (or a link to one) is
    // refused without waiting on it, as is a file above `_limit` bytes; `_error` says which.
    static std::optional<std::string> ReadText(const std::string& _path, std::string* _error = nullptr,
                                               size_t _limit = kReadLimit);

    // Writes a temporary file of its own (created exclusively in the target's folder),
    // syncs it, renames it over the old one and syncs the folder: a failed write leaves
    // the previous file untouched, and two writers to one name each leave a whole file.
    // A link is followed: its target is replaced and the link stays. An existing file
    // keeps its permission bits.
    static bool WriteTextAtomic(const std::string& _path, const std::string& _text,
                                std::string* _error = nullptr);
    // The steps of a write, for tests that interleave writers or fail one step. The hook
    // answers false to make that step fail.
    enum class WriteStep { created, written, synced };
    using WriteHook = std::function<bool(WriteStep, const std::string& _temporary)>;
    static void SetWriteHook(WriteHook _hook);

    static bool Delete(const std::string& _path);
    static bool MakeDirs(const std::string& _dir);
};

}  // namespace twd
