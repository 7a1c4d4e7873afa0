// Writing behind the stream, held to the stream that writes by itself: the same bytes in
// the same order at every buffer size, only big outputs given a thread, and a failing or
// throwing write reported as the stream's own write would have reported it.
#include "platform/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"

namespace {

// The calls of the write hook: on which thread, with which bytes. The stream's lock on its
// ring orders them before the stream's thread reads them.
struct Write {
  std::thread::id thread;
  std::string bytes;
};
std::vector<Write> writes;
size_t failAt = 0;  // the n-th write fails (0: none does)
int failWith = 0;
bool throwAtFail = false;

bool recordWrite(FILE*, const void* data, size_t size) {
  writes.push_back(Write{std::this_thread::get_id(), std::string(static_cast<const char*>(data), size)});
  if (writes.size() != failAt) return true;
  if (throwAtFail) throw std::bad_alloc();
  errno = failWith;
  return false;
}

// Starts `out` on a temporary file with `buffer` as its own, its writes recorded from now on.
void startRecordedStream(OutputStream& out, std::vector<char>& buffer, bool behind) {
  writes.clear();
  changeFileHooks().write = recordWrite;
  out.file = std::tmpfile();
  useOwnBuffer(out, buffer.data(), buffer.size());
  out.mayWriteBehind = behind;
}

// Writes `bytes` to `out` in pieces of 41 and finishes it; the file hooks are the platform's
// again afterwards.
bool writePiecesAndFinish(OutputStream& out, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += 41)
    writeBytes(out, std::string_view(bytes).substr(at, 41));
  const bool finished = finishOutput(out);
  changeFileHooks() = platformFileHooks;
  return finished;
}

void watchBytes(void* context, std::string_view bytes) {
  static_cast<std::string*>(context)->append(bytes);
}

// `total` bytes of a pattern that shows any byte out of place.
std::string pattern(size_t total) {
  std::string bytes(total, '\0');
  for (size_t i = 0; i < total; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

struct Written {
  bool ok = false;
  int error = 0;
  uint64_t handedOver = 0;
  std::string watched;
  std::vector<Write> writes;
};

// Writes `bytes` as a scan and a placing do: pieces of many sizes (with `large`, some of them
// past the buffer), a few as large writes, a drain halfway; then finishes the stream.
Written writeAll(const std::string& bytes, size_t capacity, bool behind, bool large) {
  std::vector<char> buffer(capacity);
  Written got;
  OutputStream out;
  startRecordedStream(out, buffer, behind);
  out.watch = watchBytes;
  out.watchContext = &got.watched;
  const size_t mixed[] = {3, 41, 700, capacity - 1, capacity, 2 * capacity + 5, 70000, 1};
  const size_t small[] = {3, 41, 100, capacity - 1};
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t size = large ? mixed[i % 8] : std::max<size_t>(1, std::min(small[i % 4], capacity - 1));
    const std::string_view piece = std::string_view(bytes).substr(at, size);
    at += piece.size();
    if (i % 5 == 4) writeLarge(out, piece);
    else writeBytes(out, piece);
    if (at >= bytes.size() / 2 && at - piece.size() < bytes.size() / 2) drainOutput(out);
  }
  got.ok = finishOutput(out);
  got.error = out.error;
  got.handedOver = out.handedOver;
  got.writes = writes;
  changeFileHooks() = platformFileHooks;
  return got;
}

std::string joined(const std::vector<Write>& calls) {
  std::string all;
  for (const Write& call : calls) all += call.bytes;
  return all;
}

size_t callsOnOtherThreads(const std::vector<Write>& calls) {
  size_t n = 0;
  for (const Write& call : calls) n += call.thread != std::this_thread::get_id();
  return n;
}

TEST(WriteBehind, TheSameBytesAtEveryBufferSizeAndOnlyBigOutputsGetAThread) {
  struct Case {
    size_t capacity;
    size_t total;
    bool large;  // pieces past the buffer too, which a stream alone writes straight
    bool big;    // fills its buffer more often than the stream writes by itself
  };
  const Case cases[] = {
      {1, 5000, false, true},          {16, 20000, false, true},
      {300, 500, false, false},        {300, 4 * 300, false, true},
      {4096, 9000, true, false},       {4096, 200000, true, true},
      {65536, 1 << 20, true, true},    {1 << 20, 7 << 20, true, true},
      {4 << 20, 24 << 20, true, true},
  };
  failAt = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("buffer " + std::to_string(c.capacity) + ", " + std::to_string(c.total) +
                 " bytes");
    const std::string bytes = pattern(c.total);
    const Written alone = writeAll(bytes, c.capacity, false, c.large);
    const Written behind = writeAll(bytes, c.capacity, true, c.large);
    ASSERT_TRUE(alone.ok);
    EXPECT_TRUE(behind.ok);
    EXPECT_EQ(callsOnOtherThreads(alone.writes), 0u);
    EXPECT_EQ(joined(alone.writes), bytes);
    EXPECT_TRUE(joined(behind.writes) == bytes) << "the bytes written behind differ";
    EXPECT_TRUE(behind.watched == bytes) << "the watch saw other bytes";
    EXPECT_EQ(behind.handedOver, alone.handedOver);
    if (c.big) {
      EXPECT_GT(callsOnOtherThreads(behind.writes), 0u);
      // The first full buffers are the stream's own writes, as a small output's all are.
      ASSERT_GE(behind.writes.size(), kFullBuffersBeforeWritingBehind);
      for (size_t i = 0; i < kFullBuffersBeforeWritingBehind; ++i)
        EXPECT_EQ(behind.writes[i].thread, std::this_thread::get_id());
    } else {
      EXPECT_EQ(callsOnOtherThreads(behind.writes), 0u);
    }
  }
}

