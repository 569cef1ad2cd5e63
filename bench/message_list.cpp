// A million lines into a message list as the windows add them: shown (scrolled
// to the end) in turns of the event loop, a batch a turn as Selvitra shows the
// sink's debug texts, each turn painted. Prints the time per line (wall and
// GUI-thread CPU) over the first and the last stretch of lines, and the
// process's memory as the list fills and once it is full.
// Targets: the time per line at the end within 1.5 x the start; the memory
// flat once the list holds its bound.
//   message_list [lines] [lines a turn]   (default 1,000,000 and 100)
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gui/MessageList.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kDefaultLines = 1000000;
constexpr int kDefaultPerTurn = 100;
constexpr long kStretch = 20000;  // lines measured at the start and at the end
constexpr double kTargetRatio = 1.5;
constexpr double kFlatMemoryMiB = 4;  // allowed growth once full

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

struct Stretch {
    Clock::time_point wall0;
    double cpu0 = 0;
    double wallUs = 0;  // per line
    double cpuUs = 0;
    void Begin() {
        wall0 = Clock::now();
        cpu0 = CpuMs();
    }
    void End(long lines) {
        wallUs = std::chrono::duration<double, std::micro>(Clock::now() - wall0).count() / static_cast<double>(lines);
        cpuUs = (CpuMs() - cpu0) * 1e3 / static_cast<double>(lines);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const long total = argc > 1 ? std::max(2 * kStretch, std::atol(argv[1])) : kDefaultLines;
    const int perTurn = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultPerTurn;
    QApplication app(argc, argv);
    platform::MessageList list;
    list.resize(600, 400);
    list.show();

    long added = 0;
    Stretch first, last;
    std::vector<std::pair<long, double>> memory;  // (lines added, MiB)
    const long memoryEvery = total / 10;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        for (int i = 0; i < perTurn && added < total; ++i) {
            if (added == 0) first.Begin();
            if (added == total - kStretch) last.Begin();
            list.ShowLine(QStringLiteral("Debug text %1 from the sink, as it comes").arg(added));
            ++added;
            if (added == kStretch) first.End(kStretch);
            if (added % memoryEvery == 0) memory.emplace_back(added, ResidentMiB());
        }
        if (added >= total) {
            last.End(kStretch);
            turn.stop();
            QCoreApplication::quit();
        }
    });
    const double before = ResidentMiB();
    turn.start();
    QCoreApplication::exec();

    std::printf("message list: %ld lines shown, %d a turn (each turn painted), bound %d lines\n", total, perTurn,
                list.MaxLines());
    std::printf("first %ld lines       %8.2f us a line wall, %8.2f us GUI-thread CPU\n", kStretch, first.wallUs,
                first.cpuUs);
    std::printf("last %ld lines        %8.2f us a line wall, %8.2f us GUI-thread CPU\n", kStretch, last.wallUs,
                last.cpuUs);
    const double ratio = first.cpuUs > 0 ? last.cpuUs / first.cpuUs : 0;
    std::printf("ratio last / first    %8.2f (CPU)\n", ratio);
    std::printf("memory before         %8.1f MiB\n", before);
    double full = 0, end = 0;
    for (const auto& [lines, mib] : memory) {
        std::printf("memory at %8ld     %8.1f MiB\n", lines, mib);
        if (lines >= list.MaxLines() && full == 0) full = mib;
        end = mib;
    }
    std::printf("rows held at the end  %8d\n", list.count());
    const bool timeMet = ratio > 0 && ratio <= kTargetRatio;
    const bool memoryMet = full == 0 || end - full <= kFlatMemoryMiB;
    std::printf("target: last within %.1f x the first: %s; memory flat once full (within %.0f MiB): %s\n", kTargetRatio,
                timeMet ? "met" : "NOT met", kFlatMemoryMiB, memoryMet ? "met" : "NOT met");
    return 0;
}
