# Fails when an object built for AVX2 defines code the linker could share with the rest of the program.
#
# The files compiled with -mavx2 -mfma keep their helpers in unnamed namespaces and export only the
# kernels that runtime dispatch calls. An inline function or template instantiated there with shared
# (weak) linkage could be chosen by the linker for callers built for SSE2, and would then crash on a
# processor without AVX2. Usage: cmake -DOBJECT_DIR=<dir> -P CheckWideObjects.cmake
file(GLOB_RECURSE objects "${OBJECT_DIR}/*Avx2.cpp.o")
list(LENGTH objects count)
if(count EQUAL 0)
    message(FATAL_ERROR "no AVX2 objects under ${OBJECT_DIR}")
endif()

foreach(object IN LISTS objects)
    execute_process(COMMAND nm --defined-only -C "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "nm failed on ${object}")
    endif()
    string(REPLACE "\n" ";" lines "${symbols}")
    foreach(line IN LISTS lines)
        # Weak (W, V) and unique (u) definitions, apart from the exception personality's reference.
        if(line MATCHES " [WVu] " AND NOT line MATCHES "DW\\.ref\\.__gxx_personality_v0")
            message(FATAL_ERROR "${object} shares code built for AVX2: ${line}")
        endif()
        # Exported code must be the dispatched kernels.
        if(line MATCHES " T " AND NOT line MATCHES "corvo::(halfband::avx2|avx2Bands::|avx2Sections::|phase::spectrum::[A-Za-z]+Avx2\\()")
            message(FATAL_ERROR "${object} exports unexpected code built for AVX2: ${line}")
        endif()
    endforeach()
endforeach()
message(STATUS "${count} AVX2 objects export only their kernels")
