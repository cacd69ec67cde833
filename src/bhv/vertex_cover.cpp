// Dinic's maximum flow on bit rows. Each phase lays the residual network out
// in breadth-first layers from the source, a layer as one bit row built by
// or-ing its predecessors' rows, and stops at the first layer that drains
// into the sink; depth-first searches then push flow along the layers until
// no path through them is left, a node that leads nowhere being struck from
// its layer. Every path of a phase has the same length and the lengths grow
// from phase to phase, so there are few phases, and the search of a node
// resumes where it stopped. The final layering, which cannot reach the
// sink, is the source side of the minimum cut.
//
// Residual arcs: source -> A x while alpha[x] - flow > 1e-13 alpha[x]; A x
// -> B y whenever they conflict (1e18 never runs out); B y -> A x while the
// flow on x -> y exceeds 1e-13 min(alpha[x], beta[y]); B y -> sink while
// beta[y] - flow > 1e-13 beta[y]. The thresholds are relative to each arc's
// own capacity: a fixed one would close the arcs of edges whose squared
// share is below it (an edge of 1e-8 next to one of 1) before any flow
// passes, and the cover would no longer be of minimum weight.
//
// Flows live only on the arcs: arc (x, y) is found by counting the bits of
// row x below y, with the processor's population count where it has one.
#include "bhv/vertex_cover.h"
#include "platform/bit_count.h"

#include <algorithm>
#include <cstddef>

namespace bhv {

namespace {

constexpr double kResidual = 1e-13;
constexpr double kUnbounded = 1e18;

PALVETRA_ALWAYS_INLINE int wordCount(int bits) { return (bits + 63) / 64; }

PALVETRA_ALWAYS_INLINE bool testBit(Word const* row, int i) {
  return (row[i / 64] >> (i % 64)) & 1u;
}

PALVETRA_ALWAYS_INLINE void assignBit(Word* row, int i, bool on) {
  const Word bit = Word{1} << (i % 64);
  row[i / 64] = on ? row[i / 64] | bit : row[i / 64] & ~bit;
}

PALVETRA_ALWAYS_INLINE void clearBit(Word* row, int i) {
  row[i / 64] &= ~(Word{1} << (i % 64));
}

PALVETRA_ALWAYS_INLINE bool open(double capacity, double used) {
  return capacity - used > kResidual * capacity;
}

// The first node of `layer` that `row` reaches, from word `resume` on
// (which moves past empty words); -1 when none is left.
PALVETRA_ALWAYS_INLINE int nextIn(Word const* row, Word const* layer, int& resume,
                                  int words) {
  for (; resume < words; ++resume) {
    if (const Word both = row[resume] & layer[resume])
      return resume * 64 + __builtin_ctzll(both);
  }
  return -1;
}

// OneWord: both sides have at most 64 edges, so that every bit row is a
// single word and the loops over words vanish.
template <bool Hardware, bool OneWord>
struct Network {
  Word const* forward;  // row x over B: A x -> B y
  double const* alpha;
  double const* beta;
  const int p, q, wordsA, wordsB;
  FlowWorkspace& ws;

  Network(Word const* conflicts, double const* a, double const* b, int p, int q,
          FlowWorkspace& ws)
      : forward(conflicts), alpha(a), beta(b), p(p), q(q),
        wordsA(OneWord ? 1 : wordCount(p)), wordsB(OneWord ? 1 : wordCount(q)), ws(ws) {}

  PALVETRA_ALWAYS_INLINE Word const* rowOf(int x) const {
    return forward + static_cast<std::size_t>(x) * wordsB;
  }
  PALVETRA_ALWAYS_INLINE Word* backwardOf(int y) {
    return ws.backward.data() + static_cast<std::size_t>(y) * wordsA;
  }
  PALVETRA_ALWAYS_INLINE Word* layerAt(std::vector<Word>& layers, int k, int words) {
    return layers.data() + static_cast<std::size_t>(k) * words;
  }

