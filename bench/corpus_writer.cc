// Synthetic FDC text in the shapes the generator emits: the node tree of a capsule's code with
// its model markers, branch lines, user-code markers and inline chains.
#include "bench/corpus_writer.h"

#include <string_view>

namespace {

// Builds FDC text line by line for the writer's file; the element functions below put it together
// from markers, branch lines, random filler code and closing lines. All output passes through put,
// which keeps the byte count that writeCapsuleBody stops on. The random state, the next branch
// number and that count live in the CorpusWriter, so what a call writes depends on the calls made
// before it with the same writer. A caller sets the output file, writes a section start and then
// one body. The stress bodies repeat a single kind of element instead of mixing them.
void put(CorpusWriter& w, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), w.out);
  w.written += text.size();
}

void putLine(CorpusWriter& w, const std::string& line) {
  put(w, line);
  put(w, "\n");
}

// Takes the current branch number and moves the counter on, so ids rise without gaps through all
// the sections and files of one writer. With nextBranchId at 7 and sum 1 the line is @BRANCH
// MARK=TB ID=7 SUM=1@{ and the counter becomes 8.
std::string branchLine(CorpusWriter& w, int sum, std::string_view tail = "@{") {
  std::string line = "@BRANCH MARK=TB ID=" + std::to_string(w.nextBranchId++) + " SUM=" +
                     std::to_string(sum);
  line += tail;
  return line;
}

// The marker of a state, entry, exit or operation ("state", "enter", "exit", "operation").
std::string elementMarker(const CorpusWriter& w, const std::string& capsule,
                          std::string_view kind, const std::string& name) {
  std::string line = "//{{{ZMT ";
  // Only the Markers dialect leaves the classifier out: it gives //{{{ZMT state 'State1', where
  // the other two give //{{{ZMT classifier 'Logical View::Capsule00001' state 'State1'.
  if (w.dialect != CorpusDialect::Markers) line += "classifier 'Logical View::" + capsule + "' ";
  line += kind;
  line += " '" + name + "'";
  return line;
}

// The marker of a transition or choice point ("transition", "choicePoint").
std::string transitionMarker(const CorpusWriter& w, const std::string& capsule,
                             std::string_view kind, const std::string& name) {
  return elementMarker(w, capsule, kind, name);
}

const char* const kWords[] = {"signal", "port",    "timer", "count",  "level",  "buffer",
                              "state",  "request", "reply", "config", "sensor", "valve",
                              "motor",  "limit",   "value", "index",  "error",  "queue"};

// The bound is computed from the array, so a word can be added to kWords without touching this
// line.
std::string word(CorpusWriter& w) { return kWords[nextRandom(w, sizeof kWords / sizeof *kWords)]; }

// One line of generated or user C++ code, 10 to about 120 bytes.
std::string codeLine(CorpusWriter& w) {
  std::string indent(2 + 2 * nextRandom(w, 4), ' ');
  // Each line is drawn on its own, so braces, conditions and loops need not match from one line to
  // the next: the filler looks like code but is not a program.
  switch (nextRandom(w, 8)) {
    case 0: return indent + word(w) + "_ = " + word(w) + "_ + " + std::to_string(nextRandom(w, 1000)) + ";";
    case 1: return indent + "if (" + word(w) + "_ > " + word(w) + "Limit_)";
    case 2: return indent + "{";
    case 3: return indent + "}";
    case 4:
      return indent + "rtport->" + word(w) + "().send(" + word(w) + "Data, " + word(w) +
             "Priority, " + std::to_string(nextRandom(w, 64)) + "); // forwarded to the " +
             word(w) + " handler";
    case 5: return indent + "log(\"" + word(w) + " " + word(w) + " changed\");";
    case 6: return indent + "return " + word(w) + "_;";
    default:
      return indent + "for (int i = 0; i < " + word(w) + "Count_; ++i) " + word(w) + "s_[i]." +
             word(w) + "(" + word(w) + "_);";
  }
}

void putCode(CorpusWriter& w, uint32_t lines) {
  for (uint32_t i = 0; i < lines; ++i) putLine(w, codeLine(w));
}

