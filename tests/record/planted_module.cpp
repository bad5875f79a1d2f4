// A stand-in for a recorder module that someone else put where a copy of
// a program might look for one.  Loading it runs its code at once, as a
// real planted module's would: it leaves the file that ZOVAR_PLANTED_MARK
// names, so that a test can tell whether it was loaded.
#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::constructor]] void LeaveMark() {
  const char* mark = std::getenv("ZOVAR_PLANTED_MARK");
  if (!mark) return;
  if (FILE* file = std::fopen(mark, "w")) std::fclose(file);
}

}  // namespace