  PALVETRA_ALWAYS_INLINE std::int64_t arc(int x, int y) const {
    const int w = y / 64;
    const Word below = (Word{1} << (y % 64)) - 1;
    return ws.arcStart[static_cast<std::size_t>(x) * wordsB + w] +
           platform::bit_count<Hardware>(rowOf(x)[w] & below);
  }

  PALVETRA_ALWAYS_INLINE void setUp() {
    ws.arcStart.resize(static_cast<std::size_t>(p) * wordsB);
    std::int64_t arcs = 0;
    for (int x = 0; x < p; ++x) {
      Word const* row = rowOf(x);
      for (int w = 0; w < wordsB; ++w) {
        ws.arcStart[static_cast<std::size_t>(x) * wordsB + w] = arcs;
        arcs += platform::bit_count<Hardware>(row[w]);
      }
    }
    ws.flow.assign(arcs, 0.0);
    ws.sourceFlow.assign(p, 0.0);
    ws.sinkFlow.assign(q, 0.0);
    ws.sourceOpen.assign(wordsA, 0);
    ws.sinkOpen.assign(wordsB, 0);
    for (int x = 0; x < p; ++x) assignBit(ws.sourceOpen.data(), x, open(alpha[x], 0.0));
    for (int y = 0; y < q; ++y) assignBit(ws.sinkOpen.data(), y, open(beta[y], 0.0));
    ws.backward.assign(static_cast<std::size_t>(q) * wordsA, 0);
    ws.seenA.resize(wordsA);
    ws.seenB.resize(wordsB);
    ws.resumeA.resize(p);
    ws.resumeB.resize(q);
  }

  // Layers of one phase: A layer 0 is the A edges the source reaches; B
  // layer k the new B edges that A layer k reaches; A layer k + 1 the new A
  // edges that B layer k pushes back to. Returns the last B layer, cut down
  // to the edges draining into the sink, or -1 when the sink is out of
  // reach (then seenA and seenB hold the source side).
  PALVETRA_ALWAYS_INLINE int layOut() {
    ws.layerA.assign(ws.sourceOpen.begin(), ws.sourceOpen.end());
    ws.layerB.clear();
    std::copy(ws.sourceOpen.begin(), ws.sourceOpen.end(), ws.seenA.begin());
    std::fill(ws.seenB.begin(), ws.seenB.end(), 0);
    for (int k = 0;; ++k) {
      ws.layerB.resize(static_cast<std::size_t>(k + 1) * wordsB, 0);
      Word* nextB = layerAt(ws.layerB, k, wordsB);
      Word const* layer = layerAt(ws.layerA, k, wordsA);
      for (int w = 0; w < wordsA; ++w) {
        for (Word bits = layer[w]; bits; bits &= bits - 1) {
          Word const* row = rowOf(w * 64 + __builtin_ctzll(bits));
          for (int v = 0; v < wordsB; ++v) nextB[v] |= row[v];
        }
      }
      Word any = 0, drains = 0;
      for (int v = 0; v < wordsB; ++v) {
        nextB[v] &= ~ws.seenB[v];
        ws.seenB[v] |= nextB[v];
        any |= nextB[v];
        drains |= nextB[v] & ws.sinkOpen[v];
      }
      if (!any) return -1;
      if (drains) {
        for (int v = 0; v < wordsB; ++v) nextB[v] &= ws.sinkOpen[v];
        return k;
      }
      ws.layerA.resize(static_cast<std::size_t>(k + 2) * wordsA, 0);
      Word* nextA = layerAt(ws.layerA, k + 1, wordsA);
      nextB = layerAt(ws.layerB, k, wordsB);
      for (int v = 0; v < wordsB; ++v) {
        for (Word bits = nextB[v]; bits; bits &= bits - 1) {
          Word const* row = backwardOf(v * 64 + __builtin_ctzll(bits));
          for (int w = 0; w < wordsA; ++w) nextA[w] |= row[w];
        }
      }
      any = 0;
      for (int w = 0; w < wordsA; ++w) {
        nextA[w] &= ~ws.seenA[w];
        ws.seenA[w] |= nextA[w];
        any |= nextA[w];
      }
      if (!any) return -1;
    }
  }

