// The sample reader: one RunReader per file walks its text command by
// command (a Newick file's commands are its trees), passing over burn-in
// trees at scanning speed, and hands the trees taken to the workers a batch
// of chunks at a time.
#include "treefile/sample_reader.h"

#include "treefile/text_blocks.h"
#include "treefile/tree_ends.h"
#include "treefile/tree_text.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "tree/edge_order.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>


namespace treefile {

std::int64_t SampleSummary::trees() const {
  std::int64_t sum = 0;
  for (std::int64_t t : taken) sum += t;
  return sum;
}

namespace {

// Blocks of text read at once, and the size at which a chunk is closed.
// Both are fixed, so the chunks of a file never depend on the threads. The
// next block is read while the chunks of one are parsed, so two are held;
// a read that needs only the first tree starts with a small one.
constexpr std::size_t kBlockBytes = std::size_t{16} << 20;
constexpr std::size_t kFirstTreeBytes = std::size_t{64} << 10;
constexpr std::size_t kChunkBytes = std::size_t{1} << 19;
constexpr std::int64_t kNoTree = std::numeric_limits<std::int64_t>::max();

// Text buffers are not cleared first: every byte is written by a read
// before it is looked at, and clearing a block faults in all its pages even
// where the text is short. (Huge pages were tried: faulting them in waits
// on the kernel's compaction at times, far longer than it saves.)
using TextBuffer = std::vector<char, platform::UninitialisedAllocator<char>>;

void sizeBuffer(TextBuffer& buffer, std::size_t bytes) {
  if (buffer.size() >= bytes) return;
  buffer.resize(bytes);
}

// A problem with a whole tree, worded in full ("tree 7 lacks ...").
struct TreeFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The message without a leading "<routine>: ", the routine being one word.
std::string withoutRoutine(std::string const& message) {
  std::size_t i = 0;
  while (i < message.size() &&
         (std::isalnum(static_cast<unsigned char>(message[i])) || message[i] == '_'))
    ++i;
  if (i == 0 || message.compare(i, 2, ": ") != 0) return message;
  return message.substr(i + 2);
}

std::string treeCount(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " tree" : " trees");
}

// The sample's tips: their labels in tip order, and the tip number of each.
struct SampleTips {
  bool known = false;
  std::deque<std::string> labels;
  StringTable index;
  std::string reference;

  int count() const { return static_cast<int>(labels.size()); }

  void learn(std::vector<std::string> const& order) {
    labels.assign(order.begin(), order.end());
    for (std::size_t i = 0; i < labels.size(); ++i)
      index.insert(labels[i], static_cast<std::int32_t>(i + 1));
    known = true;
  }
};

// A run's labels: the sample's tips and its TRANSLATE tables' labels, with
// the tip number of each label id (0: not a tip of the sample). The tables
// and their text are kept for the whole run, since trees point into them.
struct RunLabels {
  LabelPool pool;
  std::vector<int> tipOfId;
  std::deque<std::string> texts;
  std::deque<Translation> tables;

