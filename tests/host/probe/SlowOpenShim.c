/* Preloaded into the probe: every open and status query of a path in a "VekFX" folder first waits
 * ZD_SLOW_OPEN_SECONDS (8 by default), as on a slow or synced Documents folder. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

static void slowDown(const char* path)
{
    if (!path || !strstr(path, "/VekFX/"))
        return;
    const char* seconds = getenv("ZD_SLOW_OPEN_SECONDS");
    struct timespec wait = {seconds ? atoi(seconds) : 8, 0};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

/* open and open64 take a mode only when they may create the file. */
#define SLOW_OPEN(name)                                         \
    int name(const char* path, int flags, ...)                  \
    {                                                           \
        va_list arguments;                                      \
        va_start(arguments, flags);                             \
        const mode_t mode = modeOf(flags, arguments);           \
        va_end(arguments);                                      \
        slowDown(path);                                         \
        return NEXT(name)(path, flags, mode);                   \
    }

SLOW_OPEN(open)
SLOW_OPEN(open64)

/* The calls that take a path and nothing variadic: wait, then the real one. */
#define SLOW_PATH_CALL(result, name, second)                  \
    result name(const char* path, second argument)             \
    {                                                           \
        slowDown(path);                                         \
        return NEXT(name)(path, argument);                      \
    }

SLOW_PATH_CALL(FILE*, fopen, const char*)
SLOW_PATH_CALL(FILE*, fopen64, const char*)
SLOW_PATH_CALL(int, stat, struct stat*)
SLOW_PATH_CALL(int, lstat, struct stat*)
SLOW_PATH_CALL(int, stat64, struct stat64*)
SLOW_PATH_CALL(int, lstat64, struct stat64*)
