// Feeds any names, arriving in any order, to ombrisk's file list both
// ways: the list that link_in_insertion_order links must be exactly the
// one insert_sorted makes taking the entries one at a time, whatever
// bytes the names hold.  The names are the input's pieces between zero
// bytes (an entry keeps twelve bytes of each); each entry's host name is
// its place in the order of arrival, which tells the entries apart.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "file_list.h"
#include "insertion_order.h"

namespace {

// The entries from head to tail by their places of arrival, the links
// back and the tail checked on the way; the entries are given back.
std::vector<std::string> listed_and_released(ombrisk::FileList& list) {
  std::vector<std::string> order;
  const ombrisk::FileEntry* previous = nullptr;
  for (ombrisk::FileEntry* e = list.head; e;) {
    if (e->prev != previous) __builtin_trap();
    order.emplace_back(e->host_name);
    previous = e;
    ombrisk::FileEntry* next = e->next;
    std::free(e);
    e = next;
  }
  if (list.tail != previous) __builtin_trap();
  list = ombrisk::FileList();
  return order;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> names;
  // The one-by-one insert takes steps in the square of the names' number.
  constexpr size_t kMostNames = 1000;
  for (size_t start = 0; start <= input.size() && names.size() < kMostNames;) {
    const size_t end = std::min(input.find('\0', start), input.size());
    names.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  ombrisk::file_list = ombrisk::FileList();
  for (size_t i = 0; i < names.size(); ++i) {
    ombrisk::FileEntry* e = ombrisk::allocate_entry(names[i], std::to_string(i));
    if (!e) __builtin_trap();
    ombrisk::insert_sorted(e);
  }
  const std::vector<std::string> one_by_one = listed_and_released(ombrisk::file_list);

  ombrisk::FileEntry* chain = nullptr;  // the latest arrival first
  for (size_t i = 0; i < names.size(); ++i) {
    ombrisk::FileEntry* e = ombrisk::allocate_entry(names[i], std::to_string(i));
    if (!e) __builtin_trap();
    e->next = chain;
    chain = e;
  }
  ombrisk::FileList list;
  if (!ombrisk::link_in_insertion_order(chain, list)) __builtin_trap();
  if (listed_and_released(list) != one_by_one) __builtin_trap();
  return 0;
}
