// The five programs in one module: each program's own entry, started by
// name from the page with the command line a user would type.
#include <emscripten.h>

#include <string>
#include <vector>

// The programs' entries, in their libraries (the native mains call them too).
int TarquellEntry(int argc, char** argv);
int MorgavelEntry(int argc, char** argv);
int PicintroEntry(int argc, char** argv);
int MusintroEntry(int argc, char** argv);
int ombrisk_entry(int argc, char** argv);

namespace {

struct Program {
  const char* name;
  int (*entry)(int, char**);
};

constexpr Program kPrograms[] = {
    {"tarquell", TarquellEntry}, {"morgavel", MorgavelEntry}, {"picintro", PicintroEntry},
    {"musintro", MusintroEntry}, {"ombrisk", ombrisk_entry},
};

}  // namespace

// Runs the named program on the page with a key script ("" for none, the
// run then being a person's) and returns its exit status, or 2 for a name
// that is none of the five.  The page runs one program at a time in a
// fresh module.
extern "C" EMSCRIPTEN_KEEPALIVE int zovar_run(const char* name, const char* keys, int scripted) {
  for (const Program& program : kPrograms) {
    if (std::string(name) != program.name) continue;
    std::vector<std::string> words = {program.name, "--display=window"};
    if (scripted) words.push_back(std::string("--keys=") + keys);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return program.entry(static_cast<int>(words.size()), argv.data());
  }
  return 2;
}
