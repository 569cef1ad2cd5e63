/*
 * Drives a run of the chosen tests over the instrument link, one asynchronous request at a time,
 * each completion calling the next step. Start marks the chosen records, sorts them and sends the
 * colorimetry and time-stamp configuration the selected tests need; RunNextTest then walks the
 * selected records for the chosen number of passes. Each test goes start, result query, then
 * either an operator prompt handled through the view, or log size, log pieces, log clear and the
 * next test. Every completion carries epoch_'s stamp, so EndRun and Abandon drop those still on
 * their way, and a failed step is repeated once after a port reset.
 */
#include "cts/engine/TestRun.h"

#include <algorithm>

#include "cts/catalogue/TestCatalogue.h"
#include "cts/engine/RunTexts.h"
#include "cts/engine/TestLogDecoder.h"
#include "cts/report/HtmlText.h"

namespace {

// The most bytes one ReadLog asks for: a longer log is read in pieces of this size, then the rest.
constexpr uint16_t kMaxLogPiece = 200;

// The failure texts of the chain's requests: the status list and the test's
// log take the first, the message box the second.
const TestRun::Failure kStartFailure{"Start test command or Operator response command Failed: ",
                                     "Start test command or Operator response command Failed: ", false};
const TestRun::Failure kResultFailure{
    "Query test result command Failed: ", "Query test result command failed: ", false};
const TestRun::Failure kLogSizeFailure{"Query log size command Failed: ", "Query log size command Failed: ", false};
// Only a log piece sets the third field: its retry repeats the read into the same place of the
// buffer, so the run warns that some log data was lost.
const TestRun::Failure kLogDataFailure{"Query log data command Failed: ", "Query log data command Failed: ", true};
const TestRun::Failure kClearLogFailure{"Clear log command Failed: ", "Clear log command Failed: ", false};
const TestRun::Failure kAnswerFailure{
    "Operator response command Failed: ", "Operator response command Failed: ", false};
const TestRun::Failure kTestStatFailure{"Test stat Query Failed: ", "Test stat Query Failed: ", false};
const TestRun::Failure kChannelFailure{"Channel select set Failed: ", "Channel select set Failed: ", false};

// The result codes at which the instrument waits for the operator; at any of them the chain stops
// at ShowPrompt until an answer or an abort sends a response.
bool IsPrompt(int8_t code) {
    return code == kResultPromptProceed || code == kResultPromptProceed6 || code == kResultQuestionPassFail ||
           code == kResultRequirements || code == kResultAudioChannels;
}

}  // namespace

// records_ is the caller's list: Start appends records to it and reorders it. The link is fetched
// anew at every request, since it may go or be replaced during the run.
TestRun::TestRun(std::vector<std::unique_ptr<UCTSTest>>& records, std::function<MV_Comm*()> link, TestRunView& view)
    : records_(records), link_(std::move(link)), view_(view) {}

// ---- before the run

void TestRun::Choose(RunChoice choice) {
    choice_ = std::move(choice);
    startUndone_ = false;
}

void TestRun::RunTestsEnabled(bool enabled) {
    if (!running_) startUndone_ = enabled;
}

// ---- run preparation

void TestRun::Start() {
    running_ = true;
    abortRequested_ = false;
    // Every record is deselected first, so a test chosen for an earlier run but not this one stays
    // out; a chosen test that has no record yet gets a new one appended.
    for (const auto& record : records_) record->SetSelected(false);
    for (const RunChoiceTest& test : choice_.tests) {
        const auto found = std::find_if(records_.begin(), records_.end(),
                                        [&test](const auto& record) { return record->TestId() == test.testId; });
        if (found != records_.end()) (*found)->SetSelected(true);
        else records_.push_back(std::make_unique<UCTSTest>(test.testId, test.label, test.number));
    }
    // Stable, so records that compare equal keep their order.
    std::stable_sort(records_.begin(), records_.end(),
                     [](const auto& a, const auto& b) { return UCTSTest::CompareTestIds(*a, *b) < 0; });
    iterationsLeft_ = choice_.iterations;
    // -1 means no test has run yet: RunNextTest adds no delay before the first test, and its first
    // increment lands on record 0.
    currentIndex_ = -1;

    bool colorimetryNeeded = false;
    timeStampNeeded_ = false;
    for (const auto& record : records_) {
        if (!record->Selected()) continue;
        colorimetryNeeded = colorimetryNeeded || TestCatalogue::NeedsColorimetry(record->TestId());
        timeStampNeeded_ = timeStampNeeded_ || TestCatalogue::NeedsTimeStampConfig(record->TestId());
    }
    // Without a link the configuration steps are skipped as if they had succeeded; the start
    // request then finds no link in Issue and the run ends as a disconnect.
    MV_Comm* link = link_();
    if (colorimetryNeeded && link) {
        link->SetColorimetry(static_cast<uint32_t>(choice_.colorimetryIds.size()), choice_.colorimetryIds.data(),
                             CompletionOf(&TestRun::OnColorimetrySent));
    } else {
        OnColorimetrySent(LINK_OK);
    }
}

