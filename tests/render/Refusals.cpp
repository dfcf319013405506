/*
 * Runs each FailureCase against the built tool in its own TempDirectory and checks the exit code,
 * a piece of stderr, an unchanged directory listing and the contents of any kept file.
 */
#include "Refusals.h"

#include "ToolProcess.h"

#include <gtest/gtest.h>

namespace corvo::render::test
{

void expectRefusals (const std::vector<FailureCase>& cases, const juce::StringArray& keptFiles)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempDirectory scratch;
        c.setUp (scratch);
        // The listing is taken after setUp, so any output or temporary file the run leaves behind
        // shows up as a difference.
        const auto before = scratch.listEntries();

        const auto result = runTool (c.arguments, scratch.getFile());
        EXPECT_EQ (result.exitCode, c.exitCode) << result.err;
        EXPECT_TRUE (result.err.contains (c.messagePart)) << result.err;
        EXPECT_EQ (scratch.listEntries(), before);

        for (const auto& name : keptFiles)
        {
            // Only kept files that the case's setUp created are checked; cases that create none
            // skip this.
            if ((scratch / name).existsAsFile())
            {
                EXPECT_EQ ((scratch / name).loadFileAsString(), "keep me") << name;
            }
        }
    }
}

} // namespace corvo::render::test
