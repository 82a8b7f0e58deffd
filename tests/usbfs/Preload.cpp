// SPDX-License-Identifier: MIT
#include "Preload.h"

#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace usbfs {

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";

bool PreloadLoaded()
{
    return dlopen(kPreload, RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

bool PreloadAsked()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, kPreload);
}

void PrependTo(const char* variable, const std::string& value, char separator)
{
    const char* current = std::getenv(variable);
    const std::string joined = current && *current ? value + separator + current : value;
    setenv(variable, joined.c_str(), 1);
}

[[noreturn]] void ReexecWithPreload(char** argv)
{
    PrependTo("LD_PRELOAD", kPreload, ':');
    // ASan wants its runtime first among the loaded libraries, which the preload now is.
    PrependTo("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
    execv("/proc/self/exe", argv);
    std::perror("re-executing with umockdev's preload library");
    std::exit(EXIT_FAILURE);
}

} // namespace

void RunWithPreload(char** argv)
{
    if (!PreloadLoaded()) {
        if (PreloadAsked()) {
            std::fprintf(stderr, "%s is in LD_PRELOAD but was not loaded; is umockdev installed?\n", kPreload);
            std::exit(EXIT_FAILURE);
        }
        ReexecWithPreload(argv);
    }
    prctl(PR_SET_TIMERSLACK, 1UL);
}

} // namespace usbfs
