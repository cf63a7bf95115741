# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's clang 16 for wasm32-wasi, with Debian's wasi-libc (sysroot /usr) and libc++.
# "Generic": CMake 3.25 knows no WASI platform; the compiler target says what it is.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian puts wasi-libc's headers under /usr/include/wasm32-wasi and libc++'s below them.
set(CMAKE_CXX_FLAGS_INIT "-isystem /usr/include/wasm32-wasi/c++/v1")
