/* A stand-in for a new client on trial: built once for each way a build can
   end (TRIAL_BUILD_PASSES, _CRASHES, _HANGS, _FAILS). The passing one knows
   the client's check-mode switch and nothing else. */
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
#if defined(TRIAL_BUILD_PASSES)
    return argc == 2 && strcmp(argv[1], "--self-check") == 0 ? 0 : 3;
#elif defined(TRIAL_BUILD_CRASHES)
    /* An illegal instruction: a crash on every system (address 0 may be
       mapped where the tests run). */
    (void)argc;
    (void)argv;
    __builtin_trap();
#elif defined(TRIAL_BUILD_HANGS)
    (void)argc;
    (void)argv;
    for (;;) {
#ifdef _WIN32
        Sleep(INFINITE);
#else
        pause();
#endif
    }
#else
    (void)argc;
    (void)argv;
    return 1;
#endif
}
