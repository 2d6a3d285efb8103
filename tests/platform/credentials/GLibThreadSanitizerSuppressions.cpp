// Linked into every test program here that runs GLib code under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
// GLib and libsecret are not instrumented: they hand memory from one thread to another through
// atomics ThreadSanitizer cannot see, and the memset or send they then call is reported as a
// race. libgcrypt works on libsecret's secure memory, which a GLib lock guards, so calls that
// overlap show the same. Only calls made from inside those libraries are left out; our own
// code stays checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libsecret-1.so\n"
           "called_from_lib:libgcrypt.so\n";
}
#endif
