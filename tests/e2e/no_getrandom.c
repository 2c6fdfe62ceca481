// Preloaded into the program by a test: a kernel without getrandom(2), so that New Password
// can make no password and the program's message box opens.
#include <errno.h>
#include <stddef.h>
#include <sys/types.h>

ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
    (void)buffer;
    (void)length;
    (void)flags;
    errno = ENOSYS;
    return -1;
}
