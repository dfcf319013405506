/*
 * Writes an output through a hidden temporary file in the destination's directory and renames it
 * into place on commit. The constructor checks the destination against the inputs, directories and
 * existing files, then exclusively creates a uniquely named temporary and registers it in
 * temporaryFiles under its lock, so interrupt handling can remove it. writeContent replaces the
 * temporary's contents; commit renames it, refusing to replace a file that appeared in the
 * meantime unless overwriting is allowed; the destructor deletes a temporary that was never
 * committed. Every failure throws RenderError with ExitCode::outputError and a message naming the
 * role and the path.
 */
#include "SafeOutput.h"

#include "FilePaths.h"
#include "Interrupts.h"
#include "RenderError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvo::render
{

namespace
{
    // At most 16 random names are tried before giving up.
    constexpr int maximumNameAttempts = 16;

    /** Creates a new, empty file with the permissions a plain create gives (0666 less the umask);
        false when the name is taken. Sets errno otherwise. */
    bool createExclusively (const juce::File& file)
    {
        // O_EXCL makes the call fail with EEXIST when the name exists, so two runs never share a
        // temporary; O_CLOEXEC keeps the descriptor out of child processes.
        const auto descriptor =
            ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (descriptor < 0)
            return false;

        ::close (descriptor);
        return true;
    }

    juce::String describeErrno()
    {
        // Must run directly after the failing call, before anything else can change errno.
        return juce::String (std::strerror (errno));
    }
} // namespace

SafeOutput::SafeOutput (const juce::File& destinationFile, bool overwriteExisting,
                        const juce::Array<juce::File>& inputs, const juce::String& roleName)
    : destination (destinationFile), role (roleName), overwrite (overwriteExisting)
{
    for (const auto& input : inputs)
        if (destination == input || isSameFile (destination, input))
            fail ("it is the same file as the input '" + input.getFullPathName() + "'; choose another name");

    if (destination.isDirectory())
        fail ("it is a directory");

    if (destination.existsAsFile() && ! overwrite)
        fail ("it already exists; add --force to replace it");

    const auto directory = destination.getParentDirectory();

    if (! directory.isDirectory())
        fail ("its directory '" + directory.getFullPathName() + "' does not exist");

    auto& random = juce::Random::getSystemRandom();

    // Stops on success or at the attempt limit; the leading dot hides the file and the random hex
    // suffix makes clashes unlikely, as in ".out.csv.1a2b3c4d.partial".
    for (int attempt = 0; attempt < maximumNameAttempts && temporary == juce::File(); ++attempt)
    {
        const auto candidate = directory.getChildFile ("." + destination.getFileName() + "." +
                                                       juce::String::toHexString (random.nextInt()) + ".partial");

        // Created and registered as one step: an interrupt that ends the process removes it.
        const auto registry = temporaryFiles::lock();

        // EEXIST only means the name was taken, so the next attempt tries another; any other errno
        // fails at once.
        if (createExclusively (candidate))
        {
            temporary = candidate;
            temporaryFiles::add (temporary);
        }
        else if (errno != EEXIST)
            fail ("cannot create a file in '" + directory.getFullPathName() + "': " + describeErrno());
    }

    if (temporary == juce::File())
        fail ("cannot find a free temporary name in '" + directory.getFullPathName() + "'");
}

SafeOutput::~SafeOutput()
{
    // Only an uncommitted temporary is deleted; after commit its name has become the destination.
    if (! committed && temporary != juce::File())
    {
        const auto registry = temporaryFiles::lock();
        temporary.deleteFile();
        temporaryFiles::remove (temporary);
    }
}

void SafeOutput::writeContent (const juce::MemoryBlock& content)
{
    juce::FileOutputStream stream (temporary);

    // A FileOutputStream opens at the end of an existing file, so it is rewound and truncated
    // first; a second call therefore keeps only the newer content.
    if (stream.failedToOpen() || ! stream.setPosition (0) || stream.truncate().failed() ||
        ! stream.write (content.getData(), content.getSize()))
        fail ("writing failed: " + stream.getStatus().getErrorMessage());

    stream.flush();

    // Errors can first show up when the data is flushed, hence this second status check.
    if (stream.getStatus().failed())
        fail ("writing failed: " + stream.getStatus().getErrorMessage());
}

void SafeOutput::commit()
{
    const auto fromPath = temporary.getFullPathName();
    const auto toPath = destination.getFullPathName();
    const auto* from = fromPath.toRawUTF8();
    const auto* to = toPath.toRawUTF8();

    // Renamed and forgotten as one step, so an interrupt never removes the finished file's old name
    // after it became the destination, nor leaves the temporary behind.
    const auto registry = temporaryFiles::lock();

    // Without overwrite, a rename that will not replace an existing file is tried first.
    if (! overwrite)
    {
        // Refuses atomically when the destination was created while we were rendering.
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        {
            committed = true;
            temporaryFiles::remove (temporary);
            return;
        }

        if (errno == EEXIST)
            fail ("it was created by someone else while rendering; add --force to replace it");

        // File systems without RENAME_NOREPLACE: the check in the constructor has to do.
        if (errno != EINVAL && errno != ENOSYS)
            fail ("renaming the finished file into place failed: " + describeErrno());
    }

    // A plain rename replaces any existing destination; it runs with overwrite, or when the
    // no-replace rename is not supported.
    if (std::rename (from, to) != 0)
        fail ("renaming the finished file into place failed: " + describeErrno());

    committed = true;
    temporaryFiles::remove (temporary);
}

void SafeOutput::fail (const juce::String& problem) const
{
    // Gives messages such as "cannot write --response-csv file '/dir/x.csv': it is a directory".
    throw RenderError (ExitCode::outputError,
                       ("cannot write " + role + " '" + destination.getFullPathName() + "': " + problem).toStdString());
}

std::unique_ptr<SafeOutput> createRunOutput (const juce::String& path, const juce::String& role, bool overwrite,
                                             const juce::Array<juce::File>& inputs,
                                             const juce::Array<juce::File>& otherOutputs)
{
    // An empty path means the output was not asked for, so null is returned.
    if (path.isEmpty())
        return {};

    const auto file = resolvePath (path);

    // Default File entries in otherOutputs are ignored, so callers can pass an unset output such
    // as an absent settings file.
    for (const auto& other : otherOutputs)
        if (other != juce::File() && (file == other || isSameFile (file, other)))
            throw RenderError (ExitCode::outputError, ("cannot write " + role + " '" + file.getFullPathName() +
                                                       "': another output of this run has that name too")
                                                          .toStdString());

    return std::make_unique<SafeOutput> (file, overwrite, inputs, role);
}

} // namespace corvo::render
