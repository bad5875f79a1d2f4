// insert_sorted puts a new entry e before the first listed entry a whose
// name compares greater than or equal to e's, or at the end.  When the
// names' bytes lie all round the circle of signed differences, that
// comparison is no order (three names can each come before the next), so
// the list cannot be had by sorting; this finds each entry's place as
// insert_sorted would, without walking the list.
//
// compare_names decides at the first byte where two names differ, the
// terminating zero counting as a byte.  So whether a listed name a stops e
// depends only on where a first departs from e and on a's byte there: a
// stops e when it is e's name, or when, at the first byte d where they
// differ, a's byte minus e's is 1 to 127 (taken round the circle).  Put the
// names in a trie by their bytes, terminating zero included: a node holds
// the names that share its beginning, and its children split them by the
// byte after it.  The names that stop e are then exactly those of e's own
// leaf (equal names) and, for each node on e's path, those of its children
// whose byte is 1 to 127 after e's byte there; these sets do not overlap.
// The first listed name of a union is the first of the firsts of its
// parts.  So if every node knows the first listed entry among its names,
// e's place is found by looking at the children on e's path whose bytes
// stop e, and nothing about the comparison being an order is assumed.
// Which of two entries stands first is told by labels that grow along the
// list, kept so by giving a new entry a label between its neighbours' and
// spreading out a stretch of labels when there is no room between them.
// Keeping each node's first entry is taking, for the nodes on e's path,
// whichever of their first and e stands first.
#include "insertion_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <vector>

