// Preloaded into the test processes of the sanitizer build (the game binary
// the end-to-end tests start included): shared libraries are never unloaded.
// The graphics driver is otherwise unmapped before LeakSanitizer looks, which
// then reports the driver's start-up allocations with no library name, and no
// suppression (tests/lsan.supp) can name them.
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
