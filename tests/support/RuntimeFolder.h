#pragma once
// The runtime folder of the message endpoints and named mutexes in tests: a
// private temporary folder as $XDG_RUNTIME_DIR for the object's life (the
// programs a test starts inherit it), a listing of what is left in it, and
// the helper program (tests/platform/runtime_folder_helper.cpp), or another
// program, started as a process of its own, to be killed or waited for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/WaitUntil.h"

extern char** environ;

namespace test_support {

class ScopedRuntimeFolder {
public:
    ScopedRuntimeFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "runtime-folder-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~ScopedRuntimeFolder() {
        if (old_) ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScopedRuntimeFolder(const ScopedRuntimeFolder&) = delete;
    ScopedRuntimeFolder& operator=(const ScopedRuntimeFolder&) = delete;

    bool Valid() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The folder of the message names.
    std::string Messages() const { return path_ + "/dpsuite-messages"; }
    // Every path left under the message names' folder, relative and sorted
    // ("NAME", "NAME/00000001", ...).
    std::vector<std::string> Left() const {
        std::vector<std::string> left;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(Messages(), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            left.push_back(it->path().lexically_relative(Messages()).string());
        std::sort(left.begin(), left.end());
        return left;
    }

private:
    std::string path_;
    std::optional<std::string> old_;
};

// A program started with `args` in this process's environment, its standard
// output written to `outputFile` when one is named; -1 when it cannot be
// started.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outputFile = std::string()) {
    std::vector<std::string> store = {program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty())
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                           0600);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// The helper program, started with `args`; -1 when it cannot be started.
inline pid_t StartRuntimeFolderHelper(const std::vector<std::string>& args) {
    return StartProgram(RUNTIME_FOLDER_HELPER, args);
}

// Waits for the process to end; its exit status, or -1 when it did not end
// in time (it is killed then) or ended by a signal.
inline int WaitForExit(pid_t pid, int timeoutMs) {
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends sig and reaps the process once it has ended; true with its wait
// status in *status. The signal goes again while the process lives on: under
// ThreadSanitizer a signal sent to the process is at times taken by the
// sanitizer's runtime and never handed to the program's handler, and the same
// signal sent again is. A program that ends at the first signal sees only one.
inline bool EndBySignal(pid_t pid, int sig, int* status) {
    for (int sent = 0; sent < 10; ++sent) {
        if (::kill(pid, sig) != 0) return false;
        if (WaitUntil([&] { return ::waitpid(pid, status, WNOHANG) == pid; }, 3000)) return true;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, status, 0);
    return false;
}

// The process has taken the signal: it is no longer pending (the handler
// ran), or the process has ended (a process ended and not yet waited for
// still lists the signal as pending).
inline bool SignalTaken(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) return true;
    const unsigned long long bit = 1ull << (sig - 1);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) {
            const size_t at = line.find_first_not_of(" \t", 6);
            if (at != std::string::npos && (line[at] == 'Z' || line[at] == 'X')) return true;
        }
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
        if (std::strtoull(line.c_str() + 7, nullptr, 16) & bit) return false;
    }
    return true;
}

// A program's work held back by a simulator, ended by a signal: once
// `held()` says the work is held back, `sig` goes to the process; when the
// process has taken it, the work goes on with `release()`, and the process is
// waited for. The process must live on until then (a failure otherwise). The
// wait status, or nothing when the work was never held or the process did
// not end (it is killed then).
inline std::optional<int> SignalDuringHeldWork(pid_t pid, int sig, const std::function<bool()>& held,
                                               const std::function<void()>& release, int timeoutMs) {
    int status = 0;
    bool gone = false;  // waited for: its status is in `status`
    const auto ended = [&] { return gone || (gone = ::waitpid(pid, &status, WNOHANG) == pid); };
    const bool wasHeld = WaitUntil([&] { return held() || ended(); }, timeoutMs) && !ended();
    EXPECT_TRUE(wasHeld) << "the work is held back";
    if (wasHeld) {
        EXPECT_EQ(::kill(pid, sig), 0);
        EXPECT_TRUE(WaitUntil([&] { return SignalTaken(pid, sig); }, timeoutMs));
        EXPECT_FALSE(ended()) << "the program lives on while its work is out";
        release();
    }
    if (!WaitUntil(ended, timeoutMs)) {  // only a hang misses it
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        return std::nullopt;
    }
    if (!wasHeld) return std::nullopt;
    return status;
}

// Ends the process with SIGKILL (nothing of its own runs) and reaps it.
inline void KillOutright(pid_t pid) {
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace test_support
