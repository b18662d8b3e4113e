#pragma once

#include "cli/clicommands.h"
#include "support/testsupport.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// milebook-cli run inside the test's own process, so that a file layer the test installs sees its calls.
// Link the test with milebook_cli_core.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs one command inside this process (so that the installed file layer sees its calls), its output
// caught in files.
inline Outcome RunCli(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"milebook-cli", "-C", folder};
    for (const std::string& a : args) {
        words.push_back(a.starts_with("@/") ? folder + a.substr(1) : a); // "@/": a file of the folder
    }
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const std::string outPath = folder + "/../out.txt";
    const std::string errPath = folder + "/../err.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    Outcome o;
    o.status = RunCliCommand(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ::close(outFd);
    ::close(errFd);
    o.out = ReadFileBytes(outPath);
    o.err = ReadFileBytes(errPath);
    return o;
}
