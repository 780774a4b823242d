// A client of the real dscc-lsp program: starts it with pipes for its
// standard input and output, writes framed messages and reads them back
// with a time limit. The protocol tests and the benchmark use it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lsp_test {

using json = nlohmann::json;

// The object owns the child process and both pipe ends, which is why it cannot be copied. Messages
// that arrive while another one is awaited are dropped, so a test has to ask for them in the order
// the server sends them.
class PipeClient {
public:
    explicit PipeClient(const std::string& program) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // The pipe ends become standard input and output. The originals must then be closed,
            // above all to_child[1]: a child holding the write end of its own input would never
            // see that input end.
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[0]);
            close(to_child[1]);
            close(from_child[0]);
            close(from_child[1]);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl() fails. _exit() skips the parent's exit handlers and
            // buffered output, which the forked copy also has. wait_exit() then reports 127.
            _exit(127);
        }
        close(to_child[0]);
        // With this end left open in the parent, read() would not see the end of the output when
        // the server stops.
        close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
        // Writing to a server that has ended then fails with an error, which send_raw() turns into
        // an exception, instead of killing the test program. The setting holds for the whole
        // process.
        signal(SIGPIPE, SIG_IGN);
    }
    ~PipeClient() {
        close_input();
        if (out_ >= 0) close(out_);
        // Once wait_exit() has collected the child, its process number may be given to another
        // process, so it must not be killed or waited for again.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    void send_raw(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // A pipe may take just a part of a large message, so the loop goes on from where the
            // last write stopped.
            ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) throw std::runtime_error("the server's input is closed");
            done += static_cast<size_t>(n);
        }
    }
    void send(const json& message) {
        std::string body = message.dump();
        send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    void request(int id, const std::string& method, const json& params) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void notify(const std::string& method, const json& params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }

    // The next message, or nothing when none came within the time.
    std::optional<json> read(int timeout_ms = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            // One block from the pipe can hold several messages or a part of one. What stands
            // behind the first complete message stays in buffer_ and is looked at before the next
            // wait.
            size_t header_end = buffer_.find("\r\n\r\n");
            if (header_end != std::string::npos) {
                size_t at = buffer_.find("Content-Length:");
                if (at == std::string::npos || at > header_end) throw std::runtime_error("a header without length");
                // 15 is the length of "Content-Length:"; stoul() skips the blank behind it. The
                // length counts the bytes of the body, which starts 4 bytes behind header_end.
                size_t length = std::stoul(buffer_.substr(at + 15, header_end - at - 15));
                if (buffer_.size() >= header_end + 4 + length) {
                    json message = json::parse(buffer_.substr(header_end + 4, length));
                    buffer_.erase(0, header_end + 4 + length);
                    return message;
                }
            }
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return std::nullopt;
            char block[65536];
            ssize_t n = ::read(out_, block, sizeof block);
            // The end of the output gives the same empty result as running out of time.
            if (n <= 0) return std::nullopt;
            buffer_.append(block, static_cast<size_t>(n));
        }
    }
    // Reads up to the response with this id, or the first notification of
    // this method; what comes before it is dropped.
    std::optional<json> response(int id, int timeout_ms = 10000) {
        // The time limit applies to each message read, not to the whole wait. A message with a
        // method is a request of the server's own and does not count as the answer, even with the
        // same id.
        for (;;) {
            std::optional<json> m = read(timeout_ms);
            if (!m || (m->contains("id") && (*m)["id"] == id && !m->contains("method"))) return m;
        }
    }
    std::optional<json> notification(const std::string& method, int timeout_ms = 10000) {
        for (;;) {
            std::optional<json> m = read(timeout_ms);
            if (!m || m->value("method", "") == method) return m;
        }
    }

    void close_input() {
        if (in_ >= 0) close(in_);
        // Marks the descriptor as closed, so that the destructor does not close it a second time.
        in_ = -1;
    }
    // The exit code once the program ends (within the time), or -1.
    int wait_exit(int timeout_ms = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            int status;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                // A server ended by a signal gives -1 as well, just like one that is still running
                // at the deadline.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(2000);
        }
        return -1;
    }

    pid_t pid() const { return pid_; }

    // initialize and initialized, as an editor begins.
    json start(const json& capabilities = json::object()) {
        // Takes id 0, so the tests number their own requests from 1.
        request(0, "initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
        std::optional<json> r = response(0);
        if (!r) throw std::runtime_error("no answer to initialize");
        notify("initialized", json::object());
        return *r;
    }
    void open(const std::string& uri, const std::string& text, int version = 1) {
        notify("textDocument/didOpen",
               {{"textDocument", {{"uri", uri}, {"languageId", "dsc"}, {"version", version}, {"text", text}}}});
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace lsp_test
