/*
 * Pure text work: nothing here touches a file or keeps state between calls. Dos::run passes the
 * whole line through take_redirections first, and Dos::execute then gives the remaining text to
 * split_command, so a redirection may stand anywhere in the line. The tails are cut up later by
 * whoever runs the command: COPY, DEL and TYPE use plain_arguments, the loader split_blanks.
 */
#include "platform/dos/command_line.h"

#include <algorithm>

namespace lumo::command_line {

namespace {

bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A '/' ends the name too: "dir >out/w" writes to "out" and leaves "dir /w" as the text.
bool ends_redirection_name(char c) { return is_blank(c) || c == '/' || c == '<' || c == '>'; }

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && (is_blank(text.front()) || text.front() == '\r' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

Line take_redirections(std::string_view line) {
  Line result;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c != '>' && c != '<') {
      result.text += c;
      ++i;
      continue;
    }
    bool append = false;
    ++i;
    if (c == '>' && i < line.size() && line[i] == '>') {
      append = true;
      ++i;
    }
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !ends_redirection_name(line[i])) ++i;
    std::string name(line.substr(start, i - start));
    // A lone ':' becomes empty here and then counts as a missing name.
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name.empty()) {
      result.empty_redirection = true;
    } else if (c == '>') {
      // A later '>' replaces an earlier one: "a >x >>y" keeps y alone, with append set.
      result.output = OutputRedirection{std::move(name), append};
    } else {
      result.input_redirected = true;
    }
  }
  return result;
}

std::optional<Command> split_command(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_delimiter(text[start])) ++start;
  text.remove_prefix(start);
  // trim also takes CR and LF, so text holding just a line end is no command.
  if (trim(text).empty()) return std::nullopt;
  std::size_t word_end = 0;
  while (word_end < text.size() && !is_delimiter(text[word_end]) && text[word_end] != '/') ++word_end;
  Command command;
  command.word = std::string(text.substr(0, word_end));
  command.tail = std::string(text.substr(word_end));
  // For "cd.." name_end is 2, which gives the name "cd" and the builtin_tail "..", while tail is
  // empty. With no '.' or '\' in the word, min turns npos into the word's length and both tails
  // are the same.
  const std::size_t name_end = std::min(command.word.find_first_of(".\\"), command.word.size());
  command.name = command.word.substr(0, name_end);
  command.builtin_tail = std::string(text.substr(name_end));
  return command;
}

std::vector<std::string> split_arguments(std::string_view tail) {
  std::vector<std::string> args;
  std::string current;
  for (const char c : tail) {
    if (is_delimiter(c) || c == '\r' || c == '\n') {
      if (!current.empty()) args.push_back(std::move(current));
      current.clear();
    } else if (c == '/') {
      if (!current.empty()) args.push_back(std::move(current));
      current.clear();
      // The '/' opens a new argument even with no blank before it: "a/b/c" gives "a", "/b" and
      // "/c".
      current.push_back('/');
    } else {
      current += c;
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

std::vector<std::string> split_blanks(std::string_view tail) {
  std::vector<std::string> args;
  std::string current;
  for (const char c : tail) {
    if (is_blank(c) || c == '\r' || c == '\n') {
      if (!current.empty()) args.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

std::vector<std::string> plain_arguments(std::string_view tail) {
  std::vector<std::string> args;
  for (auto& arg : split_arguments(tail)) {
    if (arg.front() != '/') args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace lumo::command_line
