// Shortest augmenting paths (Edmonds-Karp). Each search is breadth-first
// from the source, a node's neighbours taken in the node order source, A
// edges, B edges, sink, so the sequence of augmentations and hence every
// flow value is fixed by the input. Arcs are kept as bit rows, so a search
// costs a few word operations per node instead of a scan of every node.
//
// Residual arcs: source -> A x while alpha[x] - flow > 1e-13 alpha[x]; A x
// -> B y whenever incompatible (its capacity 1e18 never runs out); B y -> A
// x while the flow on x -> y exceeds 1e-13 min(alpha[x], beta[y]); B y ->
// sink while beta[y] - flow > 1e-13 beta[y]. The sink is never left and the
// source never re-entered. The thresholds are relative to each arc's own
// capacity: a fixed one would close the arcs of edges whose squared share is
// below it (an edge of 1e-8 next to one of 1) before any flow passes, and
// the cover would no longer be of minimum weight.
#include "bhv/vertex_cover.h"

#include <algorithm>
#include <cstddef>

namespace bhv {

namespace {

constexpr double kResidual = 1e-13;
constexpr double kUnbounded = 1e18;

int wordCount(std::size_t bits) { return static_cast<int>((bits + 63) / 64); }

bool testBit(Word const* row, unsigned i) { return (row[i / 64] >> (i % 64)) & 1u; }

void assignBit(Word* row, unsigned i, bool on) {
  const Word bit = Word{1} << (i % 64);
  row[i / 64] = on ? row[i / 64] | bit : row[i / 64] & ~bit;
}

int lowestBit(Word w) { return __builtin_ctzll(w); }

struct Network {
  Word const* forward;  // row x over B: A x -> B y
  double const* alpha;
  double const* beta;
  int p, q, wordsA, wordsB;

  // Flows: source -> A x, B y -> sink, A x -> B y at x * q + y.
  double* sourceFlow;
  double* sinkFlow;
  double* crossFlow;

  // Residual arcs as bits: source -> A, B -> sink, and per B edge the A
  // edges it can push back to; then the search's marks.
  Word* sourceOpen;
  Word* sinkOpen;
  Word* backward;
  Word* seenA;
  Word* seenB;

  std::vector<int>& parentA;  // -1: the source, else the B edge it came from
  std::vector<int>& parentB;  // the A edge it came from
  std::vector<int>& fifo;     // A x as x, B y as p + y

  Network(Incompatibility const& incompatible, std::vector<double> const& a,
          std::vector<double> const& b, FlowBuffers& buffers)
      : forward(incompatible.rows.data()), alpha(a.data()), beta(b.data()),
        p(static_cast<int>(a.size())), q(static_cast<int>(b.size())),
        wordsA(wordCount(a.size())), wordsB(wordCount(b.size())),
        parentA(buffers.parentA), parentB(buffers.parentB),
        fifo(buffers.fifo) {
    buffers.flows.assign(p + q + static_cast<std::size_t>(p) * q, 0.0);
    buffers.bits.assign(2 * static_cast<std::size_t>(wordsA) + 2 * wordsB +
                            static_cast<std::size_t>(q) * wordsA,
                        0);
    parentA.resize(p);
    parentB.resize(q);
    sourceFlow = buffers.flows.data();
    sinkFlow = sourceFlow + p;
    crossFlow = sinkFlow + q;
    sourceOpen = buffers.bits.data();
    seenA = sourceOpen + wordsA;
    sinkOpen = seenA + wordsA;
    seenB = sinkOpen + wordsB;
    backward = seenB + wordsB;
    for (int x = 0; x < p; ++x) assignBit(sourceOpen, x, open(alpha[x], 0.0));
    for (int y = 0; y < q; ++y) assignBit(sinkOpen, y, open(beta[y], 0.0));
  }

  double& flow(int x, int y) { return crossFlow[static_cast<std::size_t>(x) * q + y]; }

  static bool open(double capacity, double used) {
    return capacity - used > kResidual * capacity;
  }

