// Messages made text: translated, their placeholders filled with the arguments as raw
// bytes, and written to standard output at once. The messages of a run's files go through
// the run's queue (output/message_queue.h) instead, which composes them here, counts them,
// holds them back while outputs wait and writes those that belong there to the report itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "output/message_catalogue.h"

// The name of the tool, %1 of most messages.
inline constexpr std::string_view kToolName = "TarvexCov";

// One message argument, already in bytes: a text as it is, a number in decimal.
struct MessageArg {
  MessageArg(std::string_view t) : bytes(t) {}
  MessageArg(const std::string& t) : bytes(t) {}
  MessageArg(const char* t) : bytes(t) {}
  MessageArg(int64_t n) : bytes(std::to_string(n)) {}
  MessageArg(int32_t n) : bytes(std::to_string(n)) {}
  MessageArg(uint64_t n) : bytes(std::to_string(n)) {}
  std::string bytes;
};

// Translates a message and returns it in the local 8-bit encoding; nullptr leaves every
// message in its source text.
using MessageTranslator = std::string (*)(const CatalogueEntry& entry);
// Read-only to the tool: the translation library puts its own in force through
// useMessageTranslator as the run starts and stops, before and after its threads.
class MessageTranslatorSetting {
  friend void useMessageTranslator(MessageTranslator translator);
  static MessageTranslator translator_;

 public:
  static constexpr const MessageTranslator& inForce = translator_;
};
inline const MessageTranslator& messageTranslator = MessageTranslatorSetting::inForce;
void useMessageTranslator(MessageTranslator translator);

// Where messages go, read-only to the tool: standard output unless a test or the fuzz target
// redirects it, between its runs, through useMessageOutput.
class MessageOutputSetting {
  friend void useMessageOutput(FILE* output);
  static FILE* output_;

 public:
  static constexpr FILE* const& inForce = output_;
};
inline FILE* const& messageOutput = MessageOutputSetting::inForce;
void useMessageOutput(FILE* output);

// "--quiet": the message output shows only the failures and the total; the report gets what
// it gets without it. Read-only to the tool: showOnlyFailures sets it once, before the run's
// first message and its first thread.
class OnlyFailuresSetting {
  friend void showOnlyFailures(bool only);
  static bool only_;

 public:
  static constexpr const bool& inForce = only_;
};
inline const bool& onlyFailuresShown = OnlyFailuresSetting::inForce;
void showOnlyFailures(bool only);

// False for a message that "--quiet" keeps off the message output: every message of the run
// but the failures of a file (11, 12, 13) and the total. The notices of chain transitions
// are kept off with them.
bool shownOnMessageOutput(MessageId id);

// The message text with its placeholders filled, as printMessage would write it.
std::string composeMessage(MessageId id, std::initializer_list<MessageArg> args);

// Fills %1..%9 of `text`: each argument in turn takes every occurrence of the lowest-numbered
// placeholder still unfilled. Argument bytes are never searched for placeholders.
std::string fillPlaceholders(std::string_view text, std::initializer_list<MessageArg> args);

// Writes the message to the message output, unless "--quiet" keeps it off.
void printMessage(MessageId id, std::initializer_list<MessageArg> args);

// Writes bytes straight to the message output, untranslated. A standard output whose reader
// went away stops the run (see noteBrokenOutput).
void printRaw(std::string_view bytes);

// Hands what the message output buffers to the system, as printRaw checks it.
void flushMessageOutput();

// The diagnostic line beside a message, "<path>: <reason>".
std::string fileDiagnosticText(std::string_view path, std::string_view reason);

// The diagnostic beside the message just printed, "<path>: <reason>" on standard error, after
// the messages before it.
void printFileDiagnostic(std::string_view path, std::string_view reason);
