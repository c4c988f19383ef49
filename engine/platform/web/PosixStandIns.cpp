// The POSIX calls the engine makes that emscripten's C library (built
// without threads) does not define. Both answer as a system without the
// facility would, so the callers take their own fallback paths: the
// reachability monitor keeps its first answer, a thread name is dropped.
#include <pthread.h>

#include <cerrno>

extern "C" {

int eventfd(unsigned int, int) {
    errno = ENOSYS;
    return -1;
}

int pthread_setname_np(pthread_t, const char*) {
    return 0;
}

} // extern "C"
