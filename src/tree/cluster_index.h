// The table in which the consensus methods meet each distinct cluster of
// their input trees once, by its key (tree/cluster_key.h) and size.
#ifndef PALVETRA_TREE_CLUSTER_INDEX_H
#define PALVETRA_TREE_CLUSTER_INDEX_H

#include "platform/platform.h"
#include "tree/cluster_key.h"

#include <cstddef>
#include <cstdint>
#include <vector>


namespace rooted {

// Open-addressing index of the distinct clusters by key and size; ids are
// 0, 1, ... in the order of insertion, and the caller keeps each id's size.
// A slot holds the id and the low half of the key's first word, 8 bytes,
// so that a table of many clusters stays small and a probe of a new cluster
// touches one cache line; the full key is checked only when that half
// matches. The half also places the slot, so that growing the table reads
// no key (with int ids a half-full table needs no more than 32 bits).
struct ClusterIndex {
  struct Slot {
    std::uint32_t check;
    int id;  // -1 when free
  };
  std::vector<Slot> slot;
  std::vector<ClusterKey> key;  // per cluster id
  std::size_t mask = 0;

  static std::uint32_t checkOf(std::uint64_t a) { return static_cast<std::uint32_t>(a); }

  explicit ClusterIndex(std::size_t expected) {
    std::size_t size = 1024;
    while (size < 2 * expected) size *= 2;
    resize(size);
  }

  void resize(std::size_t size) {
    std::vector<Slot> fresh;
    fresh.reserve(size);
    platform::adviseHugePages(fresh);
    fresh.assign(size, Slot{0, -1});
    slot.swap(fresh);
    mask = size - 1;
  }

  // Keeps the table at most half full once `more` clusters were added.
  void reserve(std::size_t more) {
    std::size_t size = slot.size();
    while (2 * (key.size() + more) > size) size *= 2;
    if (size == slot.size()) return;
    std::vector<Slot> old;
    old.swap(slot);
    resize(size);
    // In the old order the new places rise, so the writes stay together.
    for (Slot const& s : old)
      if (s.id >= 0) slot[probeFree(s.check)] = s;
  }

  void prefetch(std::uint64_t a) const { platform::prefetch(&slot[checkOf(a) & mask]); }

  std::size_t probeFree(std::uint32_t check) const {
    std::size_t i = check & mask;
    while (slot[i].id >= 0) i = (i + 1) & mask;
    return i;
  }

  // The id of the cluster with this key and size (sizeOf[id] holds each
  // id's), or -1 with `free` set to the slot where it belongs.
  int find(ClusterKey k, int size, std::vector<int> const& sizeOf, std::size_t& free) const {
    const std::uint32_t check = checkOf(k.a);
    std::size_t i = check & mask;
    for (; slot[i].id >= 0; i = (i + 1) & mask) {
      const int c = slot[i].id;
      if (slot[i].check == check && key[c].a == k.a && key[c].b == k.b && sizeOf[c] == size)
        return c;
    }
    free = i;
    return -1;
  }

  // A new cluster in the slot find() left free; returns its id.
  int add(ClusterKey k, std::size_t free) {
    const int id = static_cast<int>(key.size());
    slot[free] = Slot{checkOf(k.a), id};
    key.push_back(k);
    return id;
  }
};

}  // namespace rooted

#endif
