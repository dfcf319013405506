/*
 * Tests SafeOutput, which writes into a hidden temporary file in the destination's own directory
 * and moves it into place only on commit. The tests follow the order the class expects: construct
 * (where refusals happen), writeContent, then commit or destruction. They check that the
 * destination appears only on commit, and that an uncommitted output keeps the old file and leaves
 * no temporary behind. They also check that the boolean argument allows replacing an existing
 * file, and that aliases of the input, directories and missing directories raise RenderError with
 * ExitCode::outputError.
 */
#include "SafeOutput.h"
#include "RenderError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace corvo::render
{
namespace
{
    // Copies the text without its terminating null, so the file holds exactly the characters, e.g.
    // "complete" gives 8 bytes.
    juce::MemoryBlock bytes (const char* text)
    {
        return { text, std::strlen (text) };
    }

    TEST (SafeOutput, DestinationAppearsOnlyOnCommitWithTheWholeContent)
    {
        test::TempDirectory dir;
        const auto destination = dir / "out.wav";

        // Overwrite is off; construction succeeds because out.wav does not exist yet, and it must
        // not create the destination itself.
        SafeOutput output (destination, false, {}, "OUTPUT");
        EXPECT_FALSE (destination.exists());
        EXPECT_EQ (output.getTemporaryFile().getParentDirectory(), dir.getFile()); // same file system: atomic rename
        EXPECT_TRUE (output.getTemporaryFile().isHidden());

        output.writeContent (bytes ("complete"));
        // Writing alone still leaves the destination absent: the content exists only in the
        // temporary file.
        EXPECT_FALSE (destination.exists());

        output.commit();
        EXPECT_EQ (destination.loadFileAsString(), "complete");
        // listEntries counts hidden files too, so this proves the temporary file was moved into
        // place rather than left beside the result.
        EXPECT_EQ (dir.listEntries(), juce::StringArray ("out.wav"));
    }

    TEST (SafeOutput, LeavesNothingBehindAndTheOldFileIntactWhenNotCommitted)
    {
        test::TempDirectory dir;
        const auto destination = dir / "out.wav";
        destination.replaceWithText ("previous");

        {
            // Overwrite is on so the existing file does not make construction refuse; leaving the
            // block destroys the output without commit.
            SafeOutput output (destination, true, {}, "OUTPUT");
            output.writeContent (bytes ("half"));
        }

        // Destruction without commit must discard the temporary file and leave the previous
        // content untouched.
        EXPECT_EQ (destination.loadFileAsString(), "previous");
        EXPECT_EQ (dir.listEntries(), juce::StringArray ("out.wav"));
    }

    TEST (SafeOutput, ForceReplacesAnExistingFile)
    {
        test::TempDirectory dir;
        const auto destination = dir / "out.wav";
        destination.replaceWithText ("previous");

        SafeOutput output (destination, true, {}, "OUTPUT");
        output.writeContent (bytes ("new"));
        output.commit();

        EXPECT_EQ (destination.loadFileAsString(), "new");
    }

    // name labels the trace; makeDestination builds the path inside a prepared directory and may
    // create links there; overwrite is the flag passed to the constructor; messagePart must occur
    // in the error text.
    struct RefusalCase
    {
        const char* name;
        std::function<juce::File (const test::TempDirectory&)> makeDestination;
        bool overwrite;
        const char* messagePart;
    };

    TEST (SafeOutput, RefusesDestinationsThatWouldLoseData)
    {
        // Every case but the first passes overwrite, so only the alias, directory or
        // missing-parent checks can refuse it; the spelled, symbolic-link and hard-link cases
        // reach the input file by a different path each.
        const RefusalCase cases[] = {
            { "existing file", [] (const test::TempDirectory& d) { return d / "existing.wav"; }, false,
              "already exists; add --force" },
            { "the input itself", [] (const test::TempDirectory& d) { return d / "input.wav"; }, true,
              "same file as the input" },
            { "the input by another spelling",
              [] (const test::TempDirectory& d) { return d.getFile().getChildFile ("sub/../input.wav"); }, true,
              "same file as the input" },
            { "a symbolic link to the input",
              [] (const test::TempDirectory& d)
              {
                  (d / "input.wav").createSymbolicLink (d / "link.wav", true);
                  return d / "link.wav";
              },
              true, "same file as the input" },
            { "a hard link to the input",
              [] (const test::TempDirectory& d)
              {
                  ::link ((d / "input.wav").getFullPathName().toRawUTF8(),
                          (d / "hard.wav").getFullPathName().toRawUTF8());
                  return d / "hard.wav";
              },
              true, "same file as the input" },
            { "a directory", [] (const test::TempDirectory& d) { return d / "sub"; }, true, "is a directory" },
            { "a missing directory", [] (const test::TempDirectory& d) { return d / "missing/out.wav"; }, true,
              "does not exist" },
        };

        // Each case gets a fresh directory holding input.wav, existing.wav and an empty sub
        // directory.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            test::TempDirectory dir;
            (dir / "input.wav").replaceWithText ("input");
            (dir / "existing.wav").replaceWithText ("existing");
            (dir / "sub").createDirectory();
            const auto destination = c.makeDestination (dir);
            // Taken after makeDestination, so links a case creates count as already present and
            // any extra entry must come from SafeOutput.
            const auto entriesBefore = dir.listEntries();

            try
            {
                // The refusal must come from the constructor, before any content is written.
                SafeOutput output (destination, c.overwrite, { dir / "input.wav" }, "OUTPUT");
                ADD_FAILURE() << "accepted";
            }
            catch (const RenderError& e)
            {
                EXPECT_EQ (e.getCode(), ExitCode::outputError);
                EXPECT_NE (std::string (e.what()).find (c.messagePart), std::string::npos) << e.what();
            }

            // A refused output must leave no temporary file behind and must change neither the
            // input nor the existing file.
            EXPECT_EQ (dir.listEntries(), entriesBefore);
            EXPECT_EQ ((dir / "input.wav").loadFileAsString(), "input");
            EXPECT_EQ ((dir / "existing.wav").loadFileAsString(), "existing");
        }
    }

    TEST (SafeOutput, DoesNotReplaceAFileThatAppearedWhileWritingWithoutForce)
    {
        test::TempDirectory dir;
        const auto destination = dir / "out.wav";
        SafeOutput output (destination, false, {}, "OUTPUT");
        output.writeContent (bytes ("ours"));
        // Another writer creates the destination after construction passed its checks, so commit
        // must check again.
        destination.replaceWithText ("theirs");

        try
        {
            output.commit();
            ADD_FAILURE() << "committed";
        }
        catch (const RenderError& e)
        {
            EXPECT_EQ (e.getCode(), ExitCode::outputError);
        }

        // The other writer's content must survive the refused commit.
        EXPECT_EQ (destination.loadFileAsString(), "theirs");
    }
} // namespace
} // namespace corvo::render