// Code between user-code markers, as the generator keeps the user's own lines.
void putUserCode(CorpusWriter& w, uint32_t lines) {
  putLine(w, "  //{{{USR");
  putCode(w, lines);
  putLine(w, "  //}}}USR");
}

// Ends a branch and a node on one line. Elements that end only a branch, such as putState and the
// nested branches of putHelper, write the shorter closing line themselves.
void putNodeEnd(CorpusWriter& w) { putLine(w, "}@/BRANCH@@/NODE@"); }

void putState(CorpusWriter& w, const std::string& capsule, const std::string& name) {
  putLine(w, "  " + elementMarker(w, capsule, "state", name));
  putLine(w, branchLine(w, 0));
  putCode(w, nextRandom(w, 3));
  putLine(w, "}@/BRANCH@");
}

// An entry or exit action in its own function node.
void putAction(CorpusWriter& w, const std::string& capsule, std::string_view kind,
               const std::string& name) {
  putLine(w, "@NODE TYPE=FUNCTION NAME=\"void " + capsule + "::" + std::string(kind) + "_" +
                 name + "()\"@Function");
  putLine(w, elementMarker(w, capsule, kind, name));
  putLine(w, branchLine(w, 1));
  putCode(w, 1 + nextRandom(w, 6));
  if (nextRandom(w, 3) == 0) putUserCode(w, 1 + nextRandom(w, 4));
  putNodeEnd(w);
}

// Opens two nodes, the function and a block of the same name, with the marker between them. User
// code is always present here, framed by generated lines: 2 to 11 before it and 0 to 2 after it.
void putOperation(CorpusWriter& w, const std::string& capsule, const std::string& name) {
  putLine(w, "@NODE TYPE=FUNCTION NAME=\"void " + capsule + "::" + name + "()\"@Function");
  putLine(w, "  " + elementMarker(w, capsule, "operation", name));
  putLine(w, "@NODE TYPE=BLOCK NAME=\"" + name + "\"@Block");
  putLine(w, branchLine(w, 1));
  putCode(w, 2 + nextRandom(w, 10));
  putUserCode(w, 1 + nextRandom(w, 8));
  putCode(w, nextRandom(w, 3));
  putNodeEnd(w);
}

void putTransition(CorpusWriter& w, const std::string& capsule, const std::string& name) {
  putLine(w, transitionMarker(w, capsule, "transition", name));
  putLine(w, "@NODE TYPE=BLOCK@Block");
  putLine(w, branchLine(w, 1));
  if (nextRandom(w, 2) == 0) putUserCode(w, 1 + nextRandom(w, 6));
  putCode(w, nextRandom(w, 5));
  putNodeEnd(w);
}

void putGuard(CorpusWriter& w, const std::string& capsule, const std::string& guard,
              const std::string& transition) {
  // The marker shares the line with the condition. In the Markers dialect it names only the
  // transition, so the guard's name stands just in the text before it: // guard 'guard3' {{{ZMT
  // transition 'transition3'.
  std::string line = "  if (" + guard + "()) // guard '" + guard + "' ";
  if (w.dialect == CorpusDialect::Markers)
    line += "{{{ZMT transition '" + transition + "'";
  else
    line += "{{{ZMT classifier 'Logical View::" + capsule + "' guard '" + guard +
            "' transition '" + transition + "'";
  putLine(w, line);
  putLine(w, branchLine(w, 1));
  putCode(w, 1 + nextRandom(w, 3));
  putNodeEnd(w);
}

void putChoicePoint(CorpusWriter& w, const std::string& capsule, const std::string& name) {
  putLine(w, transitionMarker(w, capsule, "choicePoint", name));
  putLine(w, branchLine(w, 1));
  putCode(w, 1 + nextRandom(w, 4));
  putNodeEnd(w);
}

// A transition that leaves by a jump: the record closes on the branch line.
void putJump(CorpusWriter& w, const std::string& capsule, const std::string& name,
             const std::string& target) {
  putLine(w, transitionMarker(w, capsule, "transition", name));
  // The tail is built before branchLine runs and moves the counter, so the jump label and the
  // branch id agree: with nextBranchId at 12 the line has ID=12 and J12.
  putLine(w, branchLine(w, 1, "@{@{@COMMENT@/*QUB_JUMP_NAME*=J" +
                                  std::to_string(w.nextBranchId) + ";go to " + target +
                                  "*/@/COMMENT@"));
}

