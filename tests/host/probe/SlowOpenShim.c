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

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    slowDown(path);
    return NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    slowDown(path);
    return NEXT(open64)(path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    slowDown(path);
    return NEXT(fopen)(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    slowDown(path);
    return NEXT(fopen64)(path, mode);
}

int stat(const char* path, struct stat* status)
{
    slowDown(path);
    return NEXT(stat)(path, status);
}

int lstat(const char* path, struct stat* status)
{
    slowDown(path);
    return NEXT(lstat)(path, status);
}

int stat64(const char* path, struct stat64* status)
{
    slowDown(path);
    return NEXT(stat64)(path, status);
}

int lstat64(const char* path, struct stat64* status)
{
    slowDown(path);
    return NEXT(lstat64)(path, status);
}
