/*
 * Spreads numbered jobs over forked child processes and gathers one text result per job in the
 * parent. Each child has its own pipe and writes a JSON line per finished job; the parent polls
 * all pipes, cuts the bytes back into lines and files each by its index, so arrival order does not
 * matter. Once the pipes are closed it collects the exit codes, and it returns results only if
 * each job reported and each child exited with 0.
 */
#include "cli_workers.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace twd::cli {

namespace {

// write may accept only part of the text or be interrupted by a signal, so this loops until all
// bytes are out. False means the pipe failed.
bool WriteAll(int _fd, const std::string& _text) {
    size_t done = 0;
    while (done < _text.size()) {
        const ssize_t n = write(_fd, _text.data() + done, _text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> RunInWorkers(size_t _count, int _jobs,
                                                     const std::function<std::string(size_t)>& _job,
                                                     std::string& _error) {
    // Each worker runs every jobs-th job and sends one JSON line {"index", "line"} per job.
    const size_t jobs =
        std::min<size_t>(static_cast<size_t>(std::max(1, _jobs)), std::max<size_t>(_count, 1));
    // A job may legitimately return an empty string, so the separate flags record which jobs have
    // reported.
    std::vector<std::string> lines(_count);
    std::vector<bool> have(_count, false);
    // Empties the stdio buffers before forking, since a child would otherwise inherit pending text
    // and could print it a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<int> fds;
    std::vector<pid_t> pids;
    for (size_t w = 0; w < jobs && _count > 0; ++w) {
        int p[2];
        if (pipe(p) != 0) {
            _error = "cannot start workers";
            return std::nullopt;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            _error = "cannot start workers";
            return std::nullopt;
        }
        if (pid == 0) {
            close(p[0]);
            // Striding by the worker count needs no coordination: 7 jobs on 3 workers split into
            // 0,3,6 and 1,4 and 2,5.
            for (size_t k = w; k < _count; k += jobs) {
                const nlohmann::json line{{"index", k}, {"line", _job(k)}};
                if (!WriteAll(p[1], line.dump() + "\n")) _exit(1);
            }
            close(p[1]);
            // _exit skips the exit handlers and static destructors copied from the parent, which a
            // child must not run.
            _exit(0);
        }
        // A pipe reports its end only when no process holds the write end. Closing it before the
        // next fork also keeps later children from inheriting a copy.
        close(p[1]);
        fds.push_back(p[0]);
        pids.push_back(pid);
    }
    std::vector<std::string> buffers(fds.size());
    size_t open_fds = fds.size();
    while (open_fds > 0) {
        std::vector<pollfd> polls;
        // Maps a poll slot back to its worker, because finished workers are left out: with worker
        // 1 done, slot 1 is worker 2.
        std::vector<size_t> which;
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i] >= 0) {
                polls.push_back({fds[i], POLLIN, 0});
                which.push_back(i);
            }
        if (poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t j = 0; j < polls.size(); ++j) {
            if (!(polls[j].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const size_t i = which[j];
            char buf[4096];
            const ssize_t n = read(fds[i], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i]);
                fds[i] = -1;
                --open_fds;
                continue;
            }
            buffers[i].append(buf, static_cast<size_t>(n));
            size_t nl;
            // One read can bring several lines or only part of one; an unfinished tail stays in
            // the buffer for the next read.
            while ((nl = buffers[i].find('\n')) != std::string::npos) {
                const auto j2 = nlohmann::json::parse(buffers[i].substr(0, nl), nullptr, false);
                buffers[i].erase(0, nl + 1);
                // A malformed line is skipped here and shows up below as a job that was not
                // reported.
                if (j2.is_discarded() || !j2.contains("index") || !j2["index"].is_number_unsigned() ||
                    !j2.contains("line") || !j2["line"].is_string())
                    continue;
                const size_t k = j2["index"].get<size_t>();
                if (k < _count) {
                    lines[k] = j2["line"].get<std::string>();
                    have[k] = true;
                }
            }
        }
    }
    bool workers_ok = true;
    // Reaped only after the pipes are drained, since a child blocked on a full pipe could not
    // exit.
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) workers_ok = false;
    }
    // Checked before the exit codes so that the error can name the first job without a result.
    for (size_t k = 0; k < _count; ++k)
        if (!have[k]) {
            _error = "a worker stopped before job " + std::to_string(k) + " was reported";
            return std::nullopt;
        }
    if (!workers_ok) {
        _error = "a worker failed";
        return std::nullopt;
    }
    return lines;
}

}  // namespace twd::cli