// Code that is no model element: a helper function with nested branches, now and then a
// line longer than a line piece (a data table).
void putHelper(CorpusWriter& w, const std::string& capsule, uint32_t serial) {
  putLine(w, "@NODE TYPE=FUNCTION NAME=\"int " + capsule + "::helper" + std::to_string(serial) +
                 "(int)\"@Function");
  putLine(w, branchLine(w, 1));
  putCode(w, 2 + nextRandom(w, 12));
  for (uint32_t b = nextRandom(w, 3); b > 0; --b) {
    putLine(w, branchLine(w, 2));
    putCode(w, 1 + nextRandom(w, 6));
    putLine(w, "}@/BRANCH@");
  }
  // About one helper in 400 gets the table. It has 2000 to 4999 entries of 3 to 7 bytes each,
  // separator included, so this single line is between 6,000 and about 35,000 bytes long.
  if (nextRandom(w, 400) == 0) {
    std::string table = "  static const int table[] = {";
    for (uint32_t n = 2000 + nextRandom(w, 3000); n > 0; --n)
      table += std::to_string(nextRandom(w, 100000)) + ", ";
    table += "};";
    putLine(w, table);
  }
  putNodeEnd(w);
}

// One chain of an inline-chains block, in the dialect's shape.
void putChain(CorpusWriter& w, const std::string& source, const std::string& name) {
  if (w.dialect == CorpusDialect::Legacy) {
    putLine(w, "@// Source state " + source + "@");
    putLine(w, "rtChainBegin(\"" + name + "\");");
  } else {
    putLine(w, "@COMMENT@/* transition '" + name + "' */@/COMMENT@");
    putLine(w, "rtChainBegin();");
  }
  putCode(w, nextRandom(w, 3));
  putLine(w, "rtTransitionEnd();");
}

// Opens the block and its branch but closes neither: the caller writes the chains and then calls
// putNodeEnd.
void putChainsStart(CorpusWriter& w, const std::string& capsule) {
  putLine(w, "@NODE TYPE=BLOCK NAME=\"INLINE_CHAINS " + capsule + "\"@Block");
  putLine(w, branchLine(w, 20));
}

}  // namespace

// The bound must not be 0, because it is the divisor of the last step. The state must not be 0
// either, since the shifts would then give 0 for ever; the default seed is not 0, and no step can
// turn another value into 0.
uint32_t nextRandom(CorpusWriter& w, uint32_t bound) {
  // xorshift64*: fast, and the same corpus on every machine.
  w.random ^= w.random >> 12;
  w.random ^= w.random << 25;
  w.random ^= w.random >> 27;
  // The multiplied value is not stored back. Its upper 32 bits are reduced to the range, so a
  // bound of 3 gives 0, 1 or 2.
  return static_cast<uint32_t>(((w.random * 0x2545f4914f6cdd1dull) >> 32) % bound);
}

void writeSectionStart(CorpusWriter& w, const std::string& capsule, int32_t fdNumber) {
  put(w, "VE 3\n");
  putLine(w, "FC \"" + capsule + ".cpp\"");
  putLine(w, "FD " + std::to_string(fdNumber));
  put(w, "TC 2026-11-02 10:15:00\nDC \"generated by Tarvex\"\n@RIK\n  LEVELS=(\n");
  put(w, "   (\"&Functions\"=0,\n    \"-&Exits\"=1),\n  VIEWS=(\n");
  put(w, "    \"Functions and exits\"=0),\n  ATTRS=()\n");
  // This marker has the same shape in every dialect: unlike elementMarker, it does not look at
  // w.dialect.
  putLine(w, "NODE TYPE=FILE NAME=\"" + capsule + ".cpp\"@@ALT@#include \"" + capsule +
                 ".h\" //{{{ZMT classifier 'Logical View::Plant::" + capsule + "'");
}

