#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace twd {

// Work spread over frames: a coroutine that `co_await NextFrame{}` to yield until the
// frame loop resumes it. Routines can await other routines; cancelling the outer one
// drops the whole chain.
class Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        promise_type* root = this;
        std::coroutine_handle<> leaf;  // the innermost routine waiting for a frame (root only)
        bool done = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> _h) noexcept {
                auto& p = _h.promise();
                p.done = true;
                if (p.continuation) return p.continuation;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> _h) : handle_(_h) {}
    Routine(Routine&& _o) noexcept : handle_(std::exchange(_o.handle_, {})) {}
    Routine& operator=(Routine&& _o) noexcept {
        if (this != &_o) {
            Reset();
            handle_ = std::exchange(_o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.promise().done; }
    // Runs until the next frame wait (or the end). Returns whether it is still going.
    bool Resume();
    // Drops the coroutine and everything it awaits.
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    // Awaiting a routine runs it inline; the caller continues when it finishes.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> _parent) noexcept {
        auto& p = handle_.promise();
        p.continuation = _parent;
        p.root = _parent.promise().root;
        p.root->leaf = handle_;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    std::coroutine_handle<promise_type> handle_;
};

// Suspends the routine until the frame loop resumes it next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> _h) noexcept {
        _h.promise().root->leaf = _h;
    }
    void await_resume() const noexcept {}
};

// The frame loop's list of running routines.
class Routines {
public:
    using Id = uint64_t;
    // Starts a routine: it runs until its first frame wait right away.
    Id Start(Routine _routine);
    void Cancel(Id _id);
    void CancelAll() { running_.clear(); }
    bool Running(Id _id) const;
    // Resumes every routine once, in start order; finished ones are dropped.
    void Tick();
    size_t size() const { return running_.size(); }

private:
    struct Entry {
        Id id;
        Routine routine;
    };
    std::vector<Entry> running_;
    Id next_ = 1;
    std::vector<Entry>::iterator Locate(Id _id);
};

}  // namespace twd