  void number(SampleTips const& tips) {
    const std::size_t from = tipOfId.size();
    tipOfId.resize(pool.labels.size(), 0);
    for (std::size_t id = from; id < pool.labels.size(); ++id)
      tipOfId[id] = tips.known ? tips.index.find(pool.labels[id]) : 0;
  }
};

// The trees of a chunk: text[begin, end) of the block, `place` being where
// begin is in the file; each tree starts at one of `starts` (its command's
// text before it is blanks, comments or the NEXUS words of its TREE
// command).
struct TreeStart {
  std::size_t at;
  Translation const* translation;
};

struct ChunkPlan {
  std::size_t begin = 0, end = 0;
  LinePlace place;
  std::int64_t firstTree = 0;
  std::vector<TreeStart> starts;
};

struct ChunkResult {
  std::string error;
  std::int64_t firstUnrooted = 0;  // 0: none
  bool firstRooted = false;
  bool allLengths = true;
};

void resetTree(ParsedTree& tree) {
  tree.nTip = 0;
  tree.nNode = 0;
  tree.parent.clear();
  tree.child.clear();
  tree.length.clear();
  tree.tipLabel.clear();
  tree.nodeLabel.clear();
  tree.hasColon = tree.hasRootEdge = tree.hasNodeLabel = false;
  tree.rootEdge = 0;
  tree.name.clear();
  tree.translation = nullptr;
  tree.sizeHint = 0;
}

int rootDegree(rooted::EdgeList const& tree) {
  int degree = 0;
  for (int p : tree.parent) degree += p == tree.root;
  return degree;
}

// Work arrays for turning parsed trees into checked ones, one per thread.
struct TreeShaper {
  std::vector<int> cells, number;
  std::vector<std::int64_t> stampOfTip, stampOfId;
  std::int64_t stamp = 0;
  rooted::EdgeCheckScratch scratch;
  NewickWork parse;
};

std::string inQuotes(std::string_view label) { return "\"" + std::string(label) + "\""; }

// The tip number of each of the tree's tips, or a fault naming a label that
// is repeated, missing or extra, in that order of precedence.
void numberTips(ParsedTree const& tree, LabelPool const& pool, RunLabels const& run,
                SampleTips const& tips, std::int64_t treeNumber, TreeShaper& s) {
  const int n = tips.count();
  ++s.stamp;
  s.stampOfTip.resize(static_cast<std::size_t>(n) + 1, 0);
  s.stampOfId.resize(pool.labels.size(), 0);
  s.number.resize(static_cast<std::size_t>(tree.nTip));
  std::int32_t repeated = 0, extra = 0;
  int known = 0;
  for (int t = 0; t < tree.nTip; ++t) {
    const std::int32_t id = tree.tipLabel[static_cast<std::size_t>(t)];
    const std::size_t u = static_cast<std::size_t>(id);
    if (s.stampOfId[u] == s.stamp) {
      if (repeated == 0) repeated = id;
    }
    s.stampOfId[u] = s.stamp;
    const int tip = u < run.tipOfId.size() ? run.tipOfId[u] : 0;
    s.number[static_cast<std::size_t>(t)] = tip;
    if (tip == 0) {
      if (extra == 0) extra = id;
    } else if (s.stampOfTip[static_cast<std::size_t>(tip)] != s.stamp) {
      s.stampOfTip[static_cast<std::size_t>(tip)] = s.stamp;
      ++known;
    }
  }
  if (repeated == 0 && extra == 0 && known == n) return;
  const std::string tree_ = "tree " + std::to_string(treeNumber);
  if (repeated != 0)
    throw TreeFault(tree_ + " has the tip label " + inQuotes(pool.labels[repeated]) +
                    " more than once");
  if (known < n) {
    for (int tip = 1; tip <= n; ++tip)
      if (s.stampOfTip[static_cast<std::size_t>(tip)] != s.stamp)
        throw TreeFault(tree_ + " lacks the tip label " + inQuotes(tips.labels[tip - 1]) +
                        " of " + tips.reference);
  }
  throw TreeFault(tree_ + " has the tip label " + inQuotes(pool.labels[extra]) + " that " +
                  tips.reference + " lacks");
}

// Stops unless every length is finite and 0 or more, as for trees in R (a
// missing length reads as NA).
void checkLengths(std::vector<double> const& length, std::int64_t treeNumber) {
  for (double l : length) {
    if (std::isfinite(l) && l >= 0) continue;
    char text[32];
    if (std::isnan(l))
      std::snprintf(text, sizeof text, "NA");
    else if (std::isinf(l))
      std::snprintf(text, sizeof text, l > 0 ? "Inf" : "-Inf");
    else
      std::snprintf(text, sizeof text, "%.15g", l);
    throw TreeFault("tree " + std::to_string(treeNumber) + " has an edge length of " + text +
                    "; lengths must be finite and 0 or more");
  }
}

// A parsed tree as every method takes it, shaped as the phylo reader shapes
// the tree read_trees returns: checked, single-child nodes collapsed, rows
// cladewise and inner nodes numbered afresh where nodes were collapsed.
rooted::EdgeList shapeTree(ParsedTree const& tree, LabelPool const& pool,
                           RunLabels const& run, SampleTips const& tips,
                           std::int64_t treeNumber, TreeShaper& s, bool& declaredRooted,
                           bool lengths) {
  numberTips(tree, pool, run, tips, treeNumber, s);
  const int n = tips.count();
  const int m = static_cast<int>(tree.parent.size());
  if (m == 0) throw TreeFault("tree " + std::to_string(treeNumber) + " has no edges");
  s.cells.resize(2 * static_cast<std::size_t>(m));
  const int firstInner = n + 1;
  for (int r = 0; r < m; ++r) {
    s.cells[static_cast<std::size_t>(r)] = firstInner + tree.parent[static_cast<std::size_t>(r)];
    const std::int32_t c = tree.child[static_cast<std::size_t>(r)];
    s.cells[static_cast<std::size_t>(m + r)] =
        c < 0 ? firstInner + ~c : s.number[static_cast<std::size_t>(c)];
  }
  rooted::EdgeCheck how;
  how.routine = "sample";
  how.treeNumber = treeNumber > std::numeric_limits<int>::max()
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(treeNumber);
  how.labelled = true;
  how.anyRootRow = true;
  double const* length = lengths && tree.hasColon ? tree.length.data() : nullptr;
  if (length != nullptr) checkLengths(tree.length, treeNumber);
  rooted::EdgeList edges = rooted::checkEdgeRows(s.cells.data(), m, n, how, length, s.scratch);
  declaredRooted = tree.hasRootEdge || rootDegree(edges) <= 2;
  const bool collapsed = edges.rows() != m;
  rooted::putCladewise(edges);
  if (collapsed) rooted::numberInnerNodes(edges);
  return edges;
}

enum class Block { outside, trees, other };

struct RunReader {
  SampleRun const& run;
  int runIndex;
  SampleOptions const& options;
  SampleSink const* sink;  // null: count the trees only
  SampleTips& tips;
  SampleSummary& summary;

