/*
 * Runs a program described by a ProcessSpec in a forked child and collects its stdout, stderr, and
 * exit code or ending signal. In terminal mode the child gets a pseudo-terminal whose master end
 * feeds result.out. Otherwise separate pipes carry stdout and stderr, and stdin reads from
 * /dev/null. A poll loop reads each stream until it ends or reaches its line quota, calling
 * onOutput after every stdout read and killing the child once the timeout passes. The child is
 * then reaped.
 */
#include "tests/cli/Subprocess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavora::testing {

namespace {

// Runs only in the child: exit code 126 reports a failed chdir and 127 a failed execve.
[[noreturn]] void ExecChild(const ProcessSpec& spec) {
    if (!spec.workingDir.empty() && chdir(spec.workingDir.c_str()) != 0)
        _exit(126);
    std::vector<std::string> envText;
    for (const auto& [k, v] : spec.env)
        envText.push_back(k + "=" + v);
    std::vector<char*> argv{const_cast<char*>(spec.program.c_str())};
    for (const auto& a : spec.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // envp points into the strings owned by envText, which therefore must outlive execve.
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(spec.program.c_str(), argv.data(), envp.data());
    _exit(127);
}

// Returns true when bytes were appended or the read was interrupted, so the caller retries; false
// on end of stream or any other error, which the caller treats as the stream being finished.
bool ReadSome(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

} // namespace

ProcessResult RunProcess(const ProcessSpec& spec) {
    ProcessResult result;
    int outFd = -1, errFd = -1;
    pid_t pid;
    if (spec.terminal) {
        int master = -1;
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0)
            ExecChild(spec);
        outFd = master;
    } else {
        int out[2], err[2];
        // O_CLOEXEC keeps the pipe ends out of the exec'd program, while the dup2 copies on fds 1
        // and 2 lack the flag and survive exec.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return result;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, STDIN_FILENO);
            if (spec.stdoutClosed)
                close(STDOUT_FILENO);
            ExecChild(spec);
        }
        // The parent drops its write ends so that reads see end of stream once the child's copies
        // close.
        close(out[1]);
        close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    if (pid < 0)
        return result;
    // Closes a stream's reading end once it has given the lines asked for.
    auto closeAfterLines = [](int& fd, const std::string& read, int lines) {
        if (fd >= 0 && lines >= 0 && std::count(read.begin(), read.end(), '\n') >= lines) {
            close(fd);
            fd = -1;
        }
    };
    // A quota of 0 closes the stream before any read.
    if (!spec.terminal) {
        closeAfterLines(outFd, result.out, spec.outLines);
        closeAfterLines(errFd, result.err, spec.errLines);
    }

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(spec.timeoutMs);
    bool killed = false;
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[2];
        int count = 0;
        if (outFd >= 0)
            fds[count++] = {outFd, POLLIN, 0};
        if (errFd >= 0)
            fds[count++] = {errFd, POLLIN, 0};
        const int ready = poll(fds, static_cast<nfds_t>(count), 100);
        // Since poll waits at most 100 ms, the deadline is checked at least that often, and
        // SIGKILL is sent only once.
        if (std::chrono::steady_clock::now() > deadline && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (ready <= 0)
            continue;
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // Compared before outFd can be reset to -1 below.
            const bool isOut = fds[i].fd == outFd;
            std::string& into = isOut ? result.out : result.err;
            if (!ReadSome(fds[i].fd, into)) {
                close(fds[i].fd);
                (isOut ? outFd : errFd) = -1;
            } else {
                if (isOut && spec.onOutput)
                    spec.onOutput(result.out, pid);
                if (!spec.terminal)
                    closeAfterLines(isOut ? outFd : errFd, into,
                                    isOut ? spec.outLines : spec.errLines);
            }
        }
    }
    // A process whose streams were closed early may still run.
    int status = 0;
    for (;;) {
        // After a kill this blocks; before, it polls every 10 ms so that a child still running
        // after its streams closed is killed at the deadline.
        const pid_t done = waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace tavora::testing
