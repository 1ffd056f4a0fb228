#pragma once
#include <optional>
#include <string>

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

    static bool Exists(const std::string& _path);
    static std::optional<std::string> ReadText(const std::string& _path);
    // Writes a temporary file in the same folder, flushes and syncs it, then renames it
    // over the old one: a failed write leaves the previous file untouched.
    static bool WriteTextAtomic(const std::string& _path, const std::string& _text,
                                std::string* _error = nullptr);
    static bool Delete(const std::string& _path);
    static bool MakeDirs(const std::string& _dir);
};

}  // namespace twd
