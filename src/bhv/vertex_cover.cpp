// Shortest augmenting paths (Edmonds-Karp). Each search is breadth-first
// from the source, a node's neighbours taken in the node order source, A
// edges, B edges, sink, so the sequence of augmentations and hence every
// flow value is fixed by the input. Arcs are kept as bit rows, so a search
// costs a few word operations per node instead of a scan of every node.
//
// Residual arcs: source -> A x while alpha[x] - flow > 1e-13; A x -> B y
// whenever incompatible (its capacity 1e18 never runs out); B y -> A x
// while the flow on x -> y exceeds 1e-13; B y -> sink while beta[y] - flow
// > 1e-13. The sink is never left and the source never re-entered.
#include "bhv/vertex_cover.h"

#include <algorithm>
#include <cstddef>

namespace bhv {

namespace {

constexpr double kResidual = 1e-13;
constexpr double kUnbounded = 1e18;

int wordsFor(std::size_t n) { return static_cast<int>((n + 63) / 64); }

bool testBit(Word const* row, int i) { return (row[i / 64] >> (i % 64)) & 1u; }

void assignBit(Word* row, int i, bool on) {
  const Word bit = Word{1} << (i % 64);
  if (on) row[i / 64] |= bit;
  else row[i / 64] &= ~bit;
}

struct Network {
  Incompatibility const& forward;  // A x -> B y
  std::vector<double> const& alpha;
  std::vector<double> const& beta;
  int p, q, wordsA, wordsB;
  std::vector<double> sourceFlow, sinkFlow, crossFlow;  // crossFlow: x * q + y
  std::vector<Word> backward;  // row y over A: flow on x -> y is residual
  std::vector<Word> sinkOpen;  // over B: B y -> sink is residual
  // search state
  std::vector<Word> seenA, seenB;
  std::vector<int> parentA;  // -1: the source, else the B edge it came from
  std::vector<int> parentB;  // the A edge it came from
  std::vector<int> fifo;     // A x as x, B y as p + y

  Network(Incompatibility const& incompatible, std::vector<double> const& a,
          std::vector<double> const& b)
      : forward(incompatible), alpha(a), beta(b),
        p(static_cast<int>(a.size())), q(static_cast<int>(b.size())),
        wordsA(wordsFor(a.size())), wordsB(wordsFor(b.size())),
        sourceFlow(p, 0.0), sinkFlow(q, 0.0),
        crossFlow(static_cast<std::size_t>(p) * q, 0.0),
        backward(static_cast<std::size_t>(q) * wordsA, 0),
        sinkOpen(wordsB, 0), seenA(wordsA), seenB(wordsB), parentA(p),
        parentB(q) {
    for (int y = 0; y < q; ++y)
      assignBit(sinkOpen.data(), y, beta[y] - 0.0 > kResidual);
  }

  double& flow(int x, int y) { return crossFlow[static_cast<std::size_t>(x) * q + y]; }

  void discoverA(int x, int from) {
    parentA[x] = from;
    fifo.push_back(x);
  }

  // Breadth-first search for an augmenting path; returns the B edge next to
  // the sink on it, or -1 when the sink cannot be reached (then seenA and
  // seenB hold the source side). In breadth-first order the sink's parent
  // is the first node found with a residual arc to the sink, so the search
  // stops there.
  int findPath() {
    std::fill(seenA.begin(), seenA.end(), 0);
    std::fill(seenB.begin(), seenB.end(), 0);
    fifo.clear();
    for (int x = 0; x < p; ++x) {
      if (alpha[x] - sourceFlow[x] > kResidual) {
        assignBit(seenA.data(), x, true);
        discoverA(x, -1);
      }
    }
    for (std::size_t head = 0; head < fifo.size(); ++head) {
      const int u = fifo[head];
      if (u < p) {
        Word const* row = forward.rows.data() + static_cast<std::size_t>(u) * wordsB;
        for (int w = 0; w < wordsB; ++w) {
          Word fresh = row[w] & ~seenB[w];
          if (!fresh) continue;
          seenB[w] |= fresh;
          if (Word open = fresh & sinkOpen[w]) {
            const int y = w * 64 + __builtin_ctzll(open);
            parentB[y] = u;
            return y;
          }
          for (; fresh; fresh &= fresh - 1) {
            const int y = w * 64 + __builtin_ctzll(fresh);
            parentB[y] = u;
            fifo.push_back(p + y);
          }
        }
      } else {
        const int y = u - p;
        Word const* row = backward.data() + static_cast<std::size_t>(y) * wordsA;
        for (int w = 0; w < wordsA; ++w) {
          Word fresh = row[w] & ~seenA[w];
          seenA[w] |= fresh;
          for (; fresh; fresh &= fresh - 1)
            discoverA(w * 64 + __builtin_ctzll(fresh), y);
        }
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
    assignBit(sinkOpen.data(), last, beta[last] - sinkFlow[last] > kResidual);
    for (int y = last;;) {
      const int x = parentB[y];
      flow(x, y) += f;
      setBackward(x, y);
      const int from = parentA[x];
      if (from < 0) {
        sourceFlow[x] += f;
        break;
      }
      flow(x, from) -= f;
      setBackward(x, from);
      y = from;
    }
  }

  void setBackward(int x, int y) {
    assignBit(backward.data() + static_cast<std::size_t>(y) * wordsA, x,
              flow(x, y) > kResidual);
  }
};

}  // namespace

VertexCover minimumWeightCover(Incompatibility const& incompatible,
                               std::vector<double> const& alpha,
                               std::vector<double> const& beta) {
  Network net(incompatible, alpha, beta);
  for (int last; (last = net.findPath()) >= 0;) net.augment(last);
  VertexCover cover;
  cover.inA.resize(net.p);
  cover.inB.resize(net.q);
  for (int x = 0; x < net.p; ++x) cover.inA[x] = !testBit(net.seenA.data(), x);
  for (int y = 0; y < net.q; ++y) cover.inB[y] = testBit(net.seenB.data(), y);
  return cover;
}

}  // namespace bhv
