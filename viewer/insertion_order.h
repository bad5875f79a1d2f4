// The file list's order for names of any bytes, found without walking the
// list for each entry.
#pragma once

#include "file_list.h"

namespace ombrisk {

// Links the entries of `chain` (joined by next, the latest arrival first)
// into `list` exactly as insert_sorted links them when they are inserted
// one by one in the order they arrived, whatever bytes their names hold.
// For each entry it looks at the names that part from its own along its
// bytes, never along the list.  False when memory runs out; the chain and
// the list are then left as they were.
bool link_in_insertion_order(FileEntry* chain, FileList& list);

}  // namespace ombrisk
