// marrow-assets: reads files, calls core, writes through the overwrite guard. Each area's
// commands live in its own door file; this joins them and prints the help.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "door.hpp"

using namespace door;

namespace {

// The order here is the order of the help page, and main tries the commands in the same order.
std::vector<Command> allCommands() {
  std::vector<Command> all;
  for (auto&& area : {includeCommands(), sidCommands(), charsetCommands(), soundCommands(), musicCommands(), musicPlayerCommands()})
    for (auto& c : area) all.push_back(c);
  return all;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Each newline is followed by six spaces, so "a\nb" becomes two lines indented alike. The text
// should not end in a newline: printHelp adds the last one.
std::string indented(const std::string& text) {
  std::string out = "      ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "      ";
  }
  return out;
}

void printHelp(const std::vector<Command>& commands) {
  std::cout << "Usage: marrow-assets <command> ...\n\nCommands:\n";
  for (const auto& c : commands) std::cout << "  " << joined(c.words) << " " << c.usage << "\n" << indented(c.help) << "\n";
  std::cout << "  --help\n      Show this help. <command> --help shows that command's usage.\n"
               "  --version\n      Show the version.\n";
}

bool isHelp(const std::string& s) { return s == "--help" || s == "-h" || s == "help"; }

// Every option takes a value; there are no bare flags. From index 2, "charset import a.64c -o b"
// gives the positional "a.64c" and "-o" set to "b". A repeated option keeps its last value, and a
// lone "-" counts as positional.
Args parse(const std::vector<std::string>& argv, std::size_t from, const std::vector<std::string>& valued) {
  Args a;
  for (std::size_t i = from; i < argv.size(); ++i) {
    const std::string& s = argv[i];
    if (s.size() > 1 && s[0] == '-') {
      bool known = false;
      for (const auto& v : valued) known |= v == s;
      if (!known) throw Failure{"Unknown option " + s + ". Run marrow-assets --help for the usage."};
      if (i + 1 >= argv.size()) throw Failure{"The option " + s + " needs a value."};
      // The value is taken as it stands, even when it begins with a dash, and the increment keeps
      // it from being read again as an argument.
      a.options[s] = argv[++i];
    } else {
      a.positional.push_back(s);
    }
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto commands = allCommands();
  if (!args.empty() && args[0] == "--version") {
    std::cout << "marrow-assets " << MARROW_VERSION << "\n";
    return 0;
  }
  if (args.empty() || isHelp(args[0])) {
    printHelp(commands);
    // Help that was asked for is a success; running with no arguments is a usage error with status
    // 2.
    return args.empty() ? 2 : 0;
  }
  try {
    for (const auto& c : commands) {
      // The length test keeps the word comparison below inside args.
      if (args.size() < c.words.size()) continue;
      bool match = true;
      for (std::size_t i = 0; i < c.words.size(); ++i) match &= args[i] == c.words[i];
      if (!match) continue;
      // Help is looked for before parsing, which would refuse "--help" as an unknown option.
      for (std::size_t i = c.words.size(); i < args.size(); ++i) {
        if (isHelp(args[i])) {
          std::cout << "Usage: marrow-assets " << joined(c.words) << " " << c.usage << "\n\n" << c.help << "\n";
          return 0;
        }
      }
      return c.run(parse(args, c.words.size(), c.valued));
    }
    std::cerr << "Unknown command. Run marrow-assets --help for the usage.\n";
    return 2;
  } catch (const Failure& f) {
    // Failure does not derive from std::exception, so it needs its own handler. Both handlers fall
    // through to status 1.
    std::cerr << f.message << "\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
  }
  return 1;
}
