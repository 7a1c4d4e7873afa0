// A file converted ahead: its output kept, its messages captured, handed on in its turn.
#include "output/kept_output.h"

#include <cerrno>

#include "platform/file_io.h"
#include "platform/platform.h"
#include "output/durable_placement.h"

KeptOutput::KeptOutput(const std::string& inPath, uint64_t mostInputBytes)
    : messages_(noReport_, MessageQueue::Mode::Capture, kMostCapturedBytes),
      inPath_(inPath),
      mostInputBytes_(mostInputBytes) {}

namespace {

// The size of an input just opened, its position left at the start; false when it cannot be
// told.
bool inputSize(FILE* file, uint64_t& size) {
  if (fseeko(file, 0, SEEK_END) != 0) return false;
  const auto end = ftello(file);
  if (fseeko(file, 0, SEEK_SET) != 0 || end < 0) return false;
  size = static_cast<uint64_t>(end);
  return true;
}

}  // namespace

FILE* KeptOutput::openWithRoom(FILE* (*open)(const std::string& path), const std::string& path) {
  FILE* file = open(path);
  if (file == nullptr && (errno == EMFILE || errno == ENFILE)) throw ConvertInTurn();
  if (file == nullptr || path != inPath_ || open != openInputFile) return file;
  uint64_t size = 0;
  if (inputSize(file, size) && size <= mostInputBytes_) return file;
  fileHooks.close(file);
  throw ConvertInTurn();
}

int KeptOutput::handOver(FILE* file, const std::string& from, const std::string& to,
                         uint64_t size) {
  discard();
  // Its bytes start on their way to the disk now, while the files before it are converted,
  // so that the sync in its turn finds little left to wait for.
  startWriteback(file);
  file_ = file;
  from_ = from;
  to_ = to;
  size_ = size;
  return 0;
}

int KeptOutput::handOnTo(OutputSide& placer) {
  if (file_ == nullptr) return 0;
  FILE* file = file_;
  file_ = nullptr;
  return placer.handOver(file, from_, to_, size_);
}

void KeptOutput::discard() {
  if (file_ == nullptr) return;
  discardOwnOutput(file_, from_);
  file_ = nullptr;
}