namespace ombrisk {

namespace {

constexpr uint32_t none = UINT32_MAX;

// A name as a key of two words, its bytes from the most significant, zeros
// after its end.  Keys compare as the names do byte by byte unsigned, a
// true order, in which names sharing a beginning stand together.
struct Key {
  uint64_t high = 0;
  uint64_t low = 0;
  uint32_t entry = 0;  // the entry's place in the order of arrival
};

Key key_of(const FileEntry& e, uint32_t entry) {
  static_assert(sizeof e.name <= 16, "a name fits in the key's two words");
  Key key;
  key.entry = entry;
  for (size_t i = 0; i < sizeof e.name && e.name[i] != 0; ++i) {
    const uint64_t byte = static_cast<uint8_t>(e.name[i]);
    if (i < 8) {
      key.high |= byte << (56 - 8 * i);
    } else {
      key.low |= byte << (56 - 8 * (i - 8));
    }
  }
  return key;
}

bool same_name(const Key& a, const Key& b) { return a.high == b.high && a.low == b.low; }

bool precedes(const Key& a, const Key& b) {
  return a.high != b.high ? a.high < b.high : a.low != b.low ? a.low < b.low : a.entry < b.entry;
}

// How many bytes two different names share at their beginning.
unsigned shared_length(const Key& a, const Key& b) {
  if (a.high != b.high) return static_cast<unsigned>(std::countl_zero(a.high ^ b.high)) / 8;
  return 8 + static_cast<unsigned>(std::countl_zero(a.low ^ b.low)) / 8;
}

uint8_t byte_at(const Key& key, unsigned depth) {
  const uint64_t word = depth < 8 ? key.high : key.low;
  return static_cast<uint8_t>(word >> (56 - 8 * (depth % 8)));
}

// The trie of the names, with a node only where names part (and a leaf for
// each different name).  A node's children are consecutive nodes, in the
// order of their bytes.
struct Trie {
  std::vector<uint8_t> byte;  // the byte at which the node's names part from their siblings'
  std::vector<uint32_t> parent;
  std::vector<uint32_t> children_begin;
  std::vector<uint32_t> children_end;
  std::vector<uint32_t> first;    // the first listed entry among the node's names
  std::vector<uint32_t> leaf_of;  // each entry's leaf, by order of arrival
};

Trie build_trie(const std::vector<FileEntry*>& arrived) {
  const auto count = static_cast<uint32_t>(arrived.size());
  std::vector<Key> keys(count);
  for (uint32_t i = 0; i < count; ++i) keys[i] = key_of(*arrived[i], i);
  std::sort(keys.begin(), keys.end(), precedes);
  // The different names in key order, and how much each shares with the
  // one before it.
  std::vector<uint32_t> name_of(count);
  std::vector<Key> names;
  std::vector<uint8_t> shared;
  names.reserve(count);
  shared.reserve(count);
  for (const Key& key : keys) {
    if (names.empty() || !same_name(names.back(), key)) {
      shared.push_back(names.empty() ? 0 : static_cast<uint8_t>(shared_length(names.back(), key)));
      names.push_back(key);
    }
    name_of[key.entry] = static_cast<uint32_t>(names.size() - 1);
  }
  keys = std::vector<Key>();

  // Nodes are made breadth first, each one's children together: a node
  // covers a run of names, parted where they share least.
  Trie trie;
  const size_t most = 2 * names.size();
  trie.byte.reserve(most);
  trie.parent.reserve(most);
  std::vector<uint32_t> run_begin, run_end, leaf_of_name(names.size());
  run_begin.reserve(most);
  run_end.reserve(most);
  const auto add = [&](uint8_t byte, uint32_t parent, uint32_t begin, uint32_t end) {
    trie.byte.push_back(byte);
    trie.parent.push_back(parent);
    run_begin.push_back(begin);
    run_end.push_back(end);
  };
  add(0, none, 0, static_cast<uint32_t>(names.size()));
  for (uint32_t node = 0; node < trie.byte.size(); ++node) {
    const uint32_t begin = run_begin[node], end = run_end[node];
    trie.children_begin.push_back(static_cast<uint32_t>(trie.byte.size()));
    if (end - begin == 1) {
      leaf_of_name[begin] = node;
    } else {
      const uint8_t depth = *std::min_element(shared.begin() + begin + 1, shared.begin() + end);
      uint32_t child = begin;
      for (uint32_t i = begin + 1; i <= end; ++i) {
        if (i == end || shared[i] == depth) {
          add(byte_at(names[child], depth), node, child, i);
          child = i;
        }
      }
    }
    trie.children_end.push_back(static_cast<uint32_t>(trie.byte.size()));
  }
  trie.first.assign(trie.byte.size(), none);
  trie.leaf_of.resize(count);
  for (uint32_t i = 0; i < count; ++i) trie.leaf_of[i] = leaf_of_name[name_of[i]];
  return trie;
}

// The list being made, by order of arrival, with labels that grow from
// head to tail.
class Labelled {
 public:
  explicit Labelled(size_t count) : label_(count), next_(count), prev_(count) {}

  bool before(uint32_t a, uint32_t b) const { return label_[a] < label_[b]; }

  // Links e before `at`, or at the end when `at` is none.
  void insert(uint32_t e, uint32_t at) {
    const uint32_t previous = at == none ? tail_ : prev_[at];
    prev_[e] = previous;
    next_[e] = at;
    (previous == none ? head_ : next_[previous]) = e;
    (at == none ? tail_ : prev_[at]) = e;
    const uint64_t low = previous == none ? 0 : label_[previous];
    const uint64_t high = at == none ? label_end : label_[at];
    const uint64_t room = high - low;
    if (room < 2) {
      label_[e] = previous == none ? high : low;
      spread_around(e);
      return;
    }
    // Entries mostly arrive at either end: a fixed step there leaves room
    // for the many that follow, halving it would not.
    const uint64_t step = std::min(end_step, room / 2);
    label_[e] = at == none ? low + step : previous == none ? high - step : low + room / 2;
  }

  // Links the entries as listed.
  void link(const std::vector<FileEntry*>& arrived, FileList& list) const {
    list = FileList();
    for (uint32_t e = head_; e != none; e = next_[e]) {
      FileEntry* entry = arrived[e];
      entry->prev = list.tail;
      entry->next = nullptr;
      (list.tail ? list.tail->next : list.head) = entry;
      list.tail = entry;
    }
  }

