// Sanitizer defaults of the test binary. The GL tests load Mesa, whose dynamic
// TLS blocks make LeakSanitizer's walk of the threads at exit crash ("Tracer
// caught signal 11"); not tracking dynamic TLS avoids that, and leak checking
// itself stays on. ASAN_OPTIONS in the environment still override this.
#if defined(__SANITIZE_ADDRESS__)
#define TH_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TH_TEST_ASAN 1
#endif
#endif

#ifdef TH_TEST_ASAN
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// Shared libraries stay mapped until the leak check: the graphics driver is
// unloaded at exit otherwise, and its start-up allocations are then reported
// with no library name that tests/lsan.supp could match (the suite's other
// processes get the same from tests/sanitizer/KeepLoaded.c).
extern "C" int dlclose(void*) {
    return 0;
}
#endif
