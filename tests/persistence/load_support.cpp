/*
 * Creates a fresh directory under /tmp, makes it the data directory while the object lives, then
 * restores the previous one.
 */
#include "load_support.h"

#include <cstdlib>
#include <filesystem>

namespace twd::load_test {

DataDir::DataDir() {
    char tmpl[] = "/tmp/tidewold-load-XXXXXX";
    if (mkdtemp(tmpl)) path = tmpl;
    previous_ = Files::DataDir();
    Files::SetDataDir(path);
}

DataDir::~DataDir() {
    Files::SetDataDir(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace twd::load_test
