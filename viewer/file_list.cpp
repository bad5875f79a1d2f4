#include "file_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "insertion_order.h"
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
  DosWriteStandardOutput("Not enough memory.  Terminating.\r\n");
  EndProgram(2);
}

// The directory search's code for memory running out while it gathers the
// directory's names.
constexpr int dos_not_enough_memory = 8;

// What the directory search looks for: the spec's pattern alone once the
// spec's directory has become the current one, so that the list shows the
// files that Enter opens there by their bare names; the whole spec when no
// directory change was made, it failed, or the directory is a root.
std::string search_spec;

// Takes every name the search finds into a new entry, each one put in
// front of the one before, so that the chain from head holds the latest
// arrival first; tail and the prev links are not set yet.  Records in
// `used` every byte value the names hold, their terminating zero included.
// False when memory runs out, in the search or for an entry; the entries
// made so far stay on the chain for release_file_list.
bool gather_entries(bool (&used)[256]) {
  try {
    const std::string spec = search_spec.empty() ? std::string(file_spec) : search_spec;
    SearchRecord record;
    int error = DosFindFirst(spec, 0, record);
    for (; error == 0; error = DosFindNext(record)) {
      FileEntry* e = allocate_entry(record.name, record.host_name);
      if (!e) return false;
      for (const char* c = e->name;; ++c) {
        used[static_cast<uint8_t>(*c)] = true;
        if (*c == 0) break;
      }
      e->next = file_list.head;
      file_list.head = e;
    }
    return error != dos_not_enough_memory;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// compare_names takes byte differences as signed 8-bit values, which order
// bytes round a circle: u comes before v when v lies 1 to 128 steps after u
// (at 128 steps each comes before the other), so names of bytes spread all
// round it can compare in a cycle.  When every byte value the names hold
// fits in an arc shorter than 128 steps, as the bytes of plain ASCII names
// do, the comparison is a total order on them.
bool names_totally_ordered(const bool (&used)[256]) {
  int first = -1, previous = -1, widest_gap = 0;
  for (int v = 0; v < 256; ++v) {
    if (!used[v]) continue;
    if (first < 0) first = v;
    if (previous >= 0) widest_gap = std::max(widest_gap, v - previous);
    previous = v;
  }
  if (first < 0) return true;
  widest_gap = std::max(widest_gap, first + 256 - previous);
  return 256 - widest_gap < 128;
}

// A stable merge sort of the chain by compare_names, in place (it needs no
// memory of its own), one pass for each doubling of the merged runs.
FileEntry* sort_chain(FileEntry* chain) {
  for (size_t width = 1; chain; width *= 2) {
    FileEntry* p = chain;
    FileEntry* tail = nullptr;
    chain = nullptr;
    size_t merges = 0;
    while (p) {
      ++merges;
      FileEntry* q = p;
      size_t p_size = 0;
      while (p_size < width && q) {
        ++p_size;
        q = q->next;
      }
      size_t q_size = width;
      while (p_size > 0 || (q_size > 0 && q)) {
        FileEntry* e;
        if (p_size > 0 && (q_size == 0 || !q || compare_names(p->name, q->name) <= 0)) {
          e = p;
          p = p->next;
          --p_size;
        } else {
          e = q;
          q = q->next;
          --q_size;
        }
        if (tail) {
          tail->next = e;
        } else {
          chain = e;
        }
        tail = e;
      }
      p = q;
    }
    tail->next = nullptr;
    if (merges <= 1) break;
  }
  return chain;
}

}  // namespace

void build_file_list() {
  file_list = FileList();
  bool used[256] = {};
  if (!gather_entries(used)) out_of_memory();
  FileEntry* chain = file_list.head;
  file_list = FileList();
  if (names_totally_ordered(used)) {
    // insert_sorted puts each entry before every equal one already listed:
    // equal names stand latest arrival first, which is the order the chain
    // holds them in and a stable sort keeps.  The links back are made once.
    chain = sort_chain(chain);
    file_list.head = chain;
    for (FileEntry* e = chain; e; e = e->next) {
      e->prev = file_list.tail;
      file_list.tail = e;
    }
  } else {
    // No order to sort by: each entry's place is found as insert_sorted
    // finds it, taking the entries in the order they arrived.  If memory
    // runs out for that, the chain is still whole to be given back.
    if (!link_in_insertion_order(chain, file_list)) {
      file_list.head = chain;
      out_of_memory();
    }
  }
}

size_t last_separator(std::string_view spec) { return spec.find_last_of("\\/"); }

namespace {

// The directory part of a spec names a root when it is empty ("\*.*") or
// a drive alone ("C:\*.*"): changing to "C:" changes nothing, so the
// search must be given the whole spec to look in the root.
bool names_root(std::string_view directory) {
  return directory.empty() || (directory.size() == 2 && directory[1] == ':');
}

}  // namespace

void change_to_spec_directory() {
  const std::string_view spec = file_spec;
  const size_t separator = last_separator(spec);
  // A failure is silent: the current directory stays.
  const std::string_view directory = separator == std::string_view::npos ? spec : spec.substr(0, separator);
  const bool changed = DosChangeDirectory(directory) == 0;
  search_spec = changed && separator != std::string_view::npos && !names_root(directory)
                    ? std::string(spec.substr(separator + 1))
                    : std::string(spec);
}

}  // namespace ombrisk
