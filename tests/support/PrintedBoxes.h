#pragma once
// The message boxes of a window run as a program of its own for a test (one
// that the test ends by a signal): the program prints every box as one line
// of its standard output, "box: " and the box's text with its line breaks
// escaped (\r, \n), and answers it; the test reads the lines back from the
// file it gave the program as its standard output.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "support/TextFile.h"

namespace test_support {

// In the program: every box from now on is printed and answered with `answer`.
inline void PrintBoxesAndAnswer(platform::MsgResult answer) {
    platform::SetMessageBoxHandler([answer](const platform::MessageBoxRequest& box) {
        std::string line = "box: ";
        for (const char c : box.text) line += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return answer;
    });
}

// In the test: the lines the program printed, one per box.
inline std::vector<std::string> PrintedBoxes(const std::string& outputFile) {
    std::vector<std::string> boxes;
    std::istringstream lines(ReadFile(outputFile));
    for (std::string line; std::getline(lines, line);) boxes.push_back(line);
    return boxes;
}

}  // namespace test_support
