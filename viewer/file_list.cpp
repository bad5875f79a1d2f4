#include "file_list.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "machine.h"
#include "ombrisk.h"

namespace ombrisk {

FileList file_list;

int compare_names(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    const auto difference = static_cast<int8_t>(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]));
    if (difference != 0 || a[i] == 0) return difference;
  }
}

// The entry and its host name share one block from the C heap, which
// reports an exhausted heap by a null pointer rather than by throwing.
FileEntry* allocate_entry(std::string_view dos_name, std::string_view host_name) {
  void* block = std::malloc(sizeof(FileEntry) + host_name.size() + 1);
  if (!block) return nullptr;
  auto* e = static_cast<FileEntry*>(block);
  char* host = static_cast<char*>(block) + sizeof(FileEntry);
  std::memcpy(host, host_name.data(), host_name.size());
  host[host_name.size()] = 0;
  // A long host name is listed cut to the window's 12 cells; a control
  // character in it would move the console's cursor, so it shows as "?".
  size_t length = 0;
  for (; length < dos_name.size() && length < sizeof e->name - 1; ++length) {
    const char c = dos_name[length];
    e->name[length] = static_cast<uint8_t>(c) < 32 ? '?' : c;
  }
  e->name[length] = 0;
  e->next = nullptr;
  e->prev = nullptr;
  e->host_name = host;
  return e;
}

void insert_sorted(FileEntry* e) {
  FileList& list = file_list;
  if (!list.head) {
    e->next = e->prev = nullptr;
    list.head = list.tail = e;
    return;
  }
  for (FileEntry* a = list.head; a; a = a->next) {
    if (compare_names(a->name, e->name) >= 0) {
      e->next = a;
      e->prev = a->prev;
      if (a->prev) {
        a->prev->next = e;
      } else {
        list.head = e;
      }
      a->prev = e;
      return;
    }
  }
  e->prev = list.tail;
  e->next = nullptr;
  list.tail->next = e;
  list.tail = e;
}

void release_file_list() {
  for (FileEntry* e = file_list.head; e;) {
    FileEntry* next = e->next;
    std::free(e);
    e = next;
  }
  file_list = FileList();
}

namespace {

// The list is given back first, so that the message and the end of the
// program have memory to work with.
[[noreturn]] void out_of_memory() {
  release_file_list();
  PutLine("Not enough memory.  Terminating.");
  EndProgram(2);
}

}  // namespace

namespace {

// What the directory search looks for: the spec's pattern alone once the
// spec's directory has become the current one, so that the list shows the
// files that Enter opens there by their bare names; the whole spec when no
// directory change was made or it failed.
std::string search_spec;

}  // namespace

void build_file_list() {
  file_list = FileList();
  SearchRecord record;
  const std::string spec = search_spec.empty() ? std::string(file_spec) : search_spec;
  for (int error = DosFindFirst(spec, 0, record); error == 0; error = DosFindNext(record)) {
    FileEntry* e = allocate_entry(record.name, record.host_name);
    if (!e) out_of_memory();
    insert_sorted(e);
  }
}

size_t last_separator(std::string_view spec) { return spec.find_last_of("\\/"); }

void change_to_spec_directory() {
  const std::string_view spec = file_spec;
  const size_t separator = last_separator(spec);
  // A failure is silent: the current directory stays.
  const bool changed =
      DosChangeDirectory(separator == std::string_view::npos ? spec : spec.substr(0, separator)) == 0;
  search_spec = changed && separator != std::string_view::npos ? std::string(spec.substr(separator + 1))
                                                               : std::string(spec);
}

}  // namespace ombrisk
