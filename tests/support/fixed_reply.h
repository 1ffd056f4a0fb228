/*
 * Listens on a loopback socket and serves connections one after another on a background thread.
 * The socket is already listening when the constructor returns, so url() can be used at once. The
 * thread stores each request under a mutex before it replies, and the destructor closes the socket
 * to end the thread and then joins it.
 */
#pragma once
// A small HTTP double for replies the real service never sends ("{}", a missing version,
// an error status): every request gets one status and body. Tests only.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace twd::test {

// Answers every request with one status and body, on a free loopback port.
class FixedReply {
public:
    FixedReply(int _status, std::string _body) : status_(_status), body_(std::move(_body)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back
        // which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 8);
        // Started last, because Serve needs the listening socket.
        thread_ = std::thread([this] { Serve(); });
    }
    ~FixedReply() {
        stop_ = true;
        // Wakes a thread blocked in accept, which then fails and lets Serve return; without that
        // the join would wait forever.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The requests so far, head and body.
    std::vector<std::string> requests() {
        // Returns a copy made under the lock, as the server thread may be adding a request.
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buf[1024];
            // A request is complete once the blank line and the announced body have arrived: a
            // head of 100 bytes and a length of 2 need 100 + 4 + 2 = 106. A length found beyond
            // the head belongs to the body and counts as 0.
            auto complete = [&] {
                const size_t head = request.find("\r\n\r\n");
                if (head == std::string::npos) return false;
                const size_t at = request.find("Content-Length: ");
                const size_t length =
                    at == std::string::npos || at > head ? 0 : std::stoul(request.substr(at + 16));
                return request.size() >= head + 4 + length;
            };
            while (!complete()) {
                const ssize_t n = read(c, buf, sizeof buf);
                // The client closed early or the read failed; what has arrived is still recorded.
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                // Stored before the reply goes out, so a client that has its answer will find its
                // request in requests().
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const std::string reply =
                "HTTP/1.1 " + std::to_string(status_) +
                " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body_.size()) +
                "\r\nConnection: close\r\n\r\n" + body_;
            (void)!write(c, reply.data(), reply.size());
            close(c);
        }
    }
    int status_;
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace twd::test
