// A posterior-like tree sample for the benchmarks, written straight to a
// file: copies of one random tree on tips t1..tn, each a few nearest-
// neighbour interchanges away from it and now and then one subtree moved
// anywhere, with random branch lengths, unrooted (a three-child root) as
// MrBayes writes them; or rooted and ultrametric (tips at height 0, each
// inner node a random time above its older child), as BEAST writes them.
// Compiled by the benchmark with Rcpp::sourceCpp.
#include <Rcpp.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Tree {
  int nTip = 0;
  std::vector<int> parent;               // per node; tips 0..n-1, root 2n-2
  std::vector<std::vector<int>> kids;
};

Tree randomTree(int n, std::mt19937_64& rng) {
  Tree t;
  t.nTip = n;
  t.parent.assign(2 * n - 1, -1);
  t.kids.assign(2 * n - 1, {});
  std::vector<int> pool(n);
  for (int i = 0; i < n; ++i) pool[i] = i;
  int next = n;
  while (pool.size() > 1) {
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::size_t a = pick(rng);
    int x = pool[a];
    pool[a] = pool.back();
    pool.pop_back();
    std::uniform_int_distribution<std::size_t> pick2(0, pool.size() - 1);
    std::size_t b = pick2(rng);
    int y = pool[b];
    int v = next++;
    t.kids[v] = {x, y};
    t.parent[x] = t.parent[y] = v;
    pool[b] = v;
  }
  return t;
}

void replaceKid(Tree& t, int p, int from, int to) {
  for (int& k : t.kids[p])
    if (k == from) k = to;
}

bool below(Tree const& t, int x, int ancestor) {
  for (; x >= 0; x = t.parent[x])
    if (x == ancestor) return true;
  return false;
}

// Swaps a child of inner node v with v's sibling.
void nni(Tree& t, std::mt19937_64& rng) {
  const int root = 2 * t.nTip - 2;
  std::uniform_int_distribution<int> inner(t.nTip, 2 * t.nTip - 3);
  int v = inner(rng);
  int p = t.parent[v];
  int sib = t.kids[p][0] == v ? t.kids[p][1] : t.kids[p][0];
  int c = t.kids[v][rng() % 2];
  replaceKid(t, v, c, sib);
  replaceKid(t, p, sib, c);
  t.parent[sib] = v;
  t.parent[c] = p;
  (void)root;
}

// Prunes the subtree of x and regrafts it onto the edge above y.
void spr(Tree& t, std::mt19937_64& rng) {
  const int root = 2 * t.nTip - 2;
  std::uniform_int_distribution<int> node(0, 2 * t.nTip - 3);
  for (int tries = 0; tries < 50; ++tries) {
    int x = node(rng), y = node(rng);
    int p = t.parent[x];
    if (p == root || below(t, y, x) || y == p) continue;
    int sib = t.kids[p][0] == x ? t.kids[p][1] : t.kids[p][0];
    if (y == sib) continue;
    int g = t.parent[p];
    replaceKid(t, g, p, sib);
    t.parent[sib] = g;
    int q = t.parent[y];
    replaceKid(t, q, y, p);
    t.parent[p] = q;
    t.kids[p] = {x, y};
    t.parent[y] = p;
    return;
  }
}

void writeNode(Tree const& t, int v, std::mt19937_64& rng, std::string& out,
               std::vector<std::string> const& names) {
  std::exponential_distribution<double> length(10.0);
  char num[32];
  if (v < t.nTip) {
    out += names[v];
  } else {
    out += '(';
    for (std::size_t i = 0; i < t.kids[v].size(); ++i) {
      if (i) out += ',';
      writeNode(t, t.kids[v][i], rng, out, names);
    }
    out += ')';
  }
  std::snprintf(num, sizeof num, ":%.6f", length(rng));
  out += num;
}

