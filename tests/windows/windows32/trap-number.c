// SPDX-License-Identifier: MIT
// Preloaded into 32-bit Wine under qemu's user-mode emulator. qemu leaves the x86 trap number
// in a fault signal's context at -1, and Wine reads that number to tell a page fault (an access
// violation, which its exception handling must deliver) from the other traps. This library
// installs its own handler in place of the program's for the fault signals, and fills the
// number in from the signal and its code before the program's handler runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <sys/ucontext.h>

// x86 exception vectors.
enum {
    kDivideError = 0,
    kDebug = 1,
    kBreakpoint = 3,
    kOverflow = 4,
    kInvalidOpcode = 6,
    kGeneralProtection = 13,
    kPageFault = 14,
    kFloatingPoint = 16,
};

typedef int (*SigactionFunction)(int, const struct sigaction*, struct sigaction*);

// The handlers as the program set them, by signal.
static struct sigaction programs[NSIG];

static int IsFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP;
}

static int TrapNumber(int signal, int code)
{
    switch (signal) {
    case SIGSEGV: return code == SEGV_MAPERR || code == SEGV_ACCERR ? kPageFault : kGeneralProtection;
    case SIGBUS: return kPageFault;
    case SIGILL: return kInvalidOpcode;
    case SIGFPE: return code == FPE_INTDIV ? kDivideError : code == FPE_INTOVF ? kOverflow : kFloatingPoint;
    default: return code == TRAP_TRACE ? kDebug : kBreakpoint;
    }
}

static void FillInTrapNumber(int signal, siginfo_t* info, void* context)
{
    ucontext_t* user = context;
    if (user->uc_mcontext.gregs[REG_TRAPNO] < 0)
        user->uc_mcontext.gregs[REG_TRAPNO] = TrapNumber(signal, info->si_code);
    const struct sigaction* program = &programs[signal];
    if (program->sa_flags & SA_SIGINFO)
        program->sa_sigaction(signal, info, context);
    else
        program->sa_handler(signal);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old)
{
    static SigactionFunction real;
    if (real == 0)
        real = (SigactionFunction)dlsym(RTLD_NEXT, "sigaction");
    if (!IsFault(signal))
        return real(signal, action, old);

    struct sigaction substitute;
    const struct sigaction* installed = action;
    if (action != 0 && action->sa_handler != SIG_DFL && action->sa_handler != SIG_IGN) {
        substitute = *action;
        substitute.sa_sigaction = FillInTrapNumber;
        substitute.sa_flags |= SA_SIGINFO;
        installed = &substitute;
    }
    // Stored first: the signal may come as soon as the substitute is installed.
    const struct sigaction before = programs[signal];
    if (action != 0)
        programs[signal] = *action;
    struct sigaction previous;
    const int result = real(signal, installed, &previous);
    if (result != 0) {
        programs[signal] = before;
        return result;
    }
    if (old != 0)
        *old = previous.sa_sigaction == FillInTrapNumber ? before : previous;
    return 0;
}
