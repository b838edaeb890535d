#pragma once
// The two things that abandon the steps in progress: a failure of a
// service, and the hand-over to a hot key's handler. Plus the program's end.
#include <stdexcept>
#include <string>
#include <utility>

namespace lumo {

// The runtime's failure messages, as its reader sees them (UTF-8 here,
// code page 437 on the screen).
namespace failure_text {
inline constexpr const char* kIllegalCall = "Unzulässiger Funktionsaufruf";
inline constexpr const char* kFileNotFound = "Datei nicht gefunden";
inline constexpr const char* kPathNotFound = "Pfad nicht gefunden";
inline constexpr const char* kInputPastEnd = "Eingabe nach Dateiende";
inline constexpr const char* kBadFileNumber = "Falscher Dateiname oder Dateinummer";
inline constexpr const char* kFileAlreadyOpen = "Datei bereits geöffnet";
inline constexpr const char* kOutOfMemory = "Speicherkapazität reicht nicht aus";
inline constexpr const char* kPressAnyKey = "Beliebige Taste zum Fortsetzen drücken";
}  // namespace failure_text

class Failure : public std::runtime_error {
 public:
  Failure(std::string message, std::string place)
      : std::runtime_error(message), message_(std::move(message)), place_(std::move(place)) {}
  const std::string& message() const { return message_; }  // one of failure_text
  const std::string& place() const { return place_; }      // the operation that failed
 private:
  std::string message_;
  std::string place_;
};

// A remembered press of enabled hot key `key` (1-3) is being delivered: the
// program's loop runs that key's handler in place of the interrupted steps.
struct HotKeyHandover {
  int key = 0;
};

// end_program: unwinds to main(), which leaves with this exit code.
struct ProgramEnd {
  int exit_code = 0;
};

}  // namespace lumo
