// The checked output stream over the file hooks.
#include "platform/file_io.h"

bool finishOutput(OutputStream& out) {
  if (out.file == nullptr) return false;
  bool ok = !out.failed;
  ok = fileHooks.flush(out.file) && ok;
  ok = ok && fileHooks.sync(out.file);
  ok = fileHooks.close(out.file) && ok;
  out.file = nullptr;
  out.failed = !ok;
  return ok;
}

void abandonOutput(OutputStream& out) {
  if (out.file != nullptr) fileHooks.close(out.file);
  out.file = nullptr;
}
