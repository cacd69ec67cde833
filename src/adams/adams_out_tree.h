// The Adams consensus as it is assembled: nodes are appended, a tip is a
// node with its label and no children.
#ifndef PALVETRA_ADAMS_ADAMS_OUT_TREE_H
#define PALVETRA_ADAMS_ADAMS_OUT_TREE_H

#include <string>
#include <vector>

namespace adams {

struct AdamsOutTree {
  std::vector<int> label;  // per node: tip label, 0 for an internal node
  std::vector<std::vector<int>> children;  // per node, in output order

  int addTip(int tipLabel) {
    label.push_back(tipLabel);
    children.emplace_back();
    return static_cast<int>(label.size()) - 1;
  }
  // An internal node over the tips a and b, a first.
  int addCherry(int a, int b) {
    int ta = addTip(a);
    int tb = addTip(b);
    return addInternal({ta, tb});
  }
  int addInternal(std::vector<int> kids) {
    label.push_back(0);
    children.push_back(std::move(kids));
    return static_cast<int>(label.size()) - 1;
  }
};

// Newick text of the subtree below root: tip labels, "(", ",", ")" only.
std::string adamsNewick(AdamsOutTree const& tree, int root);

}  // namespace adams

#endif