  PALVETRA_ALWAYS_INLINE void setBackward(int x, int y, std::int64_t a) {
    assignBit(backwardOf(y), x, ws.flow[a] > kResidual * std::min(alpha[x], beta[y]));
  }

  // Pushes the bottleneck of the path A pathA[0] -> B pathB[0] -> A
  // pathA[1] -> ... -> B pathB[last] -> sink; the arcs it closes leave the
  // layers.
  PALVETRA_ALWAYS_INLINE void push(int last) {
    int const* xs = ws.pathA.data();
    int const* ys = ws.pathB.data();
    double f = kUnbounded;
    auto lower = [&f](double residual) {
      if (residual < f) f = residual;
    };
    lower(beta[ys[last]] - ws.sinkFlow[ys[last]]);
    for (int k = last; k >= 0; --k) {
      ws.pathArc[k] = arc(xs[k], ys[k]);
      lower(kUnbounded - ws.flow[ws.pathArc[k]]);
      if (k > 0) {
        ws.pathBackArc[k] = arc(xs[k], ys[k - 1]);  // B ys[k - 1] -> A xs[k]
        lower(ws.flow[ws.pathBackArc[k]]);
      }
    }
    lower(alpha[xs[0]] - ws.sourceFlow[xs[0]]);
    const int y = ys[last];
    ws.sinkFlow[y] += f;
    if (!open(beta[y], ws.sinkFlow[y])) {
      clearBit(ws.sinkOpen.data(), y);
      clearBit(layerAt(ws.layerB, last, wordsB), y);
    }
    for (int k = last; k >= 0; --k) {
      ws.flow[ws.pathArc[k]] += f;
      setBackward(xs[k], ys[k], ws.pathArc[k]);
      if (k > 0) {
        ws.flow[ws.pathBackArc[k]] -= f;
        setBackward(xs[k], ys[k - 1], ws.pathBackArc[k]);
      }
    }
    ws.sourceFlow[xs[0]] += f;
    if (!open(alpha[xs[0]], ws.sourceFlow[xs[0]])) clearBit(ws.sourceOpen.data(), xs[0]);
  }

  // Paths through the layers from A edge x0, each pushed, until x0 leads
  // nowhere (it has then left its layer) or its source arc is full. After a
  // push the search resumes at the first arc the push closed, which is
  // where a search started afresh from x0 would turn off the path.
  PALVETRA_ALWAYS_INLINE void pushFrom(int x0, int last) {
    int k = 0;
    ws.pathA[0] = x0;
    bool atA = true;
    for (;;) {
      if (atA) {
        const int x = ws.pathA[k];
        const int y = nextIn(rowOf(x), layerAt(ws.layerB, k, wordsB), ws.resumeA[x], wordsB);
        if (y < 0) {
          clearBit(layerAt(ws.layerA, k, wordsA), x);
          if (k == 0) return;
          --k;  // back to the B edge before x, which looks further
          atA = false;
          continue;
        }
        ws.pathB[k] = y;
        if (k < last) {
          atA = false;
          continue;
        }
        push(last);
        if (!testBit(ws.sourceOpen.data(), x0)) return;
        int closed = 0;
        while (closed < last &&
               testBit(backwardOf(ws.pathB[closed]), ws.pathA[closed + 1]))
          ++closed;
        k = closed;
        atA = closed == last;  // only the sink arc closed: x_last looks further
      } else {
        const int y = ws.pathB[k];
        const int x = nextIn(backwardOf(y), layerAt(ws.layerA, k + 1, wordsA),
                             ws.resumeB[y], wordsA);
        if (x < 0) {
          clearBit(layerAt(ws.layerB, k, wordsB), y);
          atA = true;  // back to the A edge before y
          continue;
        }
        ws.pathA[k + 1] = x;
        ++k;
        atA = true;
      }
    }
  }

