// Writing the run's summary as the files are shown, and placing it at the run's end.
#include "output/run_summary.h"

#include <cerrno>
#include <charconv>

#include "output/json_text.h"
#include "output/message_output.h"
#include "platform/platform.h"

namespace {

constexpr const char* kCountNames[7] = {"operations",  "states", "entry_actions",
                                        "exit_actions", "transitions", "guards",
                                        "choice_points"};
constexpr const char* kOutcomes[4] = {"updated", "up-to-date", "no-model-element", "failed"};
constexpr const char* kOutcomeTotals[4] = {"updated", "up_to_date", "no_model_element",
                                           "failed"};

// ", "operations": 1, "states": 4, ...": the seven counts, composed in one buffer (a summary
// of many small files spends most of its time here).
void appendCounts(std::string& out, const int64_t (&counts)[7]) {
  char buffer[320];
  char* at = buffer;
  for (int i = 0; i < 7; ++i) {
    *at++ = ',';
    *at++ = ' ';
    *at++ = '"';
    for (const char* name = kCountNames[i]; *name != '\0'; ++name) *at++ = *name;
    *at++ = '"';
    *at++ = ':';
    *at++ = ' ';
    at = std::to_chars(at, buffer + sizeof buffer, counts[i]).ptr;
  }
  out.append(buffer, static_cast<size_t>(at - buffer));
}

// A text that may be raw bytes, or null when there is none.
void appendOptionalString(std::string& out, bool present, std::string_view bytes) {
  if (present)
    appendJsonString(out, bytes);
  else
    out += "null";
}

// The message as it was shown, without its line feed.
std::string_view withoutLineFeed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

RunSummary::RunSummary(std::string path)
    : path_(std::move(path)), workPath_(workingPathFor(path_)) {}

std::string RunSummary::workingPathFor(const std::string& path) { return path + ".tvxcov~"; }

void RunSummary::fail(const std::string& path, int error) {
  if (failed_) return;
  failed_ = true;
  failedPath_ = path;
  error_ = error;
}

void RunSummary::write(std::string_view bytes) {
  if (stream_.file != nullptr) writeBytes(stream_, bytes);
}

void RunSummary::begin() {
  if (begun_) return;
  begun_ = true;
  stream_.file = createNewFile(workPath_, kOutputFileMode, CreatedIn::BesideSummary);
  if (stream_.file == nullptr) {
    fail(workPath_, errno);
    return;
  }
  created_ = true;
  std::string head = "{\n  \"tool\": \"TarvexCov\",\n  \"tool_version\": ";
  appendJsonString(head, head_.toolVersion);
  head += ",\n  \"version\": ";
  appendOptionalString(head, head_.versionGiven, head_.version);
  head += ",\n  \"marker_syntax\": ";
  appendOptionalString(head, head_.markerSyntax != nullptr,
                       head_.markerSyntax != nullptr ? head_.markerSyntax : "");
  head += ",\n  \"files\": [";
  write(head);
}

void RunSummary::shown(const ShownEvent& event) {
  const bool failure = event.kind == ShownEvent::Kind::Message &&
                       (event.id == MessageId::CannotOpenFile ||
                        event.id == MessageId::CannotCreateTemporary ||
                        event.id == MessageId::CannotCreateFile);
  if (event.kind == ShownEvent::Kind::Message && event.id == MessageId::Analysing) {
    endFile();
    inFile_ = true;
    name_ = event.text;
  } else if (!inFile_) {
    // What comes before the first file (the report that cannot be created) is no file's.
  } else if (failure) {
    failures_.push_back(Failure{static_cast<int>(event.id), event.text, "", ""});
  } else if (event.kind == ShownEvent::Kind::Diagnostic) {
    // The reason beside a failure; other lines (a folder sync) belong to no failure.
    if (lastWasFailure_) {
      failures_.back().path = event.path;
      failures_.back().reason = event.text;
    }
  } else if (event.kind == ShownEvent::Kind::Placed) {
    placed_ = true;
  } else if (event.kind == ShownEvent::Kind::Message) {
    const char* result = event.id == MessageId::SectionSummary ? "elements"
                         : event.id == MessageId::UpToDate     ? "up-to-date"
                                                               : "no-model-element";
    upToDate_ = upToDate_ || event.id == MessageId::UpToDate;
    if (!sections_.empty()) sections_ += ", ";
    sections_ += "{\"result\": \"";
    sections_ += result;
    sections_ += "\"";
    appendCounts(sections_, event.counts);
    sections_ += "}";
    ++sectionCount_;
    for (int i = 0; i < 7; ++i) counts_[i] += event.counts[i];
  }
  lastWasFailure_ = failure;
}

void RunSummary::endFile() {
  if (!inFile_) return;
  const int outcome = !failures_.empty() ? 3 : placed_ ? 0 : upToDate_ ? 1 : 2;
  ++outcomes_[outcome];
  std::string entry = files_ == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ";
  ++files_;
  appendJsonString(entry, name_);
  if (!isUtf8(name_)) {
    entry += ", \"name_hex\": \"";
    entry += hexBytes(name_);
    entry += "\"";
  }
  entry += ", \"outcome\": \"";
  entry += kOutcomes[outcome];
  entry += "\", \"sections\": [";
  entry += sections_;
  entry += "], \"failures\": [";
  for (size_t i = 0; i < failures_.size(); ++i) {
    const Failure& failure = failures_[i];
    entry += i == 0 ? "{\"message_number\": " : ", {\"message_number\": ";
    entry += std::to_string(failure.message);
    entry += ", \"message\": ";
    appendJsonString(entry, withoutLineFeed(failure.text));
    entry += ", \"path\": ";
    appendOptionalString(entry, !failure.reason.empty(), failure.path);
    entry += ", \"reason\": ";
    appendOptionalString(entry, !failure.reason.empty(), failure.reason);
    entry += "}";
  }
  entry += "]}";
  write(entry);
  inFile_ = false;
  name_.clear();
  sections_.clear();
  failures_.clear();
  placed_ = false;
  upToDate_ = false;
}

bool RunSummary::commit(const SummaryEnd& end, std::string& problem) {
  begin();
  endFile();
  std::string tail = files_ == 0 ? "],\n  \"totals\": {\"files\": 0" : "\n  ],\n  \"totals\": {\"files\": ";
  if (files_ != 0) tail += std::to_string(files_);
  for (int i = 0; i < 4; ++i) {
    tail += ", \"";
    tail += kOutcomeTotals[i];
    tail += "\": ";
    tail += std::to_string(i == 0 ? end.updated : outcomes_[i]);
  }
  tail += ", \"sections\": " + std::to_string(sectionCount_);
  appendCounts(tail, counts_);
  tail += "},\n  \"status\": " + std::to_string(end.status) + ",\n  \"reason\": ";
  appendOptionalString(tail, !end.reason.empty(), end.reason);
  tail += "\n}\n";
  write(tail);
  // The working name must still hold the very file written, as for every output: a file
  // another program put there is never moved over `path`, nor removed.
  FileIdentity written;
  const bool known = stream_.file != nullptr && identityOfOpenFile(stream_.file, written);
  if (stream_.file != nullptr && !finishOutput(stream_)) fail(workPath_, stream_.error);
  FileIdentity named;
  if (!failed_ && (!known || !identityOfEntry(workPath_, named) || !(named == written) ||
                   isSymbolicLink(workPath_))) {
    created_ = false;
    releaseHeldName(workPath_);
    problem = fileDiagnosticText(workPath_, "replaced by another program");
    return false;
  }
  if (!failed_) {
    // The working name is free from the move on: whatever another run creates under it
    // then is not this run's.
    releaseHeldName(workPath_);
    if (fileHooks.replace(workPath_.c_str(), path_.c_str())) {
      created_ = false;
      // The new name survives a crash only once its folder's entries are on the disk.
      const size_t slash = path_.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
      const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
      if (!fileHooks.syncFolder(folder.c_str())) printFileDiagnostic(folder, systemReason(errno));
      return true;
    }
    fail(path_, errno);
  }
  discard();
  problem = fileDiagnosticText(failedPath_, systemReason(error_));
  return false;
}

void RunSummary::discard() {
  if (stream_.file != nullptr) abandonOutput(stream_);
  if (created_) removeCreatedFile(workPath_, CreatedIn::BesideSummary);
  created_ = false;
}
