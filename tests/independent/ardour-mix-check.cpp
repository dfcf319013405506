// Shows the DAW fault that ardour-export-lib.sh works around: calls the mixing routines of the
// installed libardour (dst[i] += src[i] for i < n) for every length up to 1100 samples and every
// destination and source offset within a 64-byte line, and counts the calls that changed memory
// outside dst[0..n). Usage: sorrel_ardour_mix_check [LIBARDOUR]; exits 1 when a routine that this
// CPU can run writes outside its destination.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace
{
using Mix = void (*) (float* dst, const float* src, unsigned n);

constexpr unsigned maxLength = 1100; // past the DAW's 1024-sample export buffers
constexpr unsigned lineFloats = 16; // one 64-byte cache line, the widest vector
constexpr long guardFloats = 64; // untouched floats on both sides of the destination
constexpr float canary = 1.0f;

struct Routine
{
    const char* symbol;
    const char* cpuFeature; // as /proc/cpuinfo names it; nullptr: any x86-64
};

bool cpuHas (const char* feature)
{
    if (feature == nullptr)
        return true;
    std::FILE* info = std::fopen ("/proc/cpuinfo", "r");
    if (info == nullptr)
        return false;
    char word[64];
    bool found = false;
    while (! found && std::fscanf (info, "%63s", word) == 1)
        found = std::string_view (word) == feature;
    std::fclose (info);
    return found;
}

/** Calls the routine over every case; returns how many calls wrote outside the destination. */
long countStrayWrites (Mix mix, long& worstPastEnd)
{
    std::vector<float> memory (2 * guardFloats + maxLength + 2 * lineFloats);
    std::vector<float> source (maxLength + lineFloats, 0.25f);
    long stray = 0;
    for (unsigned n = 0; n <= maxLength; ++n)
        for (unsigned dstOffset = 0; dstOffset < lineFloats; ++dstOffset)
            for (unsigned srcOffset = 0; srcOffset < lineFloats; srcOffset += 5)
            {
                std::fill (memory.begin(), memory.end(), canary);
                const long first = guardFloats + dstOffset, end = first + (long) n;
                mix (memory.data() + first, source.data() + srcOffset, n);
                long pastEnd = 0;
                bool touchedBefore = false;
                for (long i = 0; i < (long) memory.size(); ++i)
                {
                    if (memory[(size_t) i] == canary || (i >= first && i < end))
                        continue;
                    if (i < first)
                        touchedBefore = true;
                    else
                        pastEnd = i - end + 1;
                }
                if (pastEnd > 0 || touchedBefore)
                {
                    ++stray;
                    worstPastEnd = std::max (worstPastEnd, pastEnd);
                }
            }
    return stray;
}
} // namespace

// libardour expects its host program to define these (the DAW's VST2 editor glue).
struct _VSTState;
int vstfx_init (void*)
{
    return 0;
}
void vstfx_exit() {}
void vstfx_destroy_editor (_VSTState*) {}

int main (int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "/usr/lib/ardour7/libardour.so.3";
    void* library = dlopen (path, RTLD_NOW);
    if (library == nullptr)
    {
        std::printf ("cannot load %s: %s\n", path, dlerror());
        return 2;
    }

    const Routine routines[] = { { "_Z27default_mix_buffers_no_gainPfPKfj", nullptr },
                                 { "x86_sse_mix_buffers_no_gain", "sse" },
                                 { "x86_sse_avx_mix_buffers_no_gain", "avx" },
                                 { "_Z31x86_avx512f_mix_buffers_no_gainPfPKfj", "avx512f" } };
    const long cases = (maxLength + 1) * lineFloats * ((lineFloats + 4) / 5);
    int faulty = 0;
    for (const auto& routine : routines)
    {
        const auto mix = reinterpret_cast<Mix> (dlsym (library, routine.symbol));
        if (mix == nullptr || ! cpuHas (routine.cpuFeature))
        {
            std::printf ("%s: %s\n", routine.symbol, mix == nullptr ? "not in the library" : "this CPU cannot run it");
            continue;
        }
        long worst = 0;
        const auto stray = countStrayWrites (mix, worst);
        std::printf ("%s: %ld of %ld calls wrote outside the destination (up to %ld floats past its end)\n",
                     routine.symbol, stray, cases, worst);
        faulty += stray > 0 ? 1 : 0;
    }
    return faulty > 0 ? 1 : 0;
}