  TextBlocks blocks;
  TextBuffer buf;
  // The next block, read while the chunks are parsed: the text from pos on,
  // then `aheadGot` bytes read after it; what failed there, kept until the
  // chunks before it have been merged.
  TextBuffer ahead;
  std::size_t aheadGot = 0;
  std::exception_ptr aheadFailed;
  // The ends of the commands of a block, found when it was read ahead: the
  // next command from `endsFrom` on ends at ends[nextEnd].
  struct FoundEnd {
    std::size_t end;
    LinePlace place;
  };
  std::vector<FoundEnd> ends, aheadEnds;
  std::size_t nextEnd = 0, endsFrom = 0;
  std::size_t size = 0;    // bytes of text in buf
  std::int64_t base = 0;   // offset of buf[0] in the text
  std::size_t pos = 0;     // start of the next command
  LinePlace place;         // where pos is
  bool nexus = false;
  Block block = Block::outside;
  std::string blockBegun;  // "line L, column C" of the open block's BEGIN
  bool sawTreesBlock = false;
  Translation const* translation = nullptr;
  RunLabels labels;

  std::int64_t first = 1, last = kNoTree;
  std::int64_t seen = 0, taken = 0;
  bool done = false;
  std::vector<ChunkPlan> chunks;
  bool chunkOpen = false;
  std::vector<ChunkResult> results;
  std::vector<TreeShaper> shapers;

  RunReader(SampleRun const& r, int index, SampleOptions const& o, SampleSink const* s,
            SampleTips& t, SampleSummary& sum)
      : run(r), runIndex(index), options(o), sink(s), tips(t), summary(sum) {}

  TextCursor cursorAt(std::size_t from, std::size_t to, LinePlace const& at) {
    TextCursor cursor;
    cursor.begin = buf.data() + from;
    cursor.size = to - from;
    cursor.line0 = at.line;
    cursor.column0 = at.column(base + static_cast<std::int64_t>(from));
    return cursor;
  }

  // Moves the text from pos on to the front and reads the next block after
  // it; the buffer doubles when a single command fills half of it.
  bool refill() {
    ends.clear();  // found in the text before it moves
    nextEnd = 0;
    if (pos > 0) {
      std::memmove(buf.data(), buf.data() + pos, size - pos);
      size -= pos;
      base += static_cast<std::int64_t>(pos);
      pos = 0;
    }
    if (size > buf.size() / 2) buf.resize(2 * buf.size());
    const std::size_t got = readTextBlock(blocks, buf.data() + size, buf.size() - size);
    size += got;
    return got > 0;
  }