// Each write behind in turn fails, with each reason, beside the stream alone failing at
// the same place among its own writes (its first, a middle one, its last): both report the
// failure alike, what reached the file before it is the bytes' beginning, and nothing reaches
// the file after the failed write.
TEST(WriteBehind, AFailedWriteIsReportedAsTheStreamsOwn) {
  const int reasons[] = {ENOSPC, EIO, EFBIG};
  throwAtFail = false;
  for (const size_t capacity : {size_t{300}, size_t{256} << 10}) {
    const std::string bytes = pattern(12 * capacity + 77);
    failAt = 0;
    const size_t aloneCalls = writeAll(bytes, capacity, false, false).writes.size();
    const size_t calls = writeAll(bytes, capacity, true, false).writes.size();
    for (size_t at = 1; at <= calls; ++at) {
      failWith = reasons[at % 3];
      SCOPED_TRACE("buffer " + std::to_string(capacity) + ", write " + std::to_string(at) +
                   " of " + std::to_string(calls) + " fails");
      failAt = at == 1 ? 1 : at == calls ? aloneCalls : aloneCalls / 2;
      const Written alone = writeAll(bytes, capacity, false, false);
      failAt = at;
      const Written behind = writeAll(bytes, capacity, true, false);
      EXPECT_FALSE(alone.ok);
      EXPECT_EQ(alone.error, failWith);
      EXPECT_EQ(behind.ok, alone.ok);
      EXPECT_EQ(behind.error, alone.error);
      EXPECT_EQ(behind.writes.size(), at) << "a write after the failed one";
      const std::string reached = joined(behind.writes);
      EXPECT_TRUE(bytes.compare(0, reached.size(), reached) == 0);
      EXPECT_EQ(callsOnOtherThreads(behind.writes) == 0, at <= kFullBuffersBeforeWritingBehind);
    }
  }
  failAt = 0;
}

