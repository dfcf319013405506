#!/usr/bin/env bash
# Fails when a Windows module imports a DLL that is not part of Windows itself (a MinGW runtime,
# libstdc++, libgcc, winpthread, zlib, FFTW): the module has to load on a machine with nothing else
# installed.
#
#   check_imports.sh OBJDUMP MODULE
set -euo pipefail
objdump="$1" module="$2"

# Windows' own DLLs the module may import (lower case). msvcrt is the C runtime every Windows has.
system_dlls=(advapi32.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll d3d11.dll dwmapi.dll dwrite.dll dxgi.dll
    gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll
    user32.dll uxtheme.dll version.dll winhttp.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll)

mapfile -t imports < <("$objdump" -p "$module" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
[ "${#imports[@]}" -gt 0 ] || { echo "check_imports: no import table read from $module" >&2; exit 1; }
echo "imports: ${imports[*]}"
status=0
for dll in "${imports[@]}"; do
    if [[ " ${system_dlls[*]} " != *" $dll "* ]]; then
        echo "check_imports: $module imports $dll, which Windows does not have" >&2
        status=1
    fi
done
exit $status