void TestRun::StartFailed(LinkResult result) {
    // The box first, then the end, as the run was when the box came up.
    view_.ShowMessage(std::string("Failed to start test cycle: ") + RunTexts::LinkResultText(result), true);
    EndRun();
}

void TestRun::OnColorimetrySent(LinkResult result) {
    // Returning the void call ends this step; no configuration or test follows a failure.
    if (result != LINK_OK) return StartFailed(result);
    MV_Comm* link = link_();
    if (timeStampNeeded_ && choice_.timeStampRecord && link) {
        link->SetDutConfig(choice_.timeStampRecord->data(), CompletionOf(&TestRun::OnTsgConfigSent));
    } else {
        OnTsgConfigSent(LINK_OK);
    }
}

void TestRun::OnTsgConfigSent(LinkResult result) {
    if (result != LINK_OK) return StartFailed(result);
    RunNextTest();
}

// ---- the sequencer

void TestRun::RunNextTest() {
    if (AbortNoticed()) return;
    const bool delay = currentIndex_ != -1 && choice_.testDelaySeconds != 0;
    const int32_t count = static_cast<int32_t>(records_.size());
    // Records of other groups, or none at all, may be all there is.
    if (std::none_of(records_.begin(), records_.end(), [](const auto& record) { return record->Selected(); })) {
        EndRun();
        view_.ShowMessage("Testing Sequence Complete.", false);
        return;
    }
    // Example: three records, only record 1 selected, two iterations. The first call goes 0, 1;
    // the second goes 2, wraps to 0 with one iteration left, then 1; the third wraps with none
    // left and ends. An iteration count of 0 also gives one pass.
    do {
        ++currentIndex_;
        if (currentIndex_ >= count) {
            currentIndex_ = 0;
            if (--iterationsLeft_ <= 0) {
                EndRun();
                view_.ShowMessage("Testing Sequence Complete.", false);
                return;
            }
        }
    } while (!records_[static_cast<size_t>(currentIndex_)]->Selected());

    currentTest_ = records_[static_cast<size_t>(currentIndex_)].get();
    view_.ShowRunningTest(*currentTest_);
    // 100 ms units: the link time-out and the group's extra time-out.
    const auto timeout = static_cast<uint32_t>(choice_.linkTimeoutSeconds * 10 + choice_.build.extraTimeout100ms);
    view_.AddStatusLine("");
    if (delay) view_.AddStatusLine("Test to test delay (" + std::to_string(choice_.testDelaySeconds) + " seconds).");
    view_.AddStatusLine("Running test " + std::to_string(currentTest_->Number()) + " ...");
    view_.ScrollStatusToEnd();

    const auto testId = static_cast<uint8_t>(currentTest_->StartRunWithHeader(choice_.header));
    // A refused start goes out again after the delay between tests, as the
    // request it was, the first test's too.
    const StartRequest delayed{testId, timeout, static_cast<uint32_t>(choice_.testDelaySeconds)};
    // The first test starts at once, later ones ask the instrument to wait testDelaySeconds first;
    // either way the repetition is the delayed form.
    SendStart(delay ? delayed : StartRequest{testId, timeout, std::nullopt}, delayed);
}

void TestRun::SendStart(const StartRequest& start, const StartRequest& repetition) {
    const auto request = [this](const StartRequest& r) {
        // The block's pointer is taken when the request is built; lastStart_ is set each time the
        // request actually goes out, its repetition included.
        return [this, r, block = choice_.build.block.data()](MV_Comm& link) {
            lastStart_ = r;
            if (r.delaySeconds) {
                link.StartTestDelayed(*r.delaySeconds, r.testId, block, r.timeout100ms,
                                      CompletionOf(&TestRun::OnTestStarted));
            } else {
                link.StartTest(r.testId, r.timeout100ms, block, CompletionOf(&TestRun::OnTestStarted));
            }
        };
    };
    Send(request(start), request(repetition));
}

