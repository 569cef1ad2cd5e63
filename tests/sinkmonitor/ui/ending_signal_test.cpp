// An interrupt, termination or hang-up that reaches Selvitra during an
// E-EDID write (block 0's reply held back by the simulated sink, which holds
// the new block 0 and the old block 1 then): the program writes the whole
// image and then ends by the signal, with the exit status the signal gives.
// The window runs in a program of its own (selvitra_work_helper.cpp), which
// the signal ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SelvitraFixture.h"
#include "support/EdidFixtures.h"
#include "support/PrintedBoxes.h"
#include "support/RuntimeFolder.h"
#include "support/WaitUntil.h"

namespace selvitra_test {
namespace {

constexpr uint8_t kEdidWrite = 0x17;
constexpr int kEndMs = 120000;  // only a hang reaches it

struct SignalCase {
    const char* name;
    int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndingSignalDuringAWrite : public SelvitraTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignalDuringAWrite, EndsTheProgramOnceTheWholeImageIsWritten) {
    const int sig = GetParam().sig;
    const std::vector<edid_fixtures::Block> image = edid_fixtures::AnnouncingOneCea();
    sim.SetEdidBlock(0, edid_fixtures::BaseBlock());
    sim.SetEdidBlock(1, edid_fixtures::MakeCea({{0x41, 0x04}}));
    sim.InjectFault(sim::SinkFaultPlan::Held(kEdidWrite));
    StoreSettings("[COM]\nPortName=" + sim.SlavePath() + "\n");
    const std::string output = (config / "boxes.txt").string();
    const pid_t pid = test_support::StartProgram(SELVITRA_WORK_HELPER, {}, output);
    ASSERT_GT(pid, 0);
    const std::optional<int> ended = test_support::SignalDuringHeldWork(
        pid, sig, [&] { return sim.ReplyHeld(); }, [&] { sim.ReleaseHeld(); }, kEndMs);
    ASSERT_TRUE(ended);
    const int status = *ended;
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    for (size_t n = 0; n < image.size(); ++n) {
        std::array<uint8_t, 128> held{};
        ASSERT_TRUE(sim.EdidBlock(n, held));
        EXPECT_EQ(held, image[n]) << "block " << n;
    }
    EXPECT_EQ(test_support::PrintedBoxes(output),
              std::vector<std::string>{"box: EDID data is to be written to the device. Do you want to continue?"});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalDuringAWrite,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Termination", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace selvitra_test
