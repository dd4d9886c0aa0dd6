// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Takes what the process writes to its standard output and error while it lives, for tests that
// check that nothing reaches the console.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : file_(std::tmpfile()) {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = dup(STDOUT_FILENO);
        savedErr_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDOUT_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~ConsoleCapture() {
        finish();
        std::fclose(file_);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Gives the console back and returns what was written meanwhile.
    std::string finish() {
        if (savedOut_ < 0)
            return text_;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedErr_, STDERR_FILENO);
        close(savedOut_);
        close(savedErr_);
        savedOut_ = savedErr_ = -1;
        std::rewind(file_);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            text_.append(buffer, n);
        return text_;
    }

private:
    std::FILE* file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
    std::string text_;
};