  // A plain file of more than a block fills both buffers: their pages are
  // faulted in on the threads at once, rather than one by one on R's
  // thread as the first blocks are read into them.
  void touchBuffers() {
    const int threads = platform::threadCount(options.threads);
    if (threads < 2 || blocks.kind != Compression::none || !blocks.file.regular ||
        blocks.file.size <= kBlockBytes)
      return;
    sizeBuffer(ahead, kBlockBytes);
    constexpr std::size_t kPage = 4096;
    const std::int64_t pages = static_cast<std::int64_t>(kBlockBytes / kPage);
    char* first = buf.data();
    char* second = ahead.data();
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(threads)
#endif
    for (std::int64_t p = 0; p < pages; ++p) {
      first[p * kPage] = 0;
      second[p * kPage] = 0;
    }
  }

  // What refill does, into `ahead`, leaving buf as it is (its chunks may be
  // being parsed); a failure is kept for takeAhead.
  void readAhead() {
    try {
      const std::size_t rest = size - pos;
      std::size_t room = buf.size();
      if (rest > room / 2) room *= 2;
      sizeBuffer(ahead, room);
      std::memcpy(ahead.data(), buf.data() + pos, rest);
      aheadGot = readTextBlock(blocks, ahead.data() + rest, room - rest);
      // The commands' ends, as read() would find them one by one.
      aheadEnds.clear();
      LinePlace at = place;
      const std::int64_t from = base + static_cast<std::int64_t>(pos);
      std::size_t next = 0, end = 0;
      while (findTreeEnd(ahead.data(), rest + aheadGot, next, from, at, end) == TreeEnd::found) {
        aheadEnds.push_back(FoundEnd{end, at});
        next = end;
      }
    } catch (...) {
      aheadFailed = std::current_exception();
    }
  }

  // The end of the command at pos: found ahead, or looked for now.
  TreeEnd commandEnd(std::size_t& end) {
    if (nextEnd < ends.size() && pos == endsFrom) {
      end = ends[nextEnd].end;
      place = ends[nextEnd].place;
      endsFrom = end;
      ++nextEnd;
      return TreeEnd::found;
    }
    return findTreeEnd(buf.data(), size, pos, base, place, end);
  }

  // The block read ahead becomes the text, as refill would have made it.
  void takeAhead() {
    if (aheadFailed) std::rethrow_exception(std::exchange(aheadFailed, nullptr));
    const std::size_t rest = size - pos;
    buf.swap(ahead);
    base += static_cast<std::int64_t>(pos);
    size = rest + aheadGot;
    pos = 0;
    ends.swap(aheadEnds);
    nextEnd = 0;
    endsFrom = 0;
  }

  // Blanks and comments after pos, reading on where they run past the
  // block; false when the text ends.
  bool skipToToken() {
    for (;;) {
      TextCursor cursor = cursorAt(pos, size, place);
      try {
        skipBlanks(cursor);
      } catch (Rcpp::exception const&) {
        if (blocks.ended) throw;
        refill();  // a comment going on into the next block
        continue;
      }
      if (cursor.pos < cursor.size) {
        advancePlace(buf.data(), pos, pos + cursor.pos, base, place);
        pos += cursor.pos;
        return true;
      }
      advancePlace(buf.data(), pos, size, base, place);
      pos = size;
      if (blocks.ended) return false;
      refill();
    }
  }

