// Drawing, redrawing and erasing the progress line, from the run's thread and from a small
// thread of its own that catches up on what the rate held back.
#include "output/progress_line.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "output/diagnostics.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kErase[] = "\r\033[K";

// Global by design: standard error is the process's one terminal. Under `mutex`.
struct ProgressState {
  std::mutex mutex;
  std::condition_variable stopped;
  bool active = false;
  bool stopping = false;
  bool drawn = false;    // the line stands on the terminal now
  bool changed = false;  // the line to draw differs from the one drawn
  size_t started = 0;  // files started so far
  size_t done = 0;
  size_t total = 0;
  std::string name;
  Clock::time_point lastDraw;  // the clock's start at first: the first file is drawn at once
  std::thread redrawer;
};
ProgressState progress;

void writeBytes(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), diagnosticOutput);
  std::fflush(diagnosticOutput);
}

void erase() {
  if (!progress.drawn) return;
  writeBytes(kErase);
  progress.drawn = false;
  noteProgressLineDrawn(false);
}

// Draws the line when it changed and the last drawing is old enough.
void drawIfDue() {
  if (!progress.changed) return;
  const Clock::time_point now = Clock::now();
  if (now - progress.lastDraw < kRedrawInterval) return;
  writeBytes("\r" +
             progressText(progress.done, progress.total, progress.name, standardErrorColumns()) +
             "\033[K");
  progress.drawn = true;
  progress.changed = false;
  progress.lastDraw = now;
  noteProgressLineDrawn(true);
}

void redraw() {
  keepInterruptsFromThisThread();
  std::unique_lock<std::mutex> lock(progress.mutex);
  while (!progress.stopping) {
    progress.stopped.wait_for(lock, kRedrawInterval);
    if (!progress.stopping) drawIfDue();
  }
}

}  // namespace

std::string progressText(size_t done, size_t total, std::string_view name, int columns) {
  std::string text = "[" + std::to_string(done) + "/" + std::to_string(total) + "] ";
  // One column is left free: a line that fills the terminal would move the cursor on.
  size_t room = name.size();
  if (columns > 0)
    room = static_cast<size_t>(columns) > text.size() + 1 ? columns - text.size() - 1 : 0;
  if (name.size() > room) {
    while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80) --room;
    name = name.substr(0, room);
  }
  for (const char c : name)
    text.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  return text;
}

bool startProgressLine(size_t total) {
  if (!standardErrorShowsProgress()) return false;
  const std::lock_guard<std::mutex> lock(progress.mutex);
  if (progress.active || progress.stopping) return false;
  progress.total = total;
  progress.active = true;
  try {
    progress.redrawer = std::thread(redraw);
  } catch (const std::system_error&) {
    // No thread: the line is drawn as files start only.
  }
  return true;
}

void stopProgressLine() {
  {
    const std::lock_guard<std::mutex> lock(progress.mutex);
    if (!progress.active) return;
    progress.stopping = true;
    progress.active = false;
    erase();
  }
  progress.stopped.notify_all();
  if (progress.redrawer.joinable()) progress.redrawer.join();
  // A later run of the same process starts afresh.
  const std::lock_guard<std::mutex> lock(progress.mutex);
  progress.stopping = false;
  progress.changed = false;
  progress.started = 0;
  progress.name.clear();
}

void writeDiagnosticLine(std::string_view line) {
  const std::lock_guard<std::mutex> lock(progress.mutex);
  if (progress.drawn) {
    erase();
    progress.changed = true;  // drawn again after the diagnostic
  }
  writeBytes(line);
}

void ProgressFollower::shown(const ShownEvent& event) {
  if (event.kind != ShownEvent::Kind::Message || event.id != MessageId::Analysing) return;
  const std::lock_guard<std::mutex> lock(progress.mutex);
  if (!progress.active) return;
  // The files before this one are done.
  progress.done = progress.started++;
  progress.name = event.text;
  progress.changed = true;
  drawIfDue();
}