// ---- requests, abort and the retry rule

MV_Comm::Completion TestRun::CompletionOf(Handler handler) {
    // running_ is checked as well as the stamp, so a completion arriving after the run ended calls
    // no handler.
    return MV_Comm::Completion(epoch_.Stamp(), [this, handler](LinkResult result) {
        if (running_) (this->*handler)(result);
    });
}

void TestRun::Send(std::function<void(MV_Comm&)> request, std::function<void(MV_Comm&)> repetition) {
    // Each step of the chain gets one repetition of its own. SendForPrompt leaves retryAllowed_ as
    // the last Send left it.
    retryAllowed_ = true;
    Issue(std::move(request), std::move(repetition));
}

void TestRun::SendForPrompt(std::function<void(MV_Comm&)> request) { Issue(std::move(request), {}); }

void TestRun::Issue(std::function<void(MV_Comm&)> request, std::function<void(MV_Comm&)> repetition) {
    // Kept before the request goes: its completion may come inside the call.
    lastRequest_ = repetition ? std::move(repetition) : request;
    MV_Comm* link = link_();
    if (!link) {
        // The link went without the run being ended first: as "Disconnect COM".
        EndForDisconnect();
        return;
    }
    request(*link);
}

bool TestRun::AbortNoticed() {
    if (!abortRequested_) return false;
    EndRun();
    view_.ShowMessage("Testing sequence Aborted", false);
    return true;
}

void TestRun::RequestFailed(LinkResult result, const Failure& failure) {
    MV_Comm* link = link_();
    // With no repetition left, no link or no kept request, the failure ends the run at once.
    if (!retryAllowed_ || !link || !lastRequest_) return Fail(result, failure);
    if (failure.lostLogPiece) {
        view_.AddStatusLine("> WARNING: Some log data was lost due to communications issues");
        view_.ScrollStatusToEnd();
        if (currentTest_) currentTest_->AddLogLine("WARNING: Some log data was lost due to communications issues");
    }
    if (!link->ResetPort()) {
        // The link is no use any more: the run ends as after a used-up
        // repetition, then the link is built again.
        Fail(result, failure);
        view_.RebuildLink();
        return;
    }
    // Cleared before repeating, so a second failure of the same step goes to Fail.
    retryAllowed_ = false;
    const std::function<void(MV_Comm&)> repeat = lastRequest_;
    repeat(*link);
}

void TestRun::Fail(LinkResult result, const Failure& failure) {
    // The result's numeric value ends both texts; the status line gets a ">" in front.
    const std::string code = std::to_string(static_cast<int32_t>(result));
    view_.AddStatusLine(std::string(">") + failure.text + code);
    view_.ScrollStatusToEnd();
    if (currentTest_) {
        currentTest_->AddLogLine(failure.text + code);
        currentTest_->FinishRunAbnormal(UCTSTest::kAbortedByCommunication);
        currentTest_ = nullptr;
    }
    EndRun();
    view_.ShowMessage(failure.messageText + code, true);
}

// ---- the chain of one test

void TestRun::OnTestStarted(LinkResult result) {
    if (AbortNoticed()) return;
    if (result != LINK_OK) return RequestFailed(result, kStartFailure);
    Send([this](MV_Comm& link) { link.QueryTestResult(resultRecord_.Data(), CompletionOf(&TestRun::OnTestResult)); });
}

void TestRun::OnTestResult(LinkResult result) {
    const int8_t code = resultRecord_.ResultCode();
    if (abortRequested_ && result == LINK_OK && IsPrompt(code)) {
        // The instrument waits for an answer: release it with 0 before the
        // run ends (at the completion of that answer).
        retryAllowed_ = false;
        // No repetition: a failure here ends the run. The completion goes to OnTestStarted, whose
        // AbortNoticed then ends the run with its message.
        lastRequest_ = [this](MV_Comm& link) { link.SendOperatorResponse(0, CompletionOf(&TestRun::OnTestStarted)); };
        if (MV_Comm* link = link_()) lastRequest_(*link);
        else EndForDisconnect();
        return;
    }
    if (AbortNoticed()) return;
    if (result != LINK_OK) return RequestFailed(result, kResultFailure);
    if (IsPrompt(code)) {
        // Both prompt flags start clear for every prompt, whatever the previous one left.
        answerWaiting_ = false;
        dialogRequestPending_ = false;
        view_.ShowPrompt(code, currentTest_ ? currentTest_->Label() : std::string(), resultRecord_.Text());
        return;
    }
    Send([this](MV_Comm& link) { link.QueryLogSize(&logSize_, CompletionOf(&TestRun::OnLogSize)); });
}