void writeCapsuleBody(CorpusWriter& w, const std::string& capsule, bool inlineStates,
                      uint64_t bytes) {
  // The end is measured from the current count, so the section start already written is not part
  // of the budget. The budget is tested only between elements, and the chains block follows in any
  // case, so a body can run past it.
  const uint64_t end = w.written + bytes;
  // One counter numbers the elements of both loops, so a number is not used for two elements. The
  // limit of the first loop is drawn again at each test: it goes on below 4, may stop from 4 on
  // and stops at 9 at the latest.
  uint32_t serial = 0;
  // Operations and action functions come first, then the behaviour function with states,
  // transitions, guards, choice points and jumps, then more helpers; the chains come last.
  while (w.written < end && serial < 4 + nextRandom(w, 6)) {
    const std::string n = std::to_string(++serial);
    if (nextRandom(w, 2) == 0) putOperation(w, capsule, "operation" + n);
    putHelper(w, capsule, serial);
  }
  if (inlineStates)
    putLine(w, "@NODE TYPE=FUNCTION NAME=\"void _ZOVABehavior::rtBehavior(int)\"@Function");
  uint32_t states = 0;
  while (w.written < end) {
    const std::string n = std::to_string(++serial);
    const uint32_t pick = nextRandom(w, 100);
    // The state written last, as the target for a jump; it is State0 until the first state has
    // been written.
    const std::string state = "State" + std::to_string(states);
    // The limits add up, so each share is the gap to the limit before: 25 in 100 are states, 25
    // transitions, 8 guards, 6 choice points, 5 jumps, 10 operations and 21 helpers. A pick of 60
    // gives a choice point.
    if (pick < 25) {
      // Counted before anything is written, so the entry action, the state and the exit action
      // carry the same name, the first one being State1.
      ++states;
      if (nextRandom(w, 3) == 0) putAction(w, capsule, "enter", "State" + std::to_string(states));
      putState(w, capsule, "State" + std::to_string(states));
      if (nextRandom(w, 4) == 0) putAction(w, capsule, "exit", "State" + std::to_string(states));
    } else if (pick < 50) {
      putTransition(w, capsule, "transition" + n);
    } else if (pick < 58) {
      putGuard(w, capsule, "guard" + n, "transition" + n);
    } else if (pick < 64) {
      putChoicePoint(w, capsule, "choice" + n);
    } else if (pick < 69) {
      putJump(w, capsule, "jump" + n, state);
    } else if (pick < 79) {
      putOperation(w, capsule, "operation" + n);
    } else {
      putHelper(w, capsule, serial);
    }
  }
  // Some chains repeat a transition of the section: those are not listed twice.
  putChainsStart(w, capsule);
  for (uint32_t c = 2 + nextRandom(w, 12); c > 0; --c) {
    // Picks one of the numbers already given out, 1 to serial. A name such as transition5
    // therefore repeats a transition only if element 5 was one.
    const uint32_t k = 1 + nextRandom(w, serial);
    // Adding 1 to states keeps the bound above 0 when the body has no state; the source is then
    // State1.
    putChain(w, "State" + std::to_string(1 + nextRandom(w, states + 1)),
             nextRandom(w, 4) == 0 ? "transition" + std::to_string(k) : "chain" + std::to_string(k));
  }
  putNodeEnd(w);
}

void writeStateStress(CorpusWriter& w, const std::string& capsule, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) putState(w, capsule, "State" + std::to_string(i));
}

void writeTransitionStress(CorpusWriter& w, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    putLine(w, transitionMarker(w, "Stress", "transition", "transition" + std::to_string(i)));
    putLine(w, branchLine(w, 1));
    // A fixed line instead of random filler: the elements differ only in their numbers, so their
    // size stays nearly the same as the count grows.
    putLine(w, "  go();");
    putNodeEnd(w);
  }
}

void writeChainStress(CorpusWriter& w, uint32_t count) {
  putChainsStart(w, "Stress");
  // Chain names are all different, but the source states repeat after 100: chain250 starts from
  // State50.
  for (uint32_t i = 0; i < count; ++i)
    putChain(w, "State" + std::to_string(i % 100), "chain" + std::to_string(i));
  putNodeEnd(w);
}
