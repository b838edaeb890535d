/*
 * Holds a program's options as a list and works from it both to read the command line and to print
 * the help. Each option carries a function that parse calls as soon as it meets the option, so
 * actions run in command-line order, and those of options before a refused word have already run.
 * Help, version and operands wait until the options have been read. Refusals found by parse go
 * through refuse, which gives the exit code 2.
 */
#include "platform/program_options.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#ifndef LUMO_VERSION
#define LUMO_VERSION "unknown"
#endif

namespace lumo {

const char* program_version() { return LUMO_VERSION; }

ProgramOptions::ProgramOptions(std::string program, std::string synopsis, std::string description)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), description_(std::move(description)) {
  // These two must stay the first entries, since help() finds them by index. Their actions are
  // empty because parse handles both names itself.
  flag("--help", "show this help and exit", [] {});
  flag("--version", "show the version and exit", [] {});
}

void ProgramOptions::flag(std::string name, std::string help, std::function<void()> act) {
  // The wrapper gives a flag the same function type as an option with an argument; it returns true
  // because a flag has no argument to reject.
  options_.push_back({std::move(name), "", std::move(help), [act = std::move(act)](const std::string&) {
                        act();
                        return true;
                      }});
}

void ProgramOptions::value(std::string name, std::string argument, std::string help,
                           std::function<bool(const std::string&)> act) {
  options_.push_back({std::move(name), std::move(argument), std::move(help), std::move(act)});
}

void ProgramOptions::operands(std::function<void(std::vector<std::string>)> act) {
  operands_ = std::move(act);
}

const ProgramOptions::Option* ProgramOptions::find(const std::string& name) const {
  for (const Option& option : options_) {
    // The first match wins, so a name registered twice reaches only its earlier entry.
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string ProgramOptions::usage() const {
  return "usage: " + program_ + " " + synopsis_ + "\n";
}

std::string ProgramOptions::help() const {
  std::ostringstream out;
  out << usage() << "\nOptions:\n";
  std::size_t width = 0;
  for (const Option& option : options_) {
    // The extra 1 is the space between name and argument: "--window WxH" takes 8 + 1 + 3 = 12.
    width = std::max(width, option.name.size() + (option.argument.empty() ? 0 : option.argument.size() + 1));
  }
  // --help and --version were added first; they are listed last.
  std::vector<const Option*> order;
  for (std::size_t i = 2; i < options_.size(); ++i) order.push_back(&options_[i]);
  order.push_back(&options_[0]);
  order.push_back(&options_[1]);
  for (const Option* option : order) {
    std::string left = option->name;
    if (!option->argument.empty()) left += " " + option->argument;
    // width is the longest left part, so the subtraction cannot wrap below zero. With width 12,
    // "--fast" gets 8 spaces and its text starts after 16 characters, the same as indent.
    out << "  " << left << std::string(width - left.size() + 2, ' ');
    // Help texts wrap at whole words below 80 columns, under their column.
    const std::size_t indent = width + 4;
    std::size_t column = indent;
    std::istringstream words(option->help);
    bool first = true;
    for (std::string word; words >> word; first = false) {
      // From column 70 a word of 8 letters still fits (70 + 1 + 8 = 79), while one of 9 moves to
      // the next line. The first word is never moved, so an overlong one leaves no blank line.
      if (!first && column + 1 + word.size() > 79) {
        out << "\n" << std::string(indent, ' ');
        column = indent;
      } else if (!first) {
        out << ' ';
        ++column;
      }
      out << word;
      column += word.size();
    }
    out << "\n";
  }
  if (!description_.empty()) out << "\n" << description_;
  return out.str();
}

int ProgramOptions::refuse(const std::string& reason) const {
  std::cerr << program_ << ": " << reason << "\n" << usage()
            << "Try '" << program_ << " --help' for more.\n";
  return 2;
}

std::optional<int> ProgramOptions::parse(int argc, char** argv) {
  std::vector<std::string> rest;
  bool wants_help = false;
  bool wants_version = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--") {
      rest.assign(argv + i + 1, argv + argc);
      break;
    }
    // An empty word or a lone "-" counts as an operand. The first operand ends the options, so a
    // "--fast" after it is passed on as a plain word.
    if (word.size() < 2 || word[0] != '-') {
      rest.assign(argv + i, argv + argc);
      break;
    }
    std::string name = word;
    std::optional<std::string> inline_value;
    // Only the first '=' splits, so "--name=a=b" gives the value "a=b". "--name=" gives an empty
    // value, which still counts as given.
    if (const auto equals = word.find('='); word.starts_with("--") && equals != std::string::npos) {
      name = word.substr(0, equals);
      inline_value = word.substr(equals + 1);
    }
    if (name == "-h") name = "--help";
    const Option* option = find(name);
    if (option == nullptr) return refuse("unknown option '" + word + "'");
    if (option->argument.empty() && inline_value) return refuse("option '" + name + "' takes no argument");
    if (name == "--help") {
      // Only noted here, so a bad option further on is still refused with 2 instead of showing the
      // help.
      wants_help = true;
      continue;
    }
    if (name == "--version") {
      wants_version = true;
      continue;
    }
    if (option->argument.empty()) {
      option->act("");
      continue;
    }
    std::string argument;
    if (inline_value) {
      argument = *inline_value;
    } else if (i + 1 < argc) {
      // The next word is taken whatever it looks like, even one that starts with a dash.
      argument = argv[++i];
    } else {
      return refuse("option '" + name + "' needs an argument " + option->argument);
    }
    if (!option->act(argument)) return refuse("bad argument '" + argument + "' for " + name);
  }
  if (wants_help) {
    std::cout << help();
    return 0;
  }
  if (wants_version) {
    std::cout << program_ << " " << program_version() << "\n";
    return 0;
  }
  if (!rest.empty()) {
    if (!operands_) return refuse("unexpected argument '" + rest.front() + "'");
    operands_(std::move(rest));
  }
  return std::nullopt;
}

}  // namespace lumo
