#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvo::render
{

/** A file that appears at its destination only when it is complete.

    It is written under a hidden temporary name in the destination's directory (so the final
    rename stays on one file system and is atomic) and renamed over the destination by commit().
    If the object is destroyed without commit(), by an error or an interruption, the temporary
    file is removed and the destination is untouched.

    Threading: one thread at a time; the destructor may run during stack unwinding. */
class SafeOutput
{
public:
    /** Checks the destination and creates the empty temporary file. `role` names the file in
        messages ("OUTPUT", "--save-state file").

        Throws RenderError with ExitCode::outputError when the destination is a directory, is the
        same file as one of `inputs` (even through a symbolic or hard link, and even with
        `overwrite`), exists while `overwrite` is false, or its directory is missing or not
        writable. */
    SafeOutput (const juce::File& destination, bool overwrite, const juce::Array<juce::File>& inputs,
                const juce::String& role);

    ~SafeOutput();

    /** Where to write the content. */
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** Where the content goes on commit(). */
    const juce::File& getDestination() const noexcept { return destination; }

    /** Writes `content` as the whole of the temporary file. Throws RenderError with
        ExitCode::outputError when that fails. */
    void writeContent (const juce::MemoryBlock& content);

    /** Renames the temporary file over the destination. Without `overwrite` a destination that
        appeared in the meantime is not replaced. Throws RenderError with ExitCode::outputError. */
    void commit();

private:
    [[noreturn]] void fail (const juce::String& problem) const;

    juce::File destination;
    juce::File temporary;
    juce::String role;
    bool overwrite = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (SafeOutput)
};

/** A SafeOutput for an optional file of a run, such as a picture beside OUTPUT: none when `path`
    is empty. Throws RenderError with ExitCode::outputError when the file is one of
    `otherOutputs` (empty Files are skipped) or when SafeOutput refuses it. */
std::unique_ptr<SafeOutput> createRunOutput (const juce::String& path, const juce::String& role, bool overwrite,
                                             const juce::Array<juce::File>& inputs,
                                             const juce::Array<juce::File>& otherOutputs);

} // namespace corvo::render
