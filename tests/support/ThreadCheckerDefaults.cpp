// Linked into every test program of a ThreadSanitizer build.
//
// cpp-httplib, on which the test servers run, comes built without the thread checker: its own
// synchronisation (function-local statics, its worker pool) is invisible, so the string copies
// and compares it makes on its workers look like races. Calls from inside it are not checked;
// our handlers running on its threads still are.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
