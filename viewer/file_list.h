// The sorted list of the art files that match the file spec.
#pragma once

#include <string_view>

namespace ombrisk {

struct FileEntry {
  // The DOS form of the name, upper case, at most 12 characters: what the
  // file window lists.
  char name[13];
  FileEntry* next;
  FileEntry* prev;
  // The name as the host's directory holds it, which may be longer; the
  // file is opened by it.  It lives in the entry's own heap block.
  const char* host_name;
};

struct FileList {
  FileEntry* head = nullptr;
  FileEntry* tail = nullptr;
};

extern FileList file_list;

// Negative when a comes first: at the first differing byte (a terminating
// zero counts), a's byte minus b's taken as a signed 8-bit value.
int compare_names(const char* a, const char* b);

// One heap block holding the entry and the host's name; none when the heap
// is exhausted.
FileEntry* allocate_entry(std::string_view dos_name, std::string_view host_name);
void insert_sorted(FileEntry* e);
void release_file_list();

// Lists the files that match file_spec; ends the program with status 2
// when the heap runs out.
void build_file_list();

// Makes the directory part of file_spec current, silently leaving the
// current directory when it cannot.
void change_to_spec_directory();

// Where the directory part of a spec ends: the last "\" or "/" (both
// separate directories on this machine), or npos.
size_t last_separator(std::string_view spec);

}  // namespace ombrisk
