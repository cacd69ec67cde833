/*
 * Writes a finished tree as Newick text with an explicit stack instead of recursion, so a deep
 * tree cannot exhaust the call stack.
 */
#include "adams/adams_out_tree.h"

#include <utility>

namespace adams {

std::string adamsNewick(AdamsOutTree const& tree, int root) {
  std::string out;
  // (node, index of the next child to write)
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto& top = stack.back();
    int v = top.first;
    if (tree.label[v] > 0) {
      out += std::to_string(tree.label[v]);
      stack.pop_back();
      continue;
    }
    auto const& kids = tree.children[v];
    int next = top.second;
    if (next == static_cast<int>(kids.size())) {
      if (next == 0) out += '(';
      out += ')';
      stack.pop_back();
      continue;
    }
    out += next == 0 ? '(' : ',';
    // Advance the index before the push, which may reallocate the stack and leave top dangling.
    top.second = next + 1;
    stack.emplace_back(kids[next], 0);
  }
  return out;
}

}  // namespace adams