  void open() {
    openTextBlocks(run.nativePath.c_str(), blocks);
    sizeBuffer(buf, sink && options.labelsOnly ? kFirstTreeBytes : kBlockBytes);
    if (sink && !options.labelsOnly) touchBuffers();
    refill();
    // A UTF-8 byte order mark is not part of the text.
    if (size >= 3 && static_cast<unsigned char>(buf[0]) == 0xEF &&
        static_cast<unsigned char>(buf[1]) == 0xBB && static_cast<unsigned char>(buf[2]) == 0xBF)
      pos = 3;
    if (!skipToToken()) return;
    static char const kTag[] = "#NEXUS";
    if (size - pos < 6 && !blocks.ended) refill();
    nexus = size - pos >= 6;
    for (std::size_t i = 0; nexus && i < 6; ++i) {
      char c = buf[pos + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      nexus = c == kTag[i];
    }
    if (nexus) pos += 6;
  }

  // The first tree taken names the sample's tips: its TRANSLATE table's
  // order when the table holds just its tips, else its own order.
  void learnTips(std::size_t from, std::size_t treeAt, std::size_t end, LinePlace const& at,
                 Translation const* table) {
    TextCursor cursor = cursorAt(from, end, at);
    cursor.pos = treeAt - from;
    LabelPool pool = labels.pool;
    ParsedTree tree;
    parseNewickTree(cursor, pool, table, nexus, tree);
    std::vector<std::int32_t> order = tree.tipLabel;
    std::vector<char> seenId(pool.labels.size(), 0);
    for (std::int32_t id : order) {
      if (seenId[static_cast<std::size_t>(id)])
        throw TreeFault("tree " + std::to_string(seen) + " has the tip label " +
                        inQuotes(pool.labels[id]) + " more than once");
      seenId[static_cast<std::size_t>(id)] = 1;
    }
    if (table && table->values.size() == order.size()) {
      bool same = true;
      std::vector<char> inTable(pool.labels.size(), 0);
      for (std::int32_t id : table->values) {
        same = same && seenId[static_cast<std::size_t>(id)] && !inTable[static_cast<std::size_t>(id)];
        inTable[static_cast<std::size_t>(id)] = 1;
      }
      if (same) order = table->values;
    }
    std::vector<std::string> names;
    names.reserve(order.size());
    for (std::int32_t id : order) names.emplace_back(pool.labels[id]);
    tips.learn(names);
    tips.reference = "tree " + std::to_string(seen);
    summary.reference = tips.reference + " of " + run.path;
    internTips();
  }

  void internTips() {
    for (std::string const& label : tips.labels) labels.pool.intern(label);
    labels.tipOfId.clear();
    labels.number(tips);
  }

  void closeChunk() { chunkOpen = false; }

  void takeTree(std::size_t from, std::size_t treeAt, std::size_t end, LinePlace const& at,
                Translation const* table) {
    ++seen;
    if (seen < first) return;  // burn-in: scanned only
    if (seen > last) {
      done = true;
      return;
    }
    if (!sink) return;
    if (!tips.known || options.labelsOnly) {
      // The first tree is read here, on R's thread, before any chunk.
      try {
        if (!tips.known) learnTips(from, treeAt, end, at, table);
        if (options.labelsOnly) {
          TextCursor cursor = cursorAt(from, end, at);
          cursor.pos = treeAt - from;
          LabelPool pool = labels.pool;
          ParsedTree tree;
          parseNewickTree(cursor, pool, table, nexus, tree);
          TreeShaper shaper;
          shapeTree(tree, pool, labels, tips, seen, shaper, summary.firstRooted, false);
        }
      } catch (Rcpp::exception const& e) {
        throw TreeFault("tree " + std::to_string(seen) + ": " + withoutRoutine(e.what()));
      }
      if (options.labelsOnly) {
        ++taken;
        done = true;
        return;
      }
    }
    if (!chunkOpen) {
      chunks.emplace_back();
      ChunkPlan& chunk = chunks.back();
      chunk.begin = from;
      chunk.place = at;
      chunk.firstTree = seen;
      chunkOpen = true;
    }
    ChunkPlan& chunk = chunks.back();
    chunk.starts.push_back(TreeStart{treeAt, table});
    chunk.end = end;
    ++taken;
    if (chunk.end - chunk.begin >= kChunkBytes) {
      closeChunk();
      if (chunks.size() == kSampleSlots) flush();
    }
  }

  void parseChunk(std::size_t k) {
    ChunkPlan const& chunk = chunks[k];
    ChunkResult& result = results[k];
    result = ChunkResult();
    TreeShaper& shaper = shapers[static_cast<std::size_t>(platform::threadNumber())];
    std::int64_t number = chunk.firstTree;
    try {
      TextCursor cursor;
      cursor.begin = buf.data() + chunk.begin;
      cursor.size = chunk.end - chunk.begin;
      cursor.pollsR = false;
      cursor.line0 = chunk.place.line;
      cursor.column0 = chunk.place.column(base + static_cast<std::int64_t>(chunk.begin));
      LabelPool pool = labels.pool;
      ParsedTree tree;
      for (std::size_t i = 0; i < chunk.starts.size(); ++i, ++number) {
        cursor.pos = chunk.starts[i].at - chunk.begin;
        resetTree(tree);
        parseNewickTree(cursor, pool, chunk.starts[i].translation, nexus, tree, shaper.parse,
                        options.lengths);
        bool declared = false;
        rooted::EdgeList edges =
            shapeTree(tree, pool, labels, tips, number, shaper, declared, options.lengths);
        if (i == 0) result.firstRooted = declared;
        result.allLengths = result.allLengths && tree.hasColon;
        if (!declared && result.firstUnrooted == 0) result.firstUnrooted = number;
        sink->take(k, std::move(edges));
      }
    } catch (TreeFault const& e) {
      result.error = e.what();
    } catch (std::bad_alloc const&) {
      result.error = "memory ran out (an allocation failed)";
    } catch (std::exception const& e) {
      result.error = "tree " + std::to_string(number) + ": " + withoutRoutine(e.what());
    } catch (...) {
      result.error = "tree " + std::to_string(number) + ": an unknown failure";
    }
  }

  // Chunk k's findings into the summary, its trees to the sink.
  void mergeChunk(int k) {
    ChunkResult const& result = results[static_cast<std::size_t>(k)];
    if (!result.error.empty()) throw TreeFault(result.error);
    if (runIndex == 0 && k == 0 && chunks[0].firstTree == first)
      summary.firstRooted = result.firstRooted;
    summary.allLengths = summary.allLengths && result.allLengths;
    if (result.firstUnrooted != 0 && summary.allRooted) {
      summary.allRooted = false;
      summary.unrootedRun = runIndex;
      summary.unrootedTree = result.firstUnrooted;
    }
    sink->merge(static_cast<std::size_t>(k));
  }

  // Parses the chunks of the batch on the threads, then merges them in
  // order on R's thread and asks R for Ctrl-C. With `next`, R's thread
  // first reads the next block (readAhead) while the others parse.
  void flush(bool next = false) {
    closeChunk();
    if (chunks.empty()) {
      if (next) readAhead();
      return;
    }
    const int threads = std::min<int>(platform::threadCount(options.threads),
                                      static_cast<int>(chunks.size()) + (next ? 1 : 0));
    results.resize(chunks.size());
    if (shapers.size() < static_cast<std::size_t>(threads)) shapers.resize(threads);
    const int n = static_cast<int>(chunks.size());
    int merged = 0;
    if (threads > 1 && sink->mergeWhileParsing) {
      // Chunks are handed out one at a time; R's thread reads ahead, then
      // merges each chunk as soon as it and those before it are parsed,
      // parsing one itself whenever the next to merge is not ready.
      std::atomic<int> nextChunk{0};
      std::vector<std::atomic<bool>> parsed(static_cast<std::size_t>(n));
      for (auto& p : parsed) p.store(false, std::memory_order_relaxed);
      std::exception_ptr failed;
      auto parseOne = [&]() {
        const int k = nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (k >= n) return false;
        parseChunk(static_cast<std::size_t>(k));
        parsed[static_cast<std::size_t>(k)].store(true, std::memory_order_release);
        return true;
      };
#ifdef _OPENMP
#pragma omp parallel num_threads(threads)
#endif
      {
        if (platform::threadNumber() == 0) {
          if (next) readAhead();
          while (merged < n && !failed) {
            if (parsed[static_cast<std::size_t>(merged)].load(std::memory_order_acquire)) {
              try {
                mergeChunk(merged);
              } catch (...) {
                failed = std::current_exception();
              }
              ++merged;
            } else {
              parseOne();
            }
          }
        } else {
          while (parseOne()) {
          }
        }
      }
      if (failed) std::rethrow_exception(failed);
    } else if (threads > 1) {
#ifdef _OPENMP
#pragma omp parallel num_threads(threads)
#endif
      {
        // Only R's thread (thread 0) reads, since reading asks R for Ctrl-C.
        if (next && platform::threadNumber() == 0) readAhead();
#ifdef _OPENMP
#pragma omp for schedule(dynamic, 1)
#endif
        for (int k = 0; k < n; ++k) parseChunk(static_cast<std::size_t>(k));
      }
    } else {
      for (int k = 0; k < n; ++k) parseChunk(static_cast<std::size_t>(k));
      if (next) readAhead();
    }
    for (; merged < n; ++merged) mergeChunk(merged);
    chunks.clear();
    Rcpp::checkUserInterrupt();
  }

  // A NEXUS command, text[pos, end), at `at`.
  void command(std::size_t end, LinePlace const& at) {
    TextCursor cursor = cursorAt(pos, end, at);
    std::string scratch;
    bool quoted;
    skipBlanks(cursor);
    const std::size_t wordAt = cursor.pos;
    std::string_view word = readWord(cursor, scratch, quoted);
    auto isEnd = [&] { return !quoted && (sameWord(word, "END") || sameWord(word, "ENDBLOCK")); };
    switch (block) {
      case Block::outside: {
        if (quoted || !sameWord(word, "BEGIN")) {
          if (word.empty() && !quoted) failAt(cursor, wordAt, "'BEGIN' opening a block");
          return;  // a command outside any block
        }
        const std::size_t nameAt = cursor.pos;
        std::string_view name = readWord(cursor, scratch, quoted);
        if (name.empty() && !quoted) failAt(cursor, nameAt, "the name of the block");
        const bool trees = !quoted && sameWord(name, "TREES");
        expectByte(cursor, ';', "';' after the block name");
        block = trees ? Block::trees : Block::other;
        blockBegun = lineColumn(cursor, wordAt);
        sawTreesBlock = sawTreesBlock || trees;
        translation = nullptr;
        return;
      }
      case Block::other:
        if (isEnd()) {
          expectByte(cursor, ';', "';' after END");
          block = Block::outside;
        }
        return;
      case Block::trees:
        break;
    }
    if (word.empty()) {
      if (!quoted && cursor.peek() == ';' && !cursor.atEnd()) return;
      failAt(cursor, wordAt, "a command of the TREES block");
    }
    if (isEnd()) {
      expectByte(cursor, ';', "';' after END");
      block = Block::outside;
      return;
    }
    if (!quoted && sameWord(word, "TRANSLATE")) {
      // Labels and keys are views into the text: the command is kept.
      labels.texts.emplace_back(buf.data() + pos, end - pos);
      TextCursor table = cursor;
      table.begin = labels.texts.back().data();
      labels.tables.emplace_back();
      readTranslation(table, labels.pool, labels.tables.back());
      translation = &labels.tables.back();
      labels.number(tips);
      return;
    }
    if (quoted || !(sameWord(word, "TREE") || sameWord(word, "UTREE"))) return;
    skipBlanks(cursor);
    if (cursor.peek() == '*' && !cursor.atEnd()) ++cursor.pos;
    const std::size_t nameAt = cursor.pos;
    std::string_view name = readWord(cursor, scratch, quoted);
    if (name.empty() && !quoted) failAt(cursor, nameAt, "the name of the tree");
    expectByte(cursor, '=', "'=' after the tree name");
    takeTree(pos, pos + cursor.pos, end, at, translation);
  }

  // The text ends: what is left after the last command must be blanks and
  // comments, and a NEXUS file must have had its TREES block.
  void finish() {
    LinePlace at = place;
    TextCursor cursor = cursorAt(pos, size, at);
    skipBlanks(cursor);
    if (cursor.pos < cursor.size) {
      const std::string begun = lineColumn(cursor, cursor.pos);
      bool tree = !nexus;
      if (nexus && block == Block::trees) {
        std::string scratch;
        bool quoted;
        std::string_view word = readWord(cursor, scratch, quoted);
        tree = !quoted && (sameWord(word, "TREE") || sameWord(word, "UTREE"));
      }
      if (tree)
        throw TreeFault("tree " + std::to_string(seen + 1) +
                        ": the file ends inside the tree (begun at " + begun + ")");
      throw TreeFault("the file ends inside the command begun at " + begun);
    }
    if (nexus && block == Block::other)
      failAt(cursor, cursor.size, "'END;' closing the block begun at " + blockBegun);
    if (nexus && !sawTreesBlock) failAt(cursor, cursor.size, "a TREES block");
  }

  void read() {
    open();
    for (;;) {
      std::size_t end = 0;
      const LinePlace at = place;
      const TreeEnd found = commandEnd(end);
      if (found == TreeEnd::textEnds) {
        if (!blocks.ended) {
          if (sink && !options.labelsOnly) {
            flush(true);
            takeAhead();
          } else {
            flush();
            refill();
          }
          continue;
        }
        flush();
        finish();
        break;
      }
      if (found == TreeEnd::nulInQuote) {
        const std::string tree = "tree " + std::to_string(seen + 1) + ": ";
        try {
          TextCursor cursor = cursorAt(pos, size, at);
          skipTreeText(cursor);  // names the quote left open
        } catch (Rcpp::exception const& e) {
          throw TreeFault(tree + withoutRoutine(e.what()));
        }
        throw TreeFault(tree + "a NUL byte inside a quoted label");
      }
      if (nexus)
        command(end, at);
      else
        takeTree(pos, pos, end, at, nullptr);
      pos = end;
      if (done) break;
    }
    if (sink && !options.labelsOnly) flush();
  }
};

[[noreturn]] void failBurnin(std::int64_t dropped, std::int64_t trees) {
  std::string what = trees == 1 ? "removes the only tree of the file"
                                : "removes all " + treeCount(trees) + " of the file";
  throw TreeFault("the burn-in of " + treeCount(dropped) + " " + what);
}

// The run's trees as a count pass finds them.
std::int64_t countTrees(SampleRun const& run, int index, SampleOptions const& options,
                        SampleTips& tips, SampleSummary& summary) {
  RunReader counter(run, index, options, nullptr, tips, summary);
  counter.first = kNoTree;
  counter.read();
  return counter.seen;
}

// Runs `body`, its failures stopping the call as "<caller>: <file>: ...".
template <class Body>
void aboutRun(SampleOptions const& options, SampleRun const& run, Body&& body) {
  try {
    body();
  } catch (Rcpp::internal::InterruptedException&) {
    throw;
  } catch (std::bad_alloc const&) {
    Rcpp::stop("%s: %s: memory ran out (an allocation failed)", options.caller, run.path);
  } catch (std::exception const& e) {
    Rcpp::stop("%s: %s: %s", options.caller, run.path, withoutRoutine(e.what()));
  }
}

}  // namespace

SampleSummary readSample(std::vector<SampleRun> const& runs, SampleOptions const& options,
                         SampleSink const& sink) {
  SampleSummary summary;
  SampleTips tips;
  if (!options.labels.empty()) {
    tips.learn(options.labels);
    tips.reference = options.reference.empty() ? "the first tree" : options.reference;
    summary.reference = tips.reference;
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    SampleRun const& run = runs[r];
    const int index = static_cast<int>(r);
    if (r == 1 && options.labels.empty()) tips.reference = summary.reference;
    std::int64_t first = 1;
    aboutRun(options, run, [&] {
      if (run.first > 0) {
        first = run.first;
      } else if (run.burnin >= 1) {
        first = static_cast<std::int64_t>(std::min(run.burnin, 9.0e18)) + 1;
      } else if (run.burnin > 0) {
        const std::int64_t all = countTrees(run, index, options, tips, summary);
        if (all == 0) throw TreeFault("the file holds no tree");
        first = static_cast<std::int64_t>(std::floor(run.burnin * static_cast<double>(all))) + 1;
        if (first > all) failBurnin(first - 1, all);
      }
      if (sink.startRun) sink.startRun(index);
      RunReader reader(run, index, options, &sink, tips, summary);
      reader.first = first;
      reader.last = run.last;
      if (tips.known) reader.internTips();
      reader.read();
      if (reader.taken == 0) {
        if (reader.seen == 0) throw TreeFault("the file holds no tree");
        if (first > 1 && reader.seen < first) failBurnin(first - 1, reader.seen);
        throw TreeFault("no tree between tree " + std::to_string(first) + " and tree " +
                        std::to_string(run.last));
      }
      summary.first.push_back(first);
      summary.taken.push_back(reader.taken);
    });
    if (options.labelsOnly) break;
  }
  summary.labels.assign(tips.labels.begin(), tips.labels.end());
  if (summary.reference.empty()) summary.reference = tips.reference;
  return summary;
}

std::vector<std::int64_t> countSampleTrees(std::vector<SampleRun> const& runs,
                                           std::string const& caller) {
  SampleOptions options;
  options.caller = caller;
  SampleTips tips;
  SampleSummary summary;
  std::vector<std::int64_t> counts;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    aboutRun(options, runs[r], [&] {
      counts.push_back(countTrees(runs[r], static_cast<int>(r), options, tips, summary));
    });
  }
  return counts;
}

}  // namespace treefile
