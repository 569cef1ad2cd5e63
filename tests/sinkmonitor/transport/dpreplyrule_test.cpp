// The reply rule of the sink's command set as tables: what is owed, the
// command that waits and the frame that comes, against what must happen.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sinkmonitor/transport/dpreplyrule.h"

namespace {

using Codes = std::vector<uint8_t>;
using verdict_t = dpreplyrule_t::verdict_t;
using step_t = dpreplyrule_t::step_t;

constexpr uint8_t kNack = 0x0B, kAck = 0x0C;

// The commands whose reply carries no data, only an acknowledgement.
bool WithoutData(uint8_t code) { return code == 0x17 || code == 0x1B || code == 0x26 || code == 0x29 || code == 0x31; }
dpreplyrule_t::command_t Cmd(uint8_t code) { return {code, !WithoutData(code)}; }

// A rule that owes the replies of `owed`, oldest first.
dpreplyrule_t Owing(const Codes& owed) {
    dpreplyrule_t rule;
    for (uint8_t code : owed) rule.timed_out(Cmd(code), 0);
    return rule;
}

// A response frame [L][0x71][code][data][checksum]; the rule reads L and the
// code only.
std::vector<uint8_t> Reply(uint8_t code, size_t dataBytes = 1) {
    std::vector<uint8_t> f{static_cast<uint8_t>(4 + dataBytes), 0x71, code};
    f.resize(3 + dataBytes + 1, 0);
    return f;
}
// A frame too short to carry a response code: [03][71][checksum].
const std::vector<uint8_t> kNoCode = {0x03, 0x71, 0x8C, 0x00};

struct FrameCase {
    const char* name;
    Codes owed;
    uint8_t waiting;
    std::vector<uint8_t> frame;
    verdict_t verdict;
    Codes owedAfter;
};

const FrameCase kFrameCases[] = {
    // Another command's reply is never the waiting command's.
    {"StrayAckIntoLinkStatus", {}, 0x15, Reply(kAck, 0), verdict_t::drop, {}},
    {"SecondOwnCodeAckOfDpcdWriteIntoLinkStatus", {}, 0x15, Reply(0x1B, 0), verdict_t::drop, {}},
    {"SecondOwnCodeAckOfDpcdWriteIntoHpdPulse", {}, 0x29, Reply(0x1B, 0), verdict_t::drop, {}},
    {"NackIntoHpdPulse", {}, 0x29, Reply(kNack, 0), verdict_t::nack, {}},
    {"DuplicateMsaIntoAuxLevel", {}, 0x38, Reply(0x27, 19), verdict_t::drop, {}},
    {"DuplicateMsaIntoDpcdRead", {}, 0x1A, Reply(0x27, 19), verdict_t::drop, {}},
    {"DuplicateResyncReplyIntoDpcdRead", {}, 0x1A, Reply(0x28), verdict_t::drop, {}},
    {"SecondOwnCodeAckOfDpcdWriteIntoMsaQuery", {}, 0x27, Reply(0x1B, 0), verdict_t::drop, {}},
    {"SecondAck0COfDpcdWriteIntoMsaQuery", {}, 0x27, Reply(kAck, 0), verdict_t::drop, {}},
    {"OtherDataReplyIntoDpcdRead", {}, 0x1A, Reply(0x1C, 3), verdict_t::drop, {}},
    {"FrameWithoutResponseCode", {}, 0x15, kNoCode, verdict_t::drop, {}},
    // A resynchronising query takes only its own reply, which clears
    // everything owed.
    {"StrayReplyDuringResync", {0x1A}, 0x28, Reply(0x2A, 6), verdict_t::drop, {0x1A}},
    {"StrayAckDuringResync", {0x1A}, 0x28, Reply(kAck, 0), verdict_t::drop, {0x1A}},
    {"ResyncAnsweredClearsEverythingOwed", {0x1A, 0x38, 0x17}, 0x28, Reply(0x28), verdict_t::take, {}},
    // Late replies of owed commands are dropped and owed no longer, the
    // oldest first.
    {"LateReplyOfAnOwedCode", {0x1A, 0x15, 0x1A}, 0x2A, Reply(0x1A), verdict_t::drop, {0x15, 0x1A}},
    {"LateAckOfAnOwedWriteIntoADataCommand", {0x1A, 0x17}, 0x15, Reply(kAck, 0), verdict_t::drop, {0x1A}},
    // The own code of a command that is not owed clears what is owed; a
    // bare 0x0C or a NACK does not.
    {"OwnReplyClearsEverythingOwed", {0x27, 0x22}, 0x15, Reply(0x15, 17), verdict_t::take, {}},
    {"OwnCodeAckOfAWriteClears", {0x1A}, 0x1B, Reply(0x1B, 0), verdict_t::take, {}},
    {"BareAckClearsNothing", {0x1A}, 0x1B, Reply(kAck, 0), verdict_t::take, {0x1A}},
    {"NackWhileOwedOwesTheWaitingCommand", {0x1A}, 0x15, Reply(kNack, 0), verdict_t::nack, {0x1A, 0x15}},
    {"NackOfAResyncQueryLeavesItOwed", {0x1A}, 0x28, Reply(kNack, 0), verdict_t::nack, {0x1A, 0x28}},
    // The limits: what codes cannot tell apart, taken as the command's own.
    {"Limit_SameCodeLateReplyOfASinkOutOfOrder", {}, 0x1A, Reply(0x1A), verdict_t::take, {}},
    {"Limit_SecondAckOfAnEdidBlockEndsTheNextBlock", {}, 0x17, Reply(0x17, 0), verdict_t::take, {}},
    {"Limit_SecondAck0COfADpcdWriteEndsAnHpdPulse", {}, 0x29, Reply(kAck, 0), verdict_t::take, {}},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class DpReplyRuleFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DpReplyRuleFrames, JudgesTheFrame) {
    const FrameCase& c = GetParam();
    dpreplyrule_t rule = Owing(c.owed);
    EXPECT_EQ(rule.judge(Cmd(c.waiting), c.frame.data()), c.verdict);
    EXPECT_EQ(rule.owed(), c.owedAfter);
}

INSTANTIATE_TEST_SUITE_P(OwedWaitingFrame, DpReplyRuleFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SendCase {
    const char* name;
    Codes owed;
    uint8_t command;
    step_t step;
    uint8_t query;  // for step_t::resync
};

const SendCase kSendCases[] = {
    {"NothingOwed", {}, 0x1A, step_t::send, 0},
    {"AnotherCodeOwed", {0x27}, 0x1A, step_t::send, 0},
    {"DataOwedBeforeAWrite", {0x1A}, 0x1B, step_t::send, 0},
    {"WriteOwedBeforeADataCommand", {0x17}, 0x15, step_t::send, 0},
    {"OwnCodeOwed", {0x1A}, 0x1A, step_t::resync, 0x28},
    {"WriteOwedBeforeAWrite", {0x17}, 0x29, step_t::resync, 0x28},
    {"TheDeviceRoleOwedToo", {0x1A, 0x28}, 0x1A, step_t::resync, 0x1C},
    {"FourQueriesOwed", {0x22, 0x28, 0x1C, 0x2A, 0x15}, 0x22, step_t::resync, 0x2D},
    {"EveryQueryOwed", {0x22, 0x28, 0x1C, 0x2A, 0x15, 0x2D}, 0x22, step_t::listen, 0},
    {"EveryQueryOwedAnotherCodeGoes", {0x28, 0x1C, 0x2A, 0x15, 0x2D}, 0x22, step_t::send, 0},
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class DpReplyRuleSend : public ::testing::TestWithParam<SendCase> {};

TEST_P(DpReplyRuleSend, DecidesWhatGoesFirst) {
    const SendCase& c = GetParam();
    dpreplyrule_t rule = Owing(c.owed);
    uint8_t query = 0;
    EXPECT_EQ(rule.before_send(Cmd(c.command), query), c.step);
    if (c.step == step_t::resync) {
        EXPECT_EQ(query, c.query);
    }
    EXPECT_EQ(rule.stalled(), c.step == step_t::listen);
    EXPECT_EQ(rule.owed(), c.owed);
}

INSTANTIATE_TEST_SUITE_P(OwedAndCommand, DpReplyRuleSend, ::testing::ValuesIn(kSendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Main page's polling while the sink is silent: the HDCP query and then
// every resynchronising query time out, after which nothing is sent and the
// poller's queries listen instead. Once the waits after the HDCP query add
// up to the longest time-out, it lapses and goes out again; its reply
// clears the rest.
TEST(DpReplyRule, ASilentSinkStallsTheLineUntilTheOldestOwedReplyLapses) {
    dpreplyrule_t rule;
    const auto hdcp = Cmd(0x22);
    rule.timed_out(hdcp, 2000);
    uint8_t query = 0;
    for (uint8_t q : dpreplyrule_t::kResyncQueries) {
        ASSERT_EQ(rule.before_send(hdcp, query), step_t::resync);
        ASSERT_EQ(query, q);
        rule.timed_out(Cmd(q), 2000);
    }
    EXPECT_EQ(rule.owed(), (Codes{0x22, 0x28, 0x1C, 0x2A, 0x15, 0x2D}));
    // The HDCP query has seen five waits after it: 10 s.
    int listens = 0;
    while (rule.before_send(hdcp, query) == step_t::listen) {
        EXPECT_TRUE(rule.stalled());
        rule.listened(2000);
        ASSERT_LT(++listens, 100);
    }
    EXPECT_EQ(listens, 5);  // 10 s more: 20 s in all
    EXPECT_EQ(rule.owed(), (Codes{0x28, 0x1C, 0x2A, 0x15, 0x2D}));
    EXPECT_TRUE(rule.stalled());
    // The HDCP query goes out on its own; the sink answers again.
    ASSERT_EQ(rule.before_send(hdcp, query), step_t::send);
    EXPECT_EQ(rule.judge(hdcp, Reply(0x22, 2).data()), verdict_t::take);
    EXPECT_TRUE(rule.owed().empty());
    EXPECT_FALSE(rule.stalled());
}

// An owed reply lapses only after waits of 20 s after it; a wait that is
// the owed command's own counts for nothing.
TEST(DpReplyRule, AnOwedReplyLapsesAfterTheLongestTimeOut) {
    dpreplyrule_t rule;
    rule.timed_out(Cmd(0x17), 20000);  // its own 20 s wait
    EXPECT_EQ(rule.owed(), Codes{0x17});
    rule.listened(19999);
    EXPECT_EQ(rule.owed(), Codes{0x17});
    rule.timed_out(Cmd(0x1A), 1);
    EXPECT_EQ(rule.owed(), Codes{0x1A});
}

TEST(DpReplyRule, OwedRepliesAreBoundedAndANewLineOwesNothing) {
    dpreplyrule_t rule;
    for (size_t i = 0; i < dpreplyrule_t::kMaxOwed + 5; ++i) rule.timed_out(Cmd(0x1A), 0);
    EXPECT_EQ(rule.owed().size(), dpreplyrule_t::kMaxOwed);
    rule.clear();
    EXPECT_TRUE(rule.owed().empty());
}

// Frames that came while nothing waited: dropped, owed ones no longer owed.
TEST(DpReplyRule, FramesBeforeACommandSettleOwedReplies) {
    dpreplyrule_t rule = Owing({0x1A, 0x17});
    rule.settle(Reply(0x2A, 6).data());
    rule.settle(kNoCode.data());
    rule.settle(Reply(kNack, 0).data());
    EXPECT_EQ(rule.owed(), (Codes{0x1A, 0x17}));
    rule.settle(Reply(kAck, 0).data());
    EXPECT_EQ(rule.owed(), Codes{0x1A});
    rule.settle(Reply(0x1A).data());
    EXPECT_TRUE(rule.owed().empty());
}

}  // namespace