  // The first phase, when its paths are A x -> B y -> sink and no flow has
  // moved yet: each A edge in turn fills the B edges it reaches, in order,
  // as the searches below would (same amounts, same order), without them.
  PALVETRA_ALWAYS_INLINE void directFlow() {
    Word* drains = layerAt(ws.layerB, 0, wordsB);
    for (int w = 0; w < wordsA; ++w) {
      for (Word from = ws.sourceOpen[w]; from; from &= from - 1) {
        const int x = w * 64 + __builtin_ctzll(from);
        Word const* row = rowOf(x);
        for (int v = 0; v < wordsB && testBit(ws.sourceOpen.data(), x); ++v) {
          for (Word bits = row[v] & drains[v]; bits; bits &= bits - 1) {
            const int y = v * 64 + __builtin_ctzll(bits);
            const std::int64_t a = arc(x, y);
            const double f = std::min(beta[y] - ws.sinkFlow[y], alpha[x] - ws.sourceFlow[x]);
            ws.sinkFlow[y] += f;
            if (!open(beta[y], ws.sinkFlow[y])) {
              clearBit(ws.sinkOpen.data(), y);
              clearBit(drains, y);
            }
            ws.flow[a] += f;
            setBackward(x, y, a);
            ws.sourceFlow[x] += f;
            if (!open(alpha[x], ws.sourceFlow[x])) {
              clearBit(ws.sourceOpen.data(), x);
              break;
            }
          }
        }
      }
    }
  }

  PALVETRA_ALWAYS_INLINE void blockingFlow(int last) {
    if (last == 0) {
      directFlow();
      return;
    }
    std::fill(ws.resumeA.begin(), ws.resumeA.end(), 0);
    std::fill(ws.resumeB.begin(), ws.resumeB.end(), 0);
    ws.pathA.resize(last + 1);
    ws.pathB.resize(last + 1);
    ws.pathArc.resize(last + 1);
    ws.pathBackArc.resize(last + 1);
    Word* first = layerAt(ws.layerA, 0, wordsA);
    for (int w = 0; w < wordsA; ++w) {
      for (Word live; (live = first[w] & ws.sourceOpen[w]);)
        pushFrom(w * 64 + __builtin_ctzll(live), last);
    }
  }

  PALVETRA_ALWAYS_INLINE void run(char* inA, char* inB) {
    setUp();
    for (int last; (last = layOut()) >= 0;) blockingFlow(last);
    for (int x = 0; x < p; ++x) inA[x] = !testBit(ws.seenA.data(), x);
    for (int y = 0; y < q; ++y) inB[y] = testBit(ws.seenB.data(), y);
  }
};

template <bool Hardware>
PALVETRA_ALWAYS_INLINE void cover(Word const* conflicts, int p, int q, double const* alpha,
                                  double const* beta, FlowWorkspace& ws, char* inA,
                                  char* inB) {
  if (p <= 64 && q <= 64) {
    Network<Hardware, true> net(conflicts, alpha, beta, p, q, ws);
    net.run(inA, inB);
  } else {
    Network<Hardware, false> net(conflicts, alpha, beta, p, q, ws);
    net.run(inA, inB);
  }
}

PALVETRA_POPCNT_TARGET void coverHardware(Word const* conflicts, int p, int q,
                                          double const* alpha, double const* beta,
                                          FlowWorkspace& ws, char* inA, char* inB) {
  cover<true>(conflicts, p, q, alpha, beta, ws, inA, inB);
}

void coverPortable(Word const* conflicts, int p, int q, double const* alpha,
                   double const* beta, FlowWorkspace& ws, char* inA, char* inB) {
  cover<false>(conflicts, p, q, alpha, beta, ws, inA, inB);
}

}  // namespace

void minimumWeightCover(Word const* conflicts, int p, int q, double const* alpha,
                        double const* beta, FlowWorkspace& ws, char* inA, char* inB) {
  if (platform::has_popcnt)
    coverHardware(conflicts, p, q, alpha, beta, ws, inA, inB);
  else
    coverPortable(conflicts, p, q, alpha, beta, ws, inA, inB);
}

}  // namespace bhv
