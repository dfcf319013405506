#include "phase/RealFft.h"

#include "phase/FftPlanWisdom.h"

#include <fftw3.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvo::phase
{

namespace
{
#if defined(__linux__)
    /** Keeps the shared library that holds `symbol` loaded until the process ends. */
    void pinLibraryOf (void* symbol) noexcept
    {
        Dl_info info {};
        if (dladdr (symbol, &info) != 0 && info.dli_fname != nullptr)
            (void) dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
#endif
} // namespace

std::mutex& fftwPlannerLock()
{
    static std::mutex lock;
#if defined(__linux__)
    // FFTW keeps its planner (some 120 kB of solver tables) in the library's static data and frees it
    // only in fftwf_cleanup, which no plug-in may call while another might share the library. Were
    // the library unloaded with our module (a host that uses no FFTW itself, scanning or reopening
    // plug-ins), each load would lose one planner; pinned, every load finds the same one.
    static const bool libraryPinned = []
    {
        pinLibraryOf (reinterpret_cast<void*> (&fftwf_execute));
#if SORREL_FFTW_PLANNER_HOOKS
        pinLibraryOf (reinterpret_cast<void*> (&fftwf_make_planner_thread_safe));
#endif
        return true;
    }();
    (void) libraryPinned;
#endif
#if SORREL_FFTW_PLANNER_HOOKS
    // The library is shared with the host and every other plug-in in the process, and its planner is
    // not thread-safe: our lock orders only our own plans, while the worker may plan as the host
    // does (a DAW analysing an export, another plug-in). FFTW's planner hooks (3.3.5 and later) make
    // every planner call in the process take FFTW's own lock, whoever makes it; installing them
    // again, as hosts that know of them already do, changes nothing.
    static const bool plannerHooked = []
    {
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) plannerHooked;
#endif
    return lock;
}

void FftMemoryDeleter::operator() (float* p) const noexcept
{
    fftwf_free (p);
}

AlignedFloats allocateFloats (size_t count)
{
    auto* p = static_cast<float*> (fftwf_malloc (sizeof (float) * (count > 0 ? count : 1)));
    if (p == nullptr)
        throw std::bad_alloc();
    std::memset (p, 0, sizeof (float) * (count > 0 ? count : 1));
    return AlignedFloats (p);
}

struct RealFft::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace
{
    /** Plans one transform pair of `size` points with `flags`, on arrays allocated as every caller's
        are (FFTW keys plans, and so wisdom, by the arrays' alignment). The caller holds the planner
        lock. Either plan may come back null. */
    void makePlans (int size, unsigned flags, fftwf_plan& forward, fftwf_plan& inverse)
    {
        auto time = allocateFloats ((size_t) size);
        auto spectrum = allocateFloats ((size_t) size + 2);
        auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.get());
        forward = fftwf_plan_dft_r2c_1d (size, time.get(), bins, flags);
        inverse = fftwf_plan_dft_c2r_1d (size, bins, time.get(), flags);
    }

    void destroyPlans (fftwf_plan& forward, fftwf_plan& inverse) noexcept
    {
        if (forward != nullptr)
            fftwf_destroy_plan (forward);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
        forward = inverse = nullptr;
    }

    /** Adds the committed wisdom to FFTW's, once per process, before our first plan; the caller holds
        the planner lock. False when this FFTW refuses it (another version or build of the library).
        FFTW's wisdom belongs to the process: the host's own plans of these sizes may use it too, as
        they may use any other plug-in's, which changes nothing but their choice of algorithm. */
    bool importCommittedWisdom() noexcept
    {
        static const bool imported = fftwf_import_wisdom_from_string (fftPlanWisdom()) != 0;
        return imported;
    }
} // namespace

RealFft::RealFft (int size) : plans (std::make_unique<Plans>()), length (size)
{
    const std::lock_guard<std::mutex> lock (fftwPlannerLock());

    // The algorithm for each size the engines use was measured once, offline, and committed as wisdom
    // (FftPlanWisdom.cpp): a plan measured at run time would be about a third faster than an estimated
    // one but could differ from one process to the next, and so could the output's rounding. A size
    // the wisdom does not cover, or a machine it does not suit (its codelets need a vector unit this
    // CPU lacks), gets FFTW's estimate: quick, deterministic, and it leaves the arrays alone.
    if (importCommittedWisdom())
    {
        makePlans (size, FFTW_MEASURE | FFTW_WISDOM_ONLY, plans->forward, plans->inverse);
        wisdomPlan = plans->forward != nullptr && plans->inverse != nullptr;
        if (! wisdomPlan)
            destroyPlans (plans->forward, plans->inverse);
    }
    if (! wisdomPlan)
        makePlans (size, FFTW_ESTIMATE, plans->forward, plans->inverse);
    if (plans->forward == nullptr || plans->inverse == nullptr)
    {
        destroyPlans (plans->forward, plans->inverse);
        throw std::runtime_error ("FFTW could not plan a transform of size " + std::to_string (size));
    }
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> lock (fftwPlannerLock());
    destroyPlans (plans->forward, plans->inverse);
}

void RealFft::forward (float* time, float* spectrum) const noexcept
{
    fftwf_execute_dft_r2c (plans->forward, time, reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (float* spectrum, float* time) const noexcept
{
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (spectrum), time);
}

std::string RealFft::measureWisdom (const std::vector<int>& sizes)
{
    const std::lock_guard<std::mutex> lock (fftwPlannerLock());
    fftwf_forget_wisdom();
    for (const auto size : sizes)
    {
        fftwf_plan forward = nullptr, inverse = nullptr;
        makePlans (size, FFTW_PATIENT, forward, inverse);
        destroyPlans (forward, inverse);
    }
    auto* text = fftwf_export_wisdom_to_string();
    std::string wisdom (text != nullptr ? text : "");
    std::free (text);
    return wisdom;
}

const char* RealFft::engineName()
{
    // The library's own text reads like "fftw-3.3.10-sse2-avx": keep the version number.
    static const std::string name = []
    {
        std::string text (fftwf_version);
        const auto start = text.find ('-') == std::string::npos ? 0 : text.find ('-') + 1;
        const auto end = text.find ('-', start);
        return "FFTW " + text.substr (start, end == std::string::npos ? std::string::npos : end - start) +
               " (single precision)";
    }();
    return name.c_str();
}

} // namespace corvo::phase
