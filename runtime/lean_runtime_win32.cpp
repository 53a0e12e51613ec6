// What the Windows programs need of the C++ runtime's allocation and error paths, without the
// rest of it. The standard library's own versions of these throw; throwing brings in the
// exception runtime, the unwinder, the POSIX thread emulation behind it and the demangler of the
// terminate handler, several times the size of the programs' own code. Nothing in the programs
// catches an exception, so each of these ended the program already; now it does so directly,
// with the reason on standard error.
//
// The library's versions stand together in one archive member; should a new use of the library
// need one that is missing here, that member comes in again and the link fails with "multiple
// definition": add the missing one here.
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void fail(const char *what) {
  std::fputs("abgebrochen: ", stderr);
  std::fputs(what != nullptr ? what : "", stderr);
  std::fputc('\n', stderr);
  std::abort();
}

} // namespace

// The replaceable allocation functions: as the library's, less the new-handler, which the
// programs never set.
void *operator new(std::size_t size) {
  if (void *p = std::malloc(size > 0 ? size : 1)) {
    return p;
  }
  fail("out of memory");
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace std {
void __throw_bad_exception() { fail("bad_exception"); }
void __throw_bad_alloc() { fail("out of memory"); }
void __throw_bad_array_new_length() { fail("bad_array_new_length"); }
void __throw_bad_cast() { fail("bad_cast"); }
void __throw_bad_typeid() { fail("bad_typeid"); }
void __throw_logic_error(const char *what) { fail(what); }
void __throw_domain_error(const char *what) { fail(what); }
void __throw_invalid_argument(const char *what) { fail(what); }
void __throw_length_error(const char *what) { fail(what); }
void __throw_out_of_range(const char *what) { fail(what); }
void __throw_out_of_range_fmt(const char *what, ...) { fail(what); }
void __throw_runtime_error(const char *what) { fail(what); }
void __throw_range_error(const char *what) { fail(what); }
void __throw_overflow_error(const char *what) { fail(what); }
void __throw_underflow_error(const char *what) { fail(what); }
// std::mutex reports a failed lock this way.
void __throw_system_error(int) { fail("system_error"); }
} // namespace std