 private:
  static constexpr unsigned label_bits = 62;
  static constexpr uint64_t label_end = uint64_t{1}
                                        << label_bits;  // past the tail's label; 0 is before the head's
  static constexpr uint64_t end_step = uint64_t{1} << 32;

  // e has its neighbour's label.  Finds the smallest aligned range of
  // labels round e's, growing by doubling, whose entries are few enough
  // for its size (at most 1.6 to the power of its bits: the wider the
  // range, the sparser it must be), and spreads them evenly over it.  So a
  // crowded stretch is spread over a range that leaves room in proportion
  // to its entries, and the spreading costs, on the whole, steps in the
  // order of the logarithm of the entries' number for each entry.
  void spread_around(uint32_t e) {
    uint32_t left = e, right = e;
    uint64_t entries = 1;
    double allowed = 1;
    for (unsigned bits = 1;; ++bits) {
      allowed *= 1.6;
      const uint64_t size = uint64_t{1} << bits;
      const uint64_t base = label_[e] & ~(size - 1);
      while (prev_[left] != none && label_[prev_[left]] >= base) {
        left = prev_[left];
        ++entries;
      }
      while (next_[right] != none && label_[next_[right]] - base < size) {
        right = next_[right];
        ++entries;
      }
      if (bits == label_bits || static_cast<double>(entries) <= allowed) {
        // Labels from base + 1 to base + size - 1, none the same: there
        // are fewer entries than 2 to the power of the bits.
        const uint64_t gap = (size - 1) / entries;
        uint64_t label = base + 1 + gap / 2;
        for (uint32_t i = left;; i = next_[i]) {
          label_[i] = label;
          label += gap;
          if (i == right) return;
        }
      }
    }
  }

  std::vector<uint64_t> label_;
  std::vector<uint32_t> next_, prev_;
  uint32_t head_ = none, tail_ = none;
};

}  // namespace

bool link_in_insertion_order(FileEntry* chain, FileList& list) {
  if (!chain) {
    list = FileList();
    return true;
  }
  try {
    std::vector<FileEntry*> arrived;
    for (FileEntry* e = chain; e; e = e->next) arrived.push_back(e);
    std::reverse(arrived.begin(), arrived.end());
    Trie trie = build_trie(arrived);
    Labelled listed(arrived.size());
    const auto count = static_cast<uint32_t>(arrived.size());
    for (uint32_t e = 0; e < count; ++e) {
      // The first listed entry whose name stops e: one of e's name, or one
      // of the names that part from e's at a node on its path with a byte
      // 1 to 127 after e's.  A node whose first entry stands after the
      // best found so far has nothing better among its names.
      const uint32_t leaf = trie.leaf_of[e];
      uint32_t at = trie.first[leaf];
      for (uint32_t node = leaf; trie.parent[node] != none; node = trie.parent[node]) {
        const uint32_t parent = trie.parent[node];
        const uint32_t first = trie.first[parent];
        if (first == none || (at != none && !listed.before(first, at))) continue;
        const auto consider = [&](uint32_t child) {
          const uint32_t candidate = trie.first[child];
          if (candidate != none && (at == none || listed.before(candidate, at))) at = candidate;
        };
        // The children are in the order of their bytes: those after e's
        // byte by at most 127, then, past 255, those from the lowest.
        const unsigned own = trie.byte[node], last = own + 127;
        const uint32_t end = trie.children_end[parent];
        uint32_t child = node + 1;
        for (; child < end && trie.byte[child] <= last; ++child) consider(child);
        if (last > 255) {
          for (child = trie.children_begin[parent]; child < node && trie.byte[child] <= last - 256; ++child) {
            consider(child);
          }
        }
      }
      listed.insert(e, at);
      for (uint32_t node = leaf; node != none; node = trie.parent[node]) {
        const uint32_t first = trie.first[node];
        if (first != none && listed.before(first, e)) break;  // and so for every node above
        trie.first[node] = e;
      }
    }
    listed.link(arrived, list);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace ombrisk
