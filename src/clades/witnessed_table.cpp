#include "clades/witnessed_table.h"

#include <utility>

namespace clades {

void mergeStretch(WitnessedTable& into, CladeTable const& stretch,
                  std::vector<rooted::EdgeList>& trees) {
  const int before = into.table.clusters();
  const int offset = into.table.trees();
  mergeCladeTables(into.table, stretch, offset);
  // where each of the stretch's trees went among the witnesses, -1 if not kept
  std::vector<int> kept(trees.size(), -1);
  for (int c = before; c < into.table.clusters(); ++c) {
    Witness& w = into.table.witness[static_cast<std::size_t>(c)];
    if (w.tree < 0) continue;
    int& at = kept[static_cast<std::size_t>(w.tree - offset)];
    if (at < 0) {
      at = static_cast<int>(into.witnesses.size());
      rooted::EdgeList& tree = trees[static_cast<std::size_t>(w.tree - offset)];
      // a witness lists its clusters' tips: its lengths are not needed
      tree.parent.shrink_to_fit();
      tree.child.shrink_to_fit();
      std::vector<double>().swap(tree.length);
      into.witnesses.push_back(std::move(tree));
    }
    w.tree = at;
  }
  trees.clear();
}

}  // namespace clades
