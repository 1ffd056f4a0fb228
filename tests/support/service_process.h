#pragma once
// tidewold-server as its own process for tests that talk to the real service: free loopback
// ports, a data folder of the test's own, settings over the quick defaults tests need.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace twd::test {

class ServiceProcess {
public:
    using Json = nlohmann::json;

    // The server's path as CTest gives it (apps/CMakeLists.txt); null when unset.
    static const char* Path() { return std::getenv("TIDEWOLD_SERVER"); }

    ~ServiceProcess() { Stop(); }

    // Starts it in `_dir` (settings.json and data/ go there) with `_extra` over the
    // defaults; false, with the reason, when it did not come up. Its log lines go to the
    // test's output only when TWD_SERVER_LOG is set.
    bool Start(const std::filesystem::path& _dir, const Json& _extra, std::string* _error) {
        Stop();
        const char* server = Path();
        if (!server) return Fail(_error, "TIDEWOLD_SERVER is not set");
        std::filesystem::create_directories(_dir);
        Json config = {{"service_address", "127.0.0.1"},
                       {"service_port", 0},
                       {"rooms_port", 0},
                       {"password_iterations", 1000}};
        config.update(_extra);
        const std::string file = (_dir / "settings.json").string();
        const std::string data = (_dir / "data").string();
        std::ofstream(file) << config.dump();
        int out[2];
        if (pipe(out) != 0) return Fail(_error, "no pipe");
        pid_ = fork();
        if (pid_ < 0) return Fail(_error, "no fork");
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            if (!std::getenv("TWD_SERVER_LOG"))
                if (FILE* quiet = std::fopen("/dev/null", "w")) dup2(fileno(quiet), 2);
            execl(server, server, "--data", data.c_str(), "--config", file.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[512] = {};
        const bool said = in && std::fgets(line, sizeof line, in);
        if (in) std::fclose(in);
        if (!said) return Fail(_error, "the server did not start");
        const Json j = Json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("port")) return Fail(_error, std::string("it said: ") + line);
        port = j["port"].get<int>();
        rooms_port = j.value("rooms_port", 0);
        url = "http://127.0.0.1:" + std::to_string(port);
        return true;
    }

    // SIGTERM lets it finish cleanly; `_kill` stops it as a crash would.
    void Stop(bool _kill = false) {
        if (pid_ <= 0) return;
        kill(pid_, _kill ? SIGKILL : SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }

    std::string url;
    int port = 0;
    int rooms_port = 0;

private:
    static bool Fail(std::string* _error, const std::string& _why) {
        if (_error) *_error = _why;
        return false;
    }
    pid_t pid_ = -1;
};

}  // namespace twd::test
