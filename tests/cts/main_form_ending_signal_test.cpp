// An interrupt, termination or hang-up that reaches Vardeko during a
// confirmed E-EDID write (block 0's reply held back by the simulated
// instrument, so the instrument holds the new block 0 and the old block 1) or
// during a firmware update (the first flash block's reply held back): the
// program lives on until the work has ended, so the instrument holds the
// whole new image or firmware, and then ends by the signal (the exit status
// the signal gives), without the work's box, its runtime folder's entries
// removed.
// The window runs in a program of its own (vardeko_work_helper.cpp), which
// the signal ends.
#include <QLabel>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "MainFormFixture.h"
#include "engine/EdidImages.h"
#include "sim/LoaderSim.h"
#include "support/HexRecord.h"
#include "support/PrintedBoxes.h"
#include "support/RuntimeFolder.h"
#include "support/TextFile.h"

namespace {

using edid_images::Bytes;
using edid_images::Image;
using edid_images::kWrite;

constexpr int kEndMs = 120000;  // only a hang reaches it

// As the helper writes it, its line breaks escaped.
const std::string kWriteQuestion =
    R"(box: This operation will over-write the E-EDID in the attached SINK device.\r\nThe existing data will be )"
    R"(lost.\r\n\r\nWrite E-EDID?)";

// 1,000 bytes of firmware at 0x10000: two flash blocks.
std::string FirmwareText() {
    std::string text = test_hex::Record(2, 0, {0x10, 0x00});
    for (uint16_t pos = 0; pos < 1000; pos += 20) {
        std::vector<uint8_t> d;
        for (int i = 0; i < 20; ++i) d.push_back(static_cast<uint8_t>(pos * 3 + i));
        text += test_hex::Record(0, pos, d);
    }
    return text + ":00000001FF\n";
}

enum class Work { EdidWrite, FirmwareUpdate };

struct SignalCase {
    const char* name;
    Work work;
    int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndingSignalDuringWork : public cts_test::MainFormFixture, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.Valid());
        MainFormFixture::SetUp();
        sim_.SetExtension(&loader_);
    }
    void TearDown() override {
        MainFormFixture::TearDown();
        sim_.SetExtension(nullptr);
    }

    // Holds back the work's first reply that changes the instrument's
    // E-EDID or flash (block 0 of the write, the first flash block), and
    // gives the helper's command line.
    std::vector<std::string> Arm(Work work) {
        if (work == Work::EdidWrite) {
            sim_.SetEdid(Bytes({edid_images::BaseAnnouncing(1), edid_images::Extension(50)}));
            sim_.SetFault(kWrite, sim::FaultSpec{sim::Fault::Hold, 0, 1});
            return {"edid"};
        }
        loader_.SetFault(sim::LoaderSim::Step::FlashWrite, sim::LoaderSim::Fault::Hold, 0);
        const std::string file = config_.filePath(QStringLiteral("firmware.hex")).toStdString();
        EXPECT_TRUE(test_support::WriteFile(file, FirmwareText()));
        return {"firmware", file};
    }
    size_t Held(Work work) const { return work == Work::EdidWrite ? sim_.HeldCount() : loader_.HeldCount(); }
    void Release(Work work) {
        if (work == Work::EdidWrite) sim_.ReleaseHeld();
        else loader_.ReleaseHeld();
    }
    // The instrument holds the whole new image or firmware.
    void ExpectWhole(Work work) const {
        if (work == Work::EdidWrite) {
            EXPECT_EQ(edid_images::Addresses(sim_, kWrite), edid_images::ReadAddresses(2));
            const sim::Bytes held = sim_.Edid();
            ASSERT_GE(held.size(), 2u * 128);
            EXPECT_EQ(sim::Bytes(held.begin(), held.begin() + 2 * 128), Bytes(Image(1)));
            return;
        }
        using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;
        EXPECT_EQ(loader_.FlashBlocks(), (Blocks{{0x10000, 500}, {0x101F4, 500}}));
        const auto flash = loader_.FlashImage();
        ASSERT_EQ(flash.size(), 1000u);
        for (uint32_t pos = 0; pos < 1000; ++pos)
            EXPECT_EQ(flash.at(0x10000 + pos), static_cast<uint8_t>(pos / 20 * 20 * 3 + pos % 20)) << pos;
    }

    test_support::ScopedRuntimeFolder runtime_;
    sim::LoaderSim loader_;
};

TEST_P(EndingSignalDuringWork, EndsTheProgramOnceTheWorkHasEnded) {
    const SignalCase& c = GetParam();
    const std::string output = config_.filePath(QStringLiteral("boxes.txt")).toStdString();
    const pid_t pid = test_support::StartProgram(VARDEKO_WORK_HELPER, Arm(c.work), output);
    ASSERT_GT(pid, 0);
    const std::optional<int> ended = test_support::SignalDuringHeldWork(
        pid, c.sig, [&] { return Held(c.work) == 1; }, [&] { Release(c.work); }, kEndMs);
    ASSERT_TRUE(ended);
    const int status = *ended;
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.sig);
    ExpectWhole(c.work);
    const std::vector<std::string> asked =
        c.work == Work::EdidWrite ? std::vector<std::string>{kWriteQuestion} : std::vector<std::string>{};
    EXPECT_EQ(test_support::PrintedBoxes(output), asked) << "no box after the operator's Yes or Upgrade";
    EXPECT_EQ(runtime_.Left(), std::vector<std::string>{}) << "the lock file and the endpoint are removed";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalDuringWork,
                         ::testing::Values(SignalCase{"WriteInterrupted", Work::EdidWrite, SIGINT},
                                           SignalCase{"WriteTerminated", Work::EdidWrite, SIGTERM},
                                           SignalCase{"WriteHungUp", Work::EdidWrite, SIGHUP},
                                           SignalCase{"FirmwareUpdateInterrupted", Work::FirmwareUpdate, SIGINT},
                                           SignalCase{"FirmwareUpdateTerminated", Work::FirmwareUpdate, SIGTERM},
                                           SignalCase{"FirmwareUpdateHungUp", Work::FirmwareUpdate, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