// A write that throws (memory that ran out in a hook) ends the stream's work once, on the
// stream's thread: at a hand-over, at the flush, or once an abandoned stream is closed (its
// queued writes are made first, as the stream alone would have made them). The first write
// behind throws, or the last before the end.
TEST(WriteBehind, WhatAWriteBehindThrowsReachesTheStreamsThreadOnce) {
  const size_t capacity = 300;
  const std::string bytes = pattern(6 * WriteBehind::kSmallestBuffer);
  // Writes the bytes in pieces of a third of the buffer, then flushes or abandons the stream.
  const auto writeAndEnd = [&](bool abandon) {
    OutputStream out;
    std::vector<char> buffer(capacity);
    startRecordedStream(out, buffer, true);
    struct Closed {  // the stream is closed whichever call throws
      OutputStream& out;
      ~Closed() {
        abandonOutput(out);
        EXPECT_EQ(out.thrown, nullptr) << "kept after it was thrown";
        changeFileHooks() = platformFileHooks;
      }
    } closed{out};
    for (size_t at = 0; at < bytes.size(); at += capacity / 3)
      writeBytes(out, std::string_view(bytes).substr(at, capacity / 3));
    if (abandon) {
      abandonOutput(out);
      rethrowWhatWritingBehindThrew(out);
    } else {
      flushOutput(out);
    }
  };
  throwAtFail = true;
  for (const bool abandon : {false, true}) {
    failAt = 0;
    writeAndEnd(true);
    const size_t behindCalls = writes.size();  // the writes made before the end
    for (const size_t at : {size_t{kFullBuffersBeforeWritingBehind} + 1, behindCalls}) {
      SCOPED_TRACE(std::string(abandon ? "abandoned" : "finished") + ", write " +
                   std::to_string(at) + " throws");
      failAt = at;
      EXPECT_THROW(writeAndEnd(abandon), std::bad_alloc);
    }
  }
  throwAtFail = false;
  failAt = 0;
}

// A stream whose watch lets its bytes go from some hand-over on (a section that will be read
// again) writes nothing more, whether its writes had gone behind it yet or not: the file
// holds exactly the bytes handed over before, and the watch still sees every byte.
TEST(WriteBehind, BytesTheWatchLetsGoAreNeverWritten) {
  struct LetGo {
    OutputStream* out = nullptr;
    size_t after = 0;           // the watch lets the bytes go once it has seen this many
    size_t written = 0;         // what it had seen when it did
    std::string seen;
  };
  const auto watch = [](void* context, std::string_view bytes) {
    LetGo& letGo = *static_cast<LetGo*>(context);
    if (!letGo.out->watchOnly && letGo.seen.size() + bytes.size() > letGo.after) {
      letGo.out->watchOnly = true;
      letGo.written = letGo.seen.size();
    }
    letGo.seen.append(bytes);
  };
  const size_t capacity = 300;
  const std::string bytes = pattern(6 * WriteBehind::kSmallestBuffer);
  failAt = 0;
  struct Case {
    const char* what;
    size_t after;
    bool behind;  // the stream writes behind before the watch lets go
  };
  const Case cases[] = {
      {"at the first buffer", 0, false},
      {"at the second buffer, still the stream's own write", capacity + 1, false},
      {"once the writes go behind", 3 * capacity + 2 * WriteBehind::kSmallestBuffer + 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> buffer(capacity);
    OutputStream out;
    startRecordedStream(out, buffer, true);
    LetGo letGo;
    letGo.out = &out;
    letGo.after = c.after;
    out.watch = watch;
    out.watchContext = &letGo;
    EXPECT_TRUE(writePiecesAndFinish(out, bytes));
    EXPECT_TRUE(letGo.seen == bytes) << "the watch saw other bytes";
    EXPECT_TRUE(joined(writes) == bytes.substr(0, letGo.written)) << "let-go bytes were written";
    EXPECT_EQ(callsOnOtherThreads(writes) > 0, c.behind);
  }
}

// A stream whose bytes were let go, taken back to its file by its watch as it sees a buffer
// (a section read again, once its records are written): the file holds that buffer's bytes
// and all after them, and where the stream is told it is big they are written behind it from
// that buffer on, else its first buffers by the stream's own thread.
TEST(WriteBehind, AStreamTakenBackToItsFileWritesFromThatBufferOn) {
  struct TakeBack {
    OutputStream* out = nullptr;
    bool big = false;
    size_t from = 0;  // what the watch had seen when it took the stream back
    std::string seen;
  };
  const auto watch = [](void* context, std::string_view bytes) {
    TakeBack& back = *static_cast<TakeBack*>(context);
    if (back.out->watchOnly && back.seen.size() > 1000) {
      back.out->watchOnly = false;
      if (back.big) back.out->fullBuffers = kFullBuffersBeforeWritingBehind;
      back.from = back.seen.size();
    }
    back.seen.append(bytes);
  };
  const size_t capacity = 300;
  const std::string bytes = pattern(5 * WriteBehind::kSmallestBuffer);
  failAt = 0;
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big" : "not big");
    std::vector<char> buffer(capacity);
    OutputStream out;
    startRecordedStream(out, buffer, true);
    out.watchOnly = true;
    TakeBack back;
    back.out = &out;
    back.big = big;
    out.watch = watch;
    out.watchContext = &back;
    EXPECT_TRUE(writePiecesAndFinish(out, bytes));
    EXPECT_TRUE(back.seen == bytes) << "the watch saw other bytes";
    EXPECT_TRUE(joined(writes) == bytes.substr(back.from)) << "other bytes were written";
    ASSERT_GT(writes.size(), kFullBuffersBeforeWritingBehind);
    EXPECT_EQ(writes[0].thread != std::this_thread::get_id(), big);
    EXPECT_GT(callsOnOtherThreads(writes), 0u);
  }
}

