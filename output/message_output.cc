// Message output: translation, placeholder filling on bytes, standard output and the
// diagnostic beside a message.
#include "output/message_output.h"

#include <cerrno>

#include "output/diagnostics.h"
#include "platform/platform.h"

// Global by design: the translation in force, set once by the translation library at
// start-up and read by every message wherever it is printed.
MessageTranslator MessageTranslatorSetting::translator_ = nullptr;

void useMessageTranslator(MessageTranslator translator) {
  MessageTranslatorSetting::translator_ = translator;
}
// Global by design: the process's standard output, which every message reaches from any
// depth; only tests and the fuzz target point it elsewhere.
FILE* MessageOutputSetting::output_ = stdout;

void useMessageOutput(FILE* output) { MessageOutputSetting::output_ = output; }
// Global by design: set once from the command line, before any thread, and read wherever a
// message is shown.
bool OnlyFailuresSetting::only_ = false;

void showOnlyFailures(bool only) { OnlyFailuresSetting::only_ = only; }

bool shownOnMessageOutput(MessageId id) {
  if (!onlyFailuresShown) return true;
  switch (id) {
    case MessageId::InputDirectory:
    case MessageId::OutputDirectory:
    case MessageId::MalformedVersion:
    case MessageId::BadMajorVersion:
    case MessageId::BadBuildVersion:
    case MessageId::ProcessingVersion:
    case MessageId::NoFdcFile:
    case MessageId::Analysing:
    case MessageId::Usage:
    case MessageId::SectionSummary:
    case MessageId::NoStatesAndTransitions:
    case MessageId::UpToDate:
      return false;
    default:
      return true;
  }
}

std::string fillPlaceholders(std::string_view text, std::initializer_list<MessageArg> args) {
  auto isPlaceholder = [&](size_t i) {
    return text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
  };
  // The k-th argument fills the k-th lowest placeholder number present in the text.
  bool present[10] = {};
  for (size_t i = 0; i < text.size(); ++i)
    if (isPlaceholder(i)) present[text[i + 1] - '0'] = true;
  const MessageArg* argFor[10] = {};
  auto arg = args.begin();
  for (int n = 1; n <= 9 && arg != args.end(); ++n)
    if (present[n]) argFor[n] = arg++;

  std::string result;
  result.reserve(text.size() + 64);
  for (size_t i = 0; i < text.size(); ++i) {
    if (isPlaceholder(i) && argFor[text[i + 1] - '0'] != nullptr) {
      result += argFor[text[i + 1] - '0']->bytes;
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

std::string composeMessage(MessageId id, std::initializer_list<MessageArg> args) {
  const CatalogueEntry& entry = catalogueEntry(id);
  std::string text = messageTranslator ? messageTranslator(entry) : std::string(entry.source);
  return fillPlaceholders(text, args);
}

void printMessage(MessageId id, std::initializer_list<MessageArg> args) {
  const std::string text = composeMessage(id, args);
  if (shownOnMessageOutput(id)) printRaw(text);
}

namespace {
// A reader that went away (`| head`) stops the run: what it still printed would go nowhere,
// and the user who cut the output short expects the run to end as a broken pipe ends it.
void noteWriteError() {
  if (errno == EPIPE) noteBrokenOutput();
}
}  // namespace

void printRaw(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), messageOutput) != bytes.size())
    noteWriteError();
}

void flushMessageOutput() {
  if (std::fflush(messageOutput) != 0) noteWriteError();
}

std::string fileDiagnosticText(std::string_view path, std::string_view reason) {
  std::string text(path);
  text.append(": ");
  text.append(reason);
  return text;
}

void printFileDiagnostic(std::string_view path, std::string_view reason) {
  printDiagnostic(fileDiagnosticText(path, reason));
}
