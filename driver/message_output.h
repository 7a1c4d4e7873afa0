// The one way the tool shows text: translate the message, fill its placeholders with the
// arguments as raw bytes, write it to standard output and, for some messages, the report.
// What is shown here goes out at once; a run that holds messages back while outputs wait
// prints through its queue (driver/message_queue.h), which comes here when it lets them go.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "driver/message_catalogue.h"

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
extern MessageTranslator messageTranslator;

// Where messages go; standard output unless a test redirects it.
extern FILE* messageOutput;

// The message text with its placeholders filled, as printMessage would write it.
std::string composeMessage(MessageId id, std::initializer_list<MessageArg> args);

// Fills %1..%9 of `text`: each argument in turn takes every occurrence of the lowest-numbered
// placeholder still unfilled. Argument bytes are never searched for placeholders.
std::string fillPlaceholders(std::string_view text, std::initializer_list<MessageArg> args);

// Writes the message to the message output and, when the catalogue says so and a report
// file is open, to the report file.
void printMessage(MessageId id, std::initializer_list<MessageArg> args);

// The message as printMessage would write it, counted as printed: for a message that is held
// back and written later.
std::string takeMessage(MessageId id, std::initializer_list<MessageArg> args);

// How many times the message was printed in this run (printMessage or takeMessage), held-back
// messages included: what a run's status reads to tell whether any file failed.
int timesPrinted(MessageId id);

// Writes bytes straight to the message output, untranslated.
void printRaw(std::string_view bytes);

// The diagnostic line beside a message, "<path>: <reason>".
std::string fileDiagnosticText(std::string_view path, std::string_view reason);

// The diagnostic beside the message just printed, "<path>: <reason>" on standard error, after
// the messages before it.
void printFileDiagnostic(std::string_view path, std::string_view reason);
