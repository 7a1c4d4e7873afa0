// Filling record templates into growable text and into a stream.
#include "rewriter/record_templates.h"

void formatRecord(std::string& dest, const RecordTemplate& tmpl,
                  std::initializer_list<RecordArg> args) {
  const size_t start = dest.size();
  dest.resize(start + recordBound(tmpl, args));
  dest.resize(start + fillRecord(&dest[start], tmpl, args));
}

void writeRecordThrough(OutputStream& out, const RecordTemplate& tmpl,
                        std::initializer_list<RecordArg> args) {
  // Rare (once the stream's buffer is full), so the record gets text of its own.
  std::string record;
  formatRecord(record, tmpl, args);
  writeBytes(out, record);
}
