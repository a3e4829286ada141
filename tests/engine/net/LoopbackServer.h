#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

namespace testing_support {

// An HTTP server on 127.0.0.1 at a free port, serving on its own thread for the life of
// the object. Add routes through server() before the first request.
class LoopbackServer {
public:
    LoopbackServer() : LoopbackServer(std::make_unique<httplib::Server>()) {}
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
        // Requests of one test run side by side: give each its own thread and close every
        // connection after its reply, so an idle kept-alive one never holds a thread.
        server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_->set_keep_alive_max_count(1);
    }

    ~LoopbackServer() { stop(); }

    httplib::Server& server() { return *server_; }
    // Starts serving; returns once connections are accepted.
    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 500 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    bool stopping() const { return stopping_; }
    // For handlers that outlive a reference to the server object.
    const std::atomic<bool>& stoppingFlag() const { return stopping_; }
    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace testing_support