// Heights: tips 0, an inner node a random time above its older child.
double heightOf(Tree const& t, int v, std::mt19937_64& rng, std::vector<double>& height) {
  if (v < t.nTip) return height[v] = 0;
  std::exponential_distribution<double> wait(10.0);
  double top = 0;
  for (int k : t.kids[v]) top = std::max(top, heightOf(t, k, rng, height));
  return height[v] = top + wait(rng);
}

void writeTimed(Tree const& t, int v, std::vector<double> const& height, std::string& out,
                std::vector<std::string> const& names) {
  char num[32];
  if (v < t.nTip) {
    out += names[v];
  } else {
    out += '(';
    for (std::size_t i = 0; i < t.kids[v].size(); ++i) {
      if (i) out += ',';
      writeTimed(t, t.kids[v][i], height, out, names);
    }
    out += ')';
  }
  if (t.parent[v] >= 0) {
    std::snprintf(num, sizeof num, ":%.6f", height[t.parent[v]] - height[v]);
    out += num;
  }
}

// The unrooted text: the root's inner child opened into the root.
void writeTree(Tree const& t, std::mt19937_64& rng, std::string& out,
               std::vector<std::string> const& names) {
  const int root = 2 * t.nTip - 2;
  int a = t.kids[root][0], b = t.kids[root][1];
  if (a < t.nTip) std::swap(a, b);
  out += '(';
  writeNode(t, t.kids[a][0], rng, out, names);
  out += ',';
  writeNode(t, t.kids[a][1], rng, out, names);
  out += ',';
  writeNode(t, b, rng, out, names);
  out += ");\n";
}

}  // namespace

// [[Rcpp::export]]
double write_posterior_sample(std::string path, int nTrees, int nTip, int seed,
                              bool nexus, bool rooted = false) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
  Tree base = randomTree(nTip, rng);
  std::vector<std::string> names(nTip);
  for (int i = 0; i < nTip; ++i)
    names[i] = nexus ? std::to_string(i + 1) : "t" + std::to_string(i + 1);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Rcpp::stop("cannot write %s", path);
  if (nexus && rooted) {
    std::fprintf(f, "#NEXUS\n\nBegin taxa;\n\tDimensions ntax=%d;\n\t\tTaxlabels\n", nTip);
    for (int i = 0; i < nTip; ++i) std::fprintf(f, "\t\t\tt%d\n", i + 1);
    std::fprintf(f, "\t\t\t;\nEnd;\nBegin trees;\n\tTranslate\n");
    for (int i = 0; i < nTip; ++i)
      std::fprintf(f, "\t\t%d t%d%s\n", i + 1, i + 1, i + 1 < nTip ? "," : "\n;");
  } else if (nexus) {
    std::fprintf(f, "#NEXUS\n[ID: 1234]\nbegin trees;\n   translate\n");
    for (int i = 0; i < nTip; ++i)
      std::fprintf(f, "      %d t%d%s\n", i + 1, i + 1, i + 1 < nTip ? "," : ";");
  }
  std::string out;
  std::uniform_int_distribution<int> moves(0, 4);
  std::uniform_real_distribution<double> coin(0, 1);
  double bytes = 0;
  for (int k = 0; k < nTrees; ++k) {
    Tree t = base;
    for (int m = moves(rng); m > 0; --m) nni(t, rng);
    if (coin(rng) < 0.1) spr(t, rng);
    out.clear();
    if (rooted) {
      if (nexus) out += "tree STATE_" + std::to_string(1000 * k) + " = [&R] ";
      std::vector<double> height(t.parent.size(), 0);
      heightOf(t, 2 * nTip - 2, rng, height);
      writeTimed(t, 2 * nTip - 2, height, out, names);
      out += ";\n";
    } else {
      if (nexus) out += "   tree gen." + std::to_string(1000 * k) + " = [&U] ";
      writeTree(t, rng, out, names);
    }
    std::fwrite(out.data(), 1, out.size(), f);
    bytes += out.size();
    if ((k & 4095) == 0) Rcpp::checkUserInterrupt();
  }
  if (nexus) std::fprintf(f, rooted ? "End;\n" : "end;\n");
  std::fclose(f);
  return bytes;
}
