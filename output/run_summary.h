// The run's summary for machines ("--json FILE"): what the run was given, each FDC file in
// search order with its outcome, its failures and the counts of each section, the totals and
// the status a strict run ends with, as one JSON object. It follows what the run's queue
// shows, so it holds what the user sees, in the same order, whatever the workers did; each
// file's entry goes to the summary's working file once the file is over, so memory does not
// grow with the files. Like an output it is created new beside its name, synced and moved
// into place at the run's end; an interrupted run places none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/shown_events.h"
#include "platform/file_io.h"

// What the summary says of the run before its files.
struct SummaryHead {
  std::string toolVersion;
  bool versionGiven = false;  // the command line had the three operands
  std::string version;
  const char* markerSyntax = nullptr;  // null while the version is not accepted
};

// What the summary says at the end.
struct SummaryEnd {
  int64_t updated = 0;  // the run's count of files updated
  int status = 0;       // what --strict would give
  std::string reason;   // its reason, empty for 0
};

class RunSummary : public ShownFollower {
 public:
  // The summary of this run goes to `path`; nothing is created yet.
  explicit RunSummary(std::string path);
  // A summary not placed is discarded.
  ~RunSummary() override { discard(); }
  RunSummary(const RunSummary&) = delete;
  RunSummary& operator=(const RunSummary&) = delete;

  const std::string& path() const { return path_; }
  // The name of the working file beside `path`.
  static std::string workingPathFor(const std::string& path);

  // What the head says; filled in as the run learns it, before `begin`.
  SummaryHead& head() { return head_; }

  // Creates the working file and writes the head, once; what fails is told by `commit`.
  void begin();

  void shown(const ShownEvent& event) override;

  // Ends the summary and moves it over `path`: begun if it was not, the last file's entry,
  // the totals and `end`; synced, moved into place, its folder synced. False, with the
  // path and the system's reason in `problem`, when it could not be placed.
  bool commit(const SummaryEnd& end, std::string& problem);

  // Closes and removes the working file: for a run that does not end as its own.
  void discard();

 private:
  struct Failure {
    int message = 0;
    std::string text;
    std::string path;
    std::string reason;
  };
  void write(std::string_view bytes);
  void endFile();
  void fail(const std::string& path, int error);

  std::string path_;
  std::string workPath_;
  SummaryHead head_;
  OutputStream stream_;
  bool begun_ = false;
  bool created_ = false;  // the working file is the run's, to remove unless it was moved
  bool failed_ = false;
  std::string failedPath_;
  int error_ = 0;

  // The file whose messages are being shown.
  bool inFile_ = false;
  std::string name_;
  std::string sections_;  // its sections, as JSON
  std::vector<Failure> failures_;
  bool placed_ = false;
  bool upToDate_ = false;
  bool lastWasFailure_ = false;

  // The totals so far.
  int64_t files_ = 0;
  int64_t outcomes_[4] = {};  // updated, up to date, no model element, failed
  int64_t sectionCount_ = 0;
  int64_t counts_[7] = {};
};
