#pragma once

// Shared by the end-to-end tests: a table of command lines the tool must refuse, each run in a
// directory of its own.

#include "TestFiles.h"

#include <functional>
#include <vector>

namespace corvo::render::test
{

/** One command line sorrel-render must refuse. */
struct FailureCase
{
    const char* name;
    std::function<void (const TempDirectory&)> setUp; ///< files the case needs before the run
    juce::StringArray arguments;
    int exitCode;
    const char* messagePart; ///< a piece of the message on stderr that names the problem
};

/** Runs every case in a fresh scratch directory and checks that it ends with its exit code and a
    message naming the problem, and that the directory is left exactly as setUp made it: no output, no
    temporary file, and each of `keptFiles` that setUp filled with "keep me" still says so. */
void expectRefusals (const std::vector<FailureCase>& cases, const juce::StringArray& keptFiles);

} // namespace corvo::render::test
