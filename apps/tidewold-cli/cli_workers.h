#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace twd::cli {

// Runs `_count` jobs in `_jobs` forked worker processes (not threads: a simulation draws
// from the one process-wide generator) and answers each job's line, in job order. Nothing
// when a worker could not start or stopped before reporting; `_error` then says which job.
std::optional<std::vector<std::string>> RunInWorkers(size_t _count, int _jobs,
                                                     const std::function<std::string(size_t)>& _job,
                                                     std::string& _error);

}  // namespace twd::cli