void TestRun::FreeLogBuffer() {
    logBuffer_.reset();
    logLength_ = 0;
    logBytesRead_ = 0;
}

void TestRun::OnLogSize(LinkResult result) {
    if (AbortNoticed()) return;
    if (result != LINK_OK && result != LINK_OK_LOG_OVERFLOW) return RequestFailed(result, kLogSizeFailure);
    logOverflowNoted_ = result == LINK_OK_LOG_OVERFLOW;
    FreeLogBuffer();
    logLength_ = logSize_;
    // Zero-filled, and never empty, so that even a read of 0 bytes has a
    // buffer to point at.
    logBuffer_ = std::make_unique<uint8_t[]>(std::max<uint32_t>(logLength_, 1));
    uint8_t* piece = logBuffer_.get();
    // Example: a 450-byte log reads 200 bytes here into the buffer's start, then OnLogData reads
    // 200 more and the last 50.
    const uint16_t count = std::min(logSize_, kMaxLogPiece);
    Send([this, piece, count](MV_Comm& link) { link.ReadLog(piece, count, CompletionOf(&TestRun::OnLogData)); });
}

void TestRun::OnLogData(LinkResult result) {
    if (AbortNoticed()) return;
    if (result != LINK_OK) return RequestFailed(result, kLogDataFailure);
    const uint16_t piece = std::min(logSize_, kMaxLogPiece);
    // logBytesRead_ is the offset of the next piece. A size of 0 reads 0 bytes into the one-byte
    // buffer, counts as last and parses an empty log.
    const bool last = logSize_ <= kMaxLogPiece;
    logBytesRead_ += piece;
    logSize_ = static_cast<uint16_t>(logSize_ - piece);
    if (!last) {
        uint8_t* next = logBuffer_.get() + logBytesRead_;
        const uint16_t count = std::min(logSize_, kMaxLogPiece);
        Send([this, next, count](MV_Comm& link) { link.ReadLog(next, count, CompletionOf(&TestRun::OnLogData)); });
        return;
    }
    ParseTestLog(logBuffer_.get(), logLength_);
    FreeLogBuffer();
    // The overflow reported by the size query is told only after the log itself, once per test.
    if (logOverflowNoted_) {
        logOverflowNoted_ = false;
        view_.AddStatusLine("");
        view_.AddStatusLine("> WARNING: Log buffer overflow in TE was detected!");
        view_.AddStatusLine("");
        view_.ScrollStatusToEnd();
        if (currentTest_) {
            currentTest_->AddLogLine("");
            currentTest_->AddLogLine("WARNING: Log buffer overflow in TE was detected!");
            currentTest_->AddLogLine("");
        }
    }
    Send([this](MV_Comm& link) { link.ClearLog(CompletionOf(&TestRun::OnClearLog)); });
}

void TestRun::OnClearLog(LinkResult result) {
    if (AbortNoticed()) return;
    if (result != LINK_OK) return RequestFailed(result, kClearLogFailure);
    // The same response that answers a prompt with 0 lets a continuing test go on; its completion
    // goes to OnTestStarted, which queries the result again.
    if (resultRecord_.ResultCode() == kResultGoOn) {
        // The test goes on: let the instrument continue and ask again.
        Send([this](MV_Comm& link) { link.SendOperatorResponse(0, CompletionOf(&TestRun::OnTestStarted)); });
        return;
    }
    // The result line, the record's finish and the counters come before the next test is picked.
    view_.AddStatusLine(currentTest_ ? RunTexts::ResultLine(currentTest_->Number(), resultRecord_) : std::string());
    view_.AddStatusLine("");
    view_.ScrollStatusToEnd();
    if (currentTest_) currentTest_->FinishRun(resultRecord_);
    currentTest_ = nullptr;
    view_.RefreshCounters();
    RunNextTest();
}

// ---- the test log

void TestRun::ParseTestLog(const uint8_t* bytes, size_t length) {
    // Decoded lines go HTML-escaped into the open test's log and as they are
    // into the status list.
    const test_log::Output out{[this](const std::string& line) {
                                   if (currentTest_) currentTest_->AddLogLine(EscapeHtml(line));
                                   view_.AddStatusLine(line);
                               },
                               [this] { view_.ScrollStatusToEnd(); }};
    // The HPD pulse times chosen for the run are passed to the decoder along with the bytes.
    test_log::ParseTestLog(bytes, length, test_log::HpdPulse{choice_.hpdLowMs, choice_.hpdHighMs}, out);
}