// A watch that asks for its stream's writeback at every buffer it sees gets as many calls as
// it asked for: made by the stream's thread while it writes by itself, and once its writes
// go behind it by the thread writing them, each right after the write of the buffer it was
// asked for with, so that the bytes it was asked for are on their way.
TEST(WriteBehind, AWritebackAskedWithABufferGoesBehindWithIt) {
  struct Call {
    std::thread::id thread;
    size_t writesBefore;  // the writes made when it was called
  };
  static std::vector<Call> calls;
  static std::atomic<size_t> writesMade{0};
  const auto watch = [](void* context, std::string_view) {
    startWritebackOf(*static_cast<OutputStream*>(context));
  };
  const size_t capacity = 300;
  const std::string bytes = pattern(3 * capacity + 3 * WriteBehind::kSmallestBuffer + 7);
  failAt = 0;
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "written behind" : "written by the stream alone");
    writes.clear();
    calls.clear();
    writesMade = 0;
    changeFileHooks().write = [](FILE* file, const void* data, size_t size) {
      ++writesMade;
      return recordWrite(file, data, size);
    };
    changeFileHooks().startWriteback = [](FILE*) {
      calls.push_back(Call{std::this_thread::get_id(), writesMade});
    };
    std::vector<char> buffer(capacity);
    OutputStream out;
    out.file = std::tmpfile();
    useOwnBuffer(out, buffer.data(), capacity);
    out.mayWriteBehind = behind;
    out.watch = watch;
    out.watchContext = &out;
    EXPECT_TRUE(writePiecesAndFinish(out, bytes));
    ASSERT_EQ(calls.size(), writes.size()) << "a writeback lost or made twice";
    EXPECT_EQ(joined(writes), bytes);
    EXPECT_EQ(callsOnOtherThreads(writes) >= 3, behind);
    for (size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE("buffer " + std::to_string(i + 1));
      const bool byWriter = writes[i].thread != std::this_thread::get_id();
      EXPECT_EQ(calls[i].thread, writes[i].thread);
      // The stream's own thread asks before its write; the writer after the buffer's write.
      EXPECT_EQ(calls[i].writesBefore, byWriter ? i + 1 : i);
    }
  }
}

}  // namespace