  // Takes the B edges first reached from A edge x, in ascending order;
  // returns the first that still drains into the sink, or -1.
  int scanFromA(int x) {
    Word const* row = forward + static_cast<std::size_t>(x) * wordsB;
    for (int w = 0; w < wordsB; ++w) {
      Word fresh = row[w] & ~seenB[w];
      if (!fresh) continue;
      seenB[w] |= fresh;
      if (Word open = fresh & sinkOpen[w]) {
        const int y = w * 64 + lowestBit(open);
        parentB[y] = x;
        return y;
      }
      for (; fresh; fresh &= fresh - 1) {
        const int y = w * 64 + lowestBit(fresh);
        parentB[y] = x;
        fifo.push_back(p + y);
      }
    }
    return -1;
  }

  void scanFromB(int y) {
    Word const* row = backward + static_cast<std::size_t>(y) * wordsA;
    for (int w = 0; w < wordsA; ++w) {
      Word fresh = row[w] & ~seenA[w];
      seenA[w] |= fresh;
      for (; fresh; fresh &= fresh - 1) {
        const int x = w * 64 + lowestBit(fresh);
        parentA[x] = y;
        fifo.push_back(x);
      }
    }
  }

  // Breadth-first search for an augmenting path; returns the B edge next to
  // the sink on it, or -1 when the sink cannot be reached (then seenA and
  // seenB hold the source side). In breadth-first order the sink's parent
  // is the first node found with a residual arc to the sink, so the search
  // stops there. The source's A edges head the queue in ascending order, so
  // they are scanned straight from their bits.
  int findPath() {
    std::copy(sourceOpen, sourceOpen + wordsA, seenA);
    std::fill(seenB, seenB + wordsB, 0);
    fifo.clear();
    for (int w = 0; w < wordsA; ++w) {
      for (Word open = sourceOpen[w]; open; open &= open - 1) {
        const int x = w * 64 + lowestBit(open);
        parentA[x] = -1;
        const int last = scanFromA(x);
        if (last >= 0) return last;
      }
    }
    for (std::size_t head = 0; head < fifo.size(); ++head) {
      const int u = fifo[head];
      if (u >= p) {
        scanFromB(u - p);
      } else {
        const int last = scanFromA(u);
        if (last >= 0) return last;
      }
    }
    return -1;
  }

  // Pushes the path's bottleneck (at most 1e18) along the path that ends
  // with B edge `last` -> sink.
  void augment(int last) {
    double f = kUnbounded;
    auto lower = [&f](double residual) {
      if (residual < f) f = residual;
    };
    lower(beta[last] - sinkFlow[last]);
    for (int y = last;;) {
      const int x = parentB[y];
      lower(kUnbounded - flow(x, y));
      const int from = parentA[x];
      if (from < 0) {
        lower(alpha[x] - sourceFlow[x]);
        break;
      }
      lower(flow(x, from));  // backward arc B from -> A x
      y = from;
    }
    sinkFlow[last] += f;
    assignBit(sinkOpen, last, open(beta[last], sinkFlow[last]));
    for (int y = last;;) {
      const int x = parentB[y];
      flow(x, y) += f;
      setBackward(x, y);
      const int from = parentA[x];
      if (from < 0) {
        sourceFlow[x] += f;
        assignBit(sourceOpen, x, open(alpha[x], sourceFlow[x]));
        break;
      }
      flow(x, from) -= f;
      setBackward(x, from);
      y = from;
    }
  }

  void setBackward(int x, int y) {
    assignBit(backward + static_cast<std::size_t>(y) * wordsA, x,
              flow(x, y) > kResidual * std::min(alpha[x], beta[y]));
  }
};

}  // namespace

VertexCover minimumWeightCover(Incompatibility const& incompatible,
                               std::vector<double> const& alpha,
                               std::vector<double> const& beta,
                               FlowBuffers& buffers) {
  Network net(incompatible, alpha, beta, buffers);
  for (int last; (last = net.findPath()) >= 0;) net.augment(last);
  VertexCover cover;
  cover.inA.resize(net.p);
  cover.inB.resize(net.q);
  for (int x = 0; x < net.p; ++x) cover.inA[x] = !testBit(net.seenA, x);
  for (int y = 0; y < net.q; ++y) cover.inB[y] = testBit(net.seenB, y);
  return cover;
}

}  // namespace bhv