// ---- the operator prompt

void TestRun::QueryTestStatus() {
    if (!running_ || !link_()) return;
    // Set before the request goes, so an answer given while it is out waits in OperatorAnswered
    // until OnTestStat.
    dialogRequestPending_ = true;
    SendForPrompt([this](MV_Comm& link) { link.QueryTestStatus(&testStatus_, CompletionOf(&TestRun::OnTestStat)); });
}

void TestRun::OnTestStat(LinkResult result) {
    // The dialog's requests do not look at the abort request: the answer's
    // completion does.
    if (result != LINK_OK) return RequestFailed(result, kTestStatFailure);
    dialogRequestPending_ = false;
    view_.PromptStatus(testStatus_);
    if (answerWaiting_) PostAnswer();
}

void TestRun::SelectChannels(int pairIndex) {
    if (!running_ || !link_()) return;
    dialogRequestPending_ = true;
    const auto pair = static_cast<uint8_t>(pairIndex);
    SendForPrompt([this, pair](MV_Comm& link) { link.SetChannel(pair, CompletionOf(&TestRun::OnChannelSelect)); });
}

void TestRun::OnChannelSelect(LinkResult result) {
    // The dialog's requests use the shared retry rule: a failure may repeat this request or end
    // the run.
    if (result != LINK_OK) return RequestFailed(result, kChannelFailure);
    dialogRequestPending_ = false;
    // A pair chosen while this request was out goes out now, before the answer.
    view_.PromptChannelDone();
    // PromptChannelDone may send the next channel request, which sets dialogRequestPending_ again;
    // the answer then waits for that request's completion.
    if (answerWaiting_ && !dialogRequestPending_) PostAnswer();
}

void TestRun::OperatorAnswered(int answer) {
    if (!running_) return;
    operatorAnswer_ = answer;
    answerWaiting_ = true;
    // Posted through the view rather than sent here, so the answer goes out only once no dialog
    // request is left.
    if (!dialogRequestPending_) PostAnswer();
}

void TestRun::PostAnswer() {
    answerWaiting_ = false;
    view_.PostAnswer(operatorAnswer_);
}

void TestRun::SendAnswer(int answer) {
    if (!running_ || !link_()) return;
    operatorAnswer_ = answer;
    const auto value = static_cast<uint8_t>(answer);
    // lastRequest_ becomes this response with no separate repetition; whether a failure may repeat
    // it depends on the last Send.
    SendForPrompt(
        [this, value](MV_Comm& link) { link.SendOperatorResponse(value, CompletionOf(&TestRun::OnOperatorResponse)); });
}

void TestRun::OnOperatorResponse(LinkResult result) {
    if (AbortNoticed()) return;
    if (result != LINK_OK) return RequestFailed(result, kAnswerFailure);
    // After an answer the result is queried again: the instrument may prompt once more, go on or
    // finish the test.
    Send([this](MV_Comm& link) { link.QueryTestResult(resultRecord_.Data(), CompletionOf(&TestRun::OnTestResult)); });
}

// ---- the end of a run

void TestRun::EndForDisconnect() {
    if (!running_) return;
    // Ends even without a request being out, then tells the operator the sequence was aborted.
    EndRun();
    view_.ShowMessage("Testing sequence Aborted", false);
}

void TestRun::End() {
    if (running_) EndRun();
}

void TestRun::Abandon() {
    // Unlike EndRun, the current test's record is not finished and the view is neither told nor
    // shown a message; only in-flight completions, the request and the log buffer are dropped.
    epoch_.Advance();
    running_ = false;
    currentTest_ = nullptr;
    lastRequest_ = nullptr;
    FreeLogBuffer();
}

void TestRun::EndRun() {
    // Completions of this run that are still on their way are dropped: the
    // link copies nothing into the log buffer freed below.
    epoch_.Advance();
    lastRequest_ = nullptr;
    // A test still open when the run ends is recorded as aborted by the operator; Fail has already
    // closed it when communication caused the end.
    if (currentTest_) {
        currentTest_->FinishRunAbnormal(UCTSTest::kAbortedByOperator);
        currentTest_ = nullptr;
    }
    FreeLogBuffer();
    logOverflowNoted_ = false;
    answerWaiting_ = false;
    dialogRequestPending_ = false;
    // Cleared before Ended, so the view and any later call find the run over.
    running_ = false;
    view_.Ended();
}
