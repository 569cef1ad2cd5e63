// An interrupt, termination or hang-up that reaches Vardeko during a
// confirmed E-EDID write (block 0's reply held back by the simulated
// instrument, so the instrument holds the new block 0 and the old block 1):
// the program lives on until the write has ended, so the instrument holds the
// whole new image, and then ends by the signal (the exit status the signal
// gives), without the write's box, its runtime folder's entries removed.
// The window runs in a program of its own (vardeko_work_helper.cpp), which
// the signal ends.
#include <QLabel>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "engine/EdidImages.h"
#include "support/RuntimeFolder.h"
#include "support/TextFile.h"
#include "support/WaitUntil.h"

namespace {

using edid_images::Bytes;
using edid_images::Image;
using edid_images::kWrite;

constexpr int kEndMs = 120000;  // only a hang reaches it

// As the helper writes it, its line breaks escaped.
const std::string kWriteQuestion =
    R"(box: This operation will over-write the E-EDID in the attached SINK device.\r\nThe existing data will be )"
    R"(lost.\r\n\r\nWrite E-EDID?)";

// The signal is no longer pending for the process: it was handled, or it
// ended the process.
bool SignalTaken(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) return true;
    const unsigned long long bit = 1ull << (sig - 1);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
        if (std::strtoull(line.c_str() + 7, nullptr, 16) & bit) return false;
    }
    return true;
}

// The boxes the program showed, one line each.
std::vector<std::string> Boxes(const std::string& output) {
    std::vector<std::string> boxes;
    std::istringstream lines(test_support::ReadFile(output));
    for (std::string line; std::getline(lines, line);) boxes.push_back(line);
    return boxes;
}

struct SignalCase {
    const char* name;
    int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndingSignalDuringAWrite : public cts_test::MainFormFixture, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.Valid());
        MainFormFixture::SetUp();
    }
    test_support::ScopedRuntimeFolder runtime_;
};

TEST_P(EndingSignalDuringAWrite, EndsTheProgramOnceTheWholeImageIsWritten) {
    const int sig = GetParam().sig;
    const std::vector<edid_images::Block> old = {edid_images::BaseAnnouncing(1), edid_images::Extension(50)};
    sim_.SetEdid(Bytes(old));
    sim_.SetFault(kWrite, sim::FaultSpec{sim::Fault::Hold, 0, 1});
    const std::string output = config_.filePath(QStringLiteral("boxes.txt")).toStdString();
    const pid_t pid = test_support::StartProgram(VARDEKO_WORK_HELPER, {"edid"}, output);
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };

    ASSERT_TRUE(WaitUntil([&] { return sim_.HeldCount() == 1 || ended(); }, kEndMs));
    ASSERT_EQ(sim_.HeldCount(), 1u) << "block 0's reply is held back";
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_TRUE(WaitUntil([&] { return SignalTaken(pid, sig); }, kEndMs));
    EXPECT_FALSE(ended()) << "the program lives on while its write is out";

    sim_.ReleaseHeld();
    if (!WaitUntil(ended, kEndMs)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the program did not end";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(edid_images::Addresses(sim_, kWrite), edid_images::ReadAddresses(2));
    const sim::Bytes held = sim_.Edid();
    ASSERT_GE(held.size(), 2u * 128);
    EXPECT_EQ(sim::Bytes(held.begin(), held.begin() + 2 * 128), Bytes(Image(1))) << "the whole new image";
    EXPECT_EQ(Boxes(output), std::vector<std::string>{kWriteQuestion}) << "no box after the question";
    EXPECT_EQ(runtime_.Left(), std::vector<std::string>{}) << "the lock file and the endpoint are removed";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalDuringAWrite,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Termination", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
