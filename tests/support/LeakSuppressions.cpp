// Fontconfig keeps memory from parsing its configuration that it never frees; leak-checking builds would report it in
// every test that measures text. Not a leak of ours. Defined for the test programs only: a host program may define
// its own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
